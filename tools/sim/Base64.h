// Base64 encoding (standard alphabet, "=" padding) as the CreditCheck payload carries it:
// CR LF after every 76 characters, none after the last line.
// Thread-safe: pure function.
#pragma once

#include <string>
#include <string_view>

namespace vendrel::sim {

std::string KodujBase64(std::string_view aData);

}  // namespace vendrel::sim
