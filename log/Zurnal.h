// Reports for the system journal: lines on standard error with the sd-daemon priority prefix
// "<3>" (error) or "<4>" (warning), which systemd stores with that priority. Thread-safe: one
// write(2) per report, so reports of different threads do not interleave.
#pragma once

#include <string_view>

namespace vendrel {

// Writes aText as error lines (every line of a multi-line text gets the prefix). Never throws.
void ZapisChybuDoZurnalu(std::string_view aText) noexcept;

// The same as warning lines: something the administrator should mend, the service goes on.
void ZapisVarovaniDoZurnalu(std::string_view aText) noexcept;

}  // namespace vendrel
