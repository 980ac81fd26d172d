// Checks of Config.ini that the start-up and /CHECK share: whether the file can be used at all,
// and what in it an operator should hear about although the service runs with it (a schedule
// entry it skips, an empty schedule, a file other users can read).
//
// And the file-system rule of the unit: with ProtectSystem=strict the service can write only
// below its LogsDirectory (/var/log/vendrel-creditcheck-import) and the ReadWritePaths= of its
// unit and drop-ins; a protocol or metrics file elsewhere is never written.
// Thread-safety: pure functions over the file system.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/KonfiguraceSluzby.h"

namespace vendrel {

// The directory systemd makes writable for the service (LogsDirectory= of the unit).
inline constexpr const char* kAdresarProtokolu = "/var/log/vendrel-creditcheck-import";

struct tNalezKonfigurace {
  std::string Co;     // what, e.g. "Rozvrh (Time)"
  std::string Duvod;  // why it needs attention
};

struct tKontrolaKonfigurace {
  std::optional<tKonfiguraceSluzby> Konfigurace;  // empty: no file, or an unusable one
  std::optional<std::string> Nepouzitelna;        // why an existing file cannot be used
  std::vector<tNalezKonfigurace> Varovani;        // the service runs, but should not like this
};

// Reads aSoubor as the worker will. A missing file is a warning (the service then runs with
// its creation values); an unreadable one or a bad password makes it unusable.
tKontrolaKonfigurace ZkontrolujKonfiguraci(const std::string& aSoubor);

// The warnings about a configuration that was read: every unreadable Time entry, an empty
// schedule, a file readable by other users.
std::vector<tNalezKonfigurace> VarovaniKonfigurace(const std::string& aSoubor,
                                                   const tKonfiguraceSluzby& aKonfigurace);

// The directories the service may write to under ProtectSystem=strict: kAdresarProtokolu and
// every ReadWritePaths= entry of the unit file and its drop-ins in aAdresareJednotek.
std::vector<std::string> ZapisovatelneAdresare(const std::vector<std::string>& aAdresareJednotek);

// True when aCesta (absolute; a relative one counts from "/") lies below one of aAdresare.
bool JeZapisovatelna(const std::string& aCesta, const std::vector<std::string>& aAdresare);

}  // namespace vendrel
