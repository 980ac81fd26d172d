// The /STATUS switch: reads Config.ini exactly as the worker does and prints, per country and
// list, when it was last downloaded (CreditCheckInfo) and from when it is due again with the
// configured minimum intervals, judged by the database server's clock as an import run judges
// it; also the next start by the configured schedule. Reads in a read-only transaction, and only
// while it holds the run lock (ZamkniProDotaz), so that it never meets a run on an embedded
// database: while the service imports it says so and waits a little, then gives up.
// Call it from one thread.
#pragma once

#include <ostream>
#include <string>

namespace vendrel {

// Prints the state on aVystup; a configuration or database failure on aChyby. Returns the exit
// status, 0 or 1.
int VypisStavStazeni(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                     std::ostream& aChyby);

}  // namespace vendrel
