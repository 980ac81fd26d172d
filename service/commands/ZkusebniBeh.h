// The /DRYRUN switch: what tonight's import would do, without doing it. Every list, due or not,
// is downloaded, unpacked, parsed and staged, and its import procedure runs; then each unit is
// rolled back. No download time is stored, the protocol file is not touched (the run's lines
// go to standard output only), and the run lock on Config.ini is taken as by /RUN, so a dry run
// never meets a run of the service. After the run's lines, standard output gives per unit what
// it would do: items, rows written and refused, the procedure's counts, the register's size
// before and after, and whether the deletion guard would stop it.
//
// Not thread-safe: call it from the main thread of a process that runs no worker.
#pragma once

#include <ostream>
#include <string>

#include "import/ImportDat.h"

namespace vendrel {

// The summary line(s) of one unit (each ended by a line feed).
std::string TextNahledu(const tNahledJednotky& aNahled);

// Returns 0 when every unit would succeed, 1 otherwise (a unit would fail or be stopped by the
// guard, a country cannot be imported, the configuration cannot be read, the run fails). With
// aVynutit (/FORCE) it shows the run that /RUN /FORCE would make.
int ZkusebniBeh(const std::string& aKonfiguracniSoubor, std::ostream& aVystup, std::ostream& aChyby,
                bool aVynutit = false);

}  // namespace vendrel
