#include "db/IBError.h"

#include <cstddef>
#include <string_view>

#include "common/Kodovani.h"
#include "common/Utf8.h"
#include "db/FbKlient.h"

namespace vendrel {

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

bool ObsahujeKod(const ISC_STATUS* aStatus, ISC_STATUS aKod) {
  const ISC_STATUS* v = aStatus;
  while (*v != isc_arg_end) {
    const ISC_STATUS druh = *v++;
    if (druh == isc_arg_gds && *v == aKod) return true;
    // A counted string has two values (length, address); every other argument one.
    v += druh == isc_arg_cstring ? 2 : 1;
  }
  return false;
}

void VyhodIBError(const ISC_STATUS* aStatus) {
  // A cancelled operation is a stop, not a failure of the work (TIBDatabase::Preruseni).
  if (ObsahujeKod(aStatus, isc_cancelled)) Preruseni();
  const long sqlcode = FbKlient().isc_sqlcode(aStatus);
  const long kod = aStatus[0] == isc_arg_gds ? static_cast<long>(aStatus[1]) : 0;
  throw tIBError(ZpravaZeStatusu(aStatus), sqlcode, kod);
}

}  // namespace vendrel
