// The monitoring check of /STATUS /NAGIOS: one line in the monitoring-plugin format
// ("CREDITCHECK OK - ...", WARNING, CRITICAL, UNKNOWN, with performance data) and its exit code
// 0 to 3. A list is late by the age of its last successful download minus its minimum
// interval; WARNING above the warning bound, CRITICAL above the critical bound or for a list
// never downloaded (or whose country is missing), UNKNOWN when the state cannot be read.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/VysledekBehu.h"

namespace vendrel {

enum class tStavKontroly { Ok = 0, Varovani = 1, Kriticky = 2, Neznamy = 3 };

struct tHraniceZpozdeni {
  double VarovaniHodin = 24;
  double KritickeHodin = 72;
};

struct tVysledekKontroly {
  tStavKontroly Stav = tStavKontroly::Neznamy;
  std::string Radek;  // without a line end
};

// Hours by which a list is late (negative: not yet due); empty when it was never downloaded
// or its country is missing. aServer is the database server's current time.
std::optional<double> ZpozdeniHodin(const tStavSeznamu& aSeznam, tDatumCas aServer);

tVysledekKontroly VyhodnotSeznamy(const std::vector<tStavSeznamu>& aSeznamy, tDatumCas aServer,
                                  const tHraniceZpozdeni& aHranice);

// UNKNOWN with the reason (configuration or database not readable).
tVysledekKontroly NeznamyStav(std::string_view aDuvod);

}  // namespace vendrel
