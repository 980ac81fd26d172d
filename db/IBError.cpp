#include "db/IBError.h"

#include <cstddef>
#include <string_view>

#include "common/Kodovani.h"
#include "db/FbKlient.h"

namespace vendrel {
namespace {

bool JePlatneUtf8(std::string_view aText) {
  std::size_t i = 0;
  while (i < aText.size()) {
    const auto c = static_cast<unsigned char>(aText[i]);
    std::size_t n = 0;
    if (c < 0x80) {
      n = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      n = 1;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    if (i + n >= aText.size() && n > 0) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(aText[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string ZpravaZeStatusu(const ISC_STATUS* aStatus) {
  const tFbKlient& fb = FbKlient();
  std::string zprava;
  char radek[1024];
  const ISC_STATUS* v = aStatus;
  while (true) {
    const ISC_LONG delka = fb.fb_interpret(radek, sizeof radek, &v);
    if (delka <= 0) break;
    if (!zprava.empty() && zprava.back() != '\n') zprava += "\r\n";
    zprava.append(radek, static_cast<std::size_t>(delka));
  }
  if (!zprava.empty() && zprava.back() == '.') zprava.pop_back();
  // Object names and exception texts come in the connection's character set (Windows-1250);
  // the library's own texts are ASCII.
  if (!JePlatneUtf8(zprava)) zprava = Cp1250NaUtf8(zprava);
  return zprava;
}

void VyhodIBError(const ISC_STATUS* aStatus) {
  const long sqlcode = FbKlient().isc_sqlcode(aStatus);
  const long kod = aStatus[0] == isc_arg_gds ? static_cast<long>(aStatus[1]) : 0;
  throw tIBError(ZpravaZeStatusu(aStatus), sqlcode, kod);
}

}  // namespace vendrel
