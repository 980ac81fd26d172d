// The /CHECK switch: reads Config.ini exactly as the worker does, prints the settings that will
// be used (the password masked) and then one line per check, "OK" or "CHYBA" with the reason:
// the configuration file, the protocol file, the database connection, the database contract
// (the four tables with their columns, the two procedures with the input aZeme and the five
// outputs, the Zeme rows of CZ and SK, the rights the run needs) and an HTTPS connection to
// each CreditCheck endpoint (any HTTP status counts as reachable; a failed TLS handshake or
// certificate check does not).
//
// Read-only: the database is read in a read-only transaction, the protocol file is opened for
// appending but never written or created. Thread-safety: uses the process-wide CreditCheck
// settings only as a read; call it from one thread.
#pragma once

#include <ostream>
#include <string>

namespace vendrel {

// Returns the exit status: 0 when every check passed, 1 otherwise.
int ZkontrolujSluzbu(const std::string& aKonfiguracniSoubor, std::ostream& aVystup);

}  // namespace vendrel
