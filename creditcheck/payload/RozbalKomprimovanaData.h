// Unpacking of a downloaded list: XML wrapper, then Base64, then zlib.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/PametovyProud.h"

namespace vendrel {

// Unpacks the result text of a download (XML wrapper, Base64, zlib) into aCil, starting at its
// position; more than aMaxRozbalenoB unpacked bytes is an error. Throws tChyba; on failure
// nothing is written to aCil.
void RozbalKomprimovanaData(std::string_view aZdroj, tPametovyProud& aCil,
                            std::uint64_t aMaxRozbalenoB);

}  // namespace vendrel
