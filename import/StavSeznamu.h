// The stored state of every list: its last successful download (CreditCheckInfo, by the database
// server's clock) with its minimum interval, read in a read-only transaction of its own. Read by
// /STATUS and for the metrics file after each run. Call it from one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "import/ImportDat.h"
#include "monitor/VysledekBehu.h"

namespace vendrel {

struct tStavDatabaze {
  tDatumCas CasServeru = 0;
  std::vector<tStavSeznamu> Seznamy;  // CZ active, CZ defunct, SK active, SK defunct
  std::int32_t KodyZemi[2] = {0, 0};  // Zeme.Kod of CZ and SK as read, 0 for no row
};

// Uses the connection values and intervals of aNastaveni. Throws tChyba when the database
// cannot be read.
tStavDatabaze NactiStavDatabaze(const tNastaveniImportu& aNastaveni);

}  // namespace vendrel
