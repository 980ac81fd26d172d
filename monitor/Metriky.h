// The metrics file for the textfile collector of Prometheus' node exporter: the Prometheus text
// exposition format, names prefixed vendrel_creditcheck_, each with HELP and TYPE lines.
// Per country and list: the last successful download (from the database), and the rows written
// and refused and the result in the last run; the last run's start, duration, success and
// number of failed units. What is not known (no run yet, database not readable) is left out.
//
// Thread-safety: pure functions; ZapisSouborMetrik writes one file, concurrent writers of the
// same file each leave a complete file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/VysledekBehu.h"

namespace vendrel {

// Seconds since the Unix epoch of a local wall-clock date-time (the current time zone).
double UnixovyCas(tDatumCas aMistni);

std::string TextMetrik(const std::optional<tVysledekBehu>& aPosledniBeh,
                       const std::optional<std::vector<tStavSeznamu>>& aSeznamy);

// Replaces aSoubor by aText atomically: a temporary file beside it, written, synced and
// renamed over it, so the collector never reads half a file. Mode 0644. Throws tChyba.
void ZapisSouborMetrik(const std::string& aSoubor, std::string_view aText);

}  // namespace vendrel
