// The service's settings as Config.ini gives them, read in one place so that the worker and the
// operator's switches (/CHECK, /STATUS) use exactly the same values.
// Thread-safe: pure function; the result is a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "creditcheck/Nastaveni.h"

namespace vendrel {

// [Import] StagingBatch when Config.ini does not set it (docs/performance.md has the figures it
// comes from); 1 is the way back to one execute per staging row.
inline constexpr std::int32_t kVychoziStagingBatch = 256;

// The defaults are the values a worker runs with when there is no Config.ini (empty
// connection settings, no protocol, an empty schedule); a file that exists brings its own
// defaults for the keys it leaves out ("localhost:", "SYSDBA", "23:00").
struct tKonfiguraceSluzby {
  std::string DatabaseServer;
  std::string DatabaseName;
  std::string DatabaseUser;
  std::string DatabasePassword;  // unscrambled
  std::string DatabaseRole;
  std::string Log;
  std::string Time;  // the schedule text, unparsed
  std::int32_t DataMinProdlevaMinut = 600;
  std::int32_t ZanikMinProdlevaMinut = 43200;
  std::int32_t StagingBatch = kVychoziStagingBatch;  // at least 1
  std::int32_t MaxFailedRowsPercent = 1;             // 0 to 100
  std::int32_t MaxShrinkPercent = 10;                // 0 to 100; 100: no deletion guard
  std::int32_t DatabaseCallLimitS = 1800;            // [Import] DatabaseCallLimit, at least 1
  tCreditCheckNastaveni CreditCheck;
  std::string MetricsFile;  // [Monitor] MetricsFile: the metrics file; empty: none
};

// Reads aSoubor. Empty when no file exists there (a directory of that name counts as none).
// Throws tChyba for a file that cannot be read and for a malformed scrambled password.
std::optional<tKonfiguraceSluzby> NactiKonfiguraciSluzby(const std::string& aSoubor);

}  // namespace vendrel
