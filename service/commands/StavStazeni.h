// The /STATUS switch: reads Config.ini exactly as the worker does and prints, per country and
// list, when it was last downloaded (CreditCheckInfo) and from when it is due again with the
// configured minimum intervals, judged by the database server's clock as an import run judges
// it; also the next start by the configured schedule. With /NAGIOS one line in the
// monitoring-plugin format instead (monitor/Nagios.h). Reads in a read-only transaction, and
// only while it holds the run lock (ZamkniProDotaz), so that it never meets a run on an
// embedded database: while the service imports it says so and waits a little, then gives up.
// Call it from one thread.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "monitor/Nagios.h"
#include "monitor/VysledekBehu.h"
#include "service/KonfiguraceSluzby.h"

namespace vendrel {

// Prints the state on aVystup; a configuration or database failure on aChyby. Returns the exit
// status: 0, or 1 for a failure or when a list is late by more than aHranice's warning bound.
int VypisStavStazeni(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                     std::ostream& aChyby, const tHraniceZpozdeni& aHranice = {});

// /STATUS /NAGIOS: prints the one line and returns its code, 0 to 3 (3 when Config.ini is
// missing or unreadable, or the database cannot be read).
int KontrolaNagios(const std::string& aKonfiguracniSoubor, const tHraniceZpozdeni& aHranice,
                   std::ostream& aVystup);

}  // namespace vendrel
