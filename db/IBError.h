// The database error: an error of the common type whose message is built from the status
// vector that the Firebird client library returned, and which keeps the server's SQL code and
// the engine's error code (the first gds code of the vector) beside it.
//
// The message: each status entry becomes one line through the library's message interpreter
// (fb_interpret, which is bounded by the buffer size); the lines are joined with CR LF (none is
// added after a line that already ends with a line feed) and a full stop at the very end of
// the whole text is removed. Text the library delivers in Windows-1250 is converted to UTF-8.
//
// Thread-safety: the functions are pure apart from calling the loaded library.
#pragma once

#include <ibase.h>

#include <string>

#include "common/Chyba.h"

namespace vendrel {

class tIBError : public tChyba {
 public:
  tIBError(const std::string& aZprava, long aSQLCode, long aIBErrorCode)
      : tChyba(aZprava), fSQLCode(aSQLCode), fIBErrorCode(aIBErrorCode) {}

  // isc_sqlcode of the status vector, e.g. -913 for a lock conflict.
  long SQLCode() const { return fSQLCode; }
  // The first gds code of the status vector, e.g. isc_lock_conflict (335544345).
  long IBErrorCode() const { return fIBErrorCode; }

 private:
  long fSQLCode;
  long fIBErrorCode;
};

// The message text of a status vector as described above. REQUIRES: the library is loaded.
std::string ZpravaZeStatusu(const ISC_STATUS* aStatus);

// True when the status vector reports a failure (an error, not merely warnings).
inline bool JeChyba(const ISC_STATUS* aStatus) {
  return aStatus[0] == isc_arg_gds && aStatus[1] != 0;
}

// True when the status vector holds the gds code aKod anywhere (not only first).
bool ObsahujeKod(const ISC_STATUS* aStatus, ISC_STATUS aKod);

// Throws the tIBError of a failed status vector; tPreruseni when it reports a cancelled
// operation (isc_cancelled), so that a stop is not taken for a failure.
[[noreturn]] void VyhodIBError(const ISC_STATUS* aStatus);

// Throws the tIBError when the status vector reports a failure; the check after every call.
inline void KontrolujStatus(const ISC_STATUS* aStatus) {
  if (JeChyba(aStatus)) VyhodIBError(aStatus);
}

}  // namespace vendrel
