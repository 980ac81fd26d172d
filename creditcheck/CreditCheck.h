// tCreditCheck: the service's client of the Czech and Slovak CreditCheck web services.
// Stateless: every call makes and releases its own proxy and header, so an instance may be
// made, used for one call and released. Not shared between threads.
#pragma once

#include <string>
#include <string_view>

#include "common/PametovyProud.h"

namespace vendrel {

class tCreditCheck {
 public:
  // Unpacks the result text of a download (XML wrapper, Base64, zlib) into aCil, starting at
  // its position. Throws tChyba; on failure nothing is written to aCil.
  static void RozbalKomprimovanaData(std::string_view aZdroj, tPametovyProud& aCil);
};

}  // namespace vendrel
