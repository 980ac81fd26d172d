// The /RUN switch: one import run now, in the foreground, for an administrator testing an
// installation. It reads Config.ini as the worker does, writes the protocol as usual and the
// same lines, time-stamped, to standard output. It takes the run lock (beside Config.ini) like the
// service's own runs (tZamekBehu), so while the service runs an import it says so on standard
// error and waits; the lists that run has imported are then not yet due.
//
// The protocol file is held by the running service as long as the service runs; the lines of
// this run then go to standard output only, and standard error says so.
//
// Not thread-safe: points the process-wide protocol writer at the configured file and back to
// none; call it from the main thread of a process that runs no worker.
#pragma once

#include <ostream>
#include <string>

namespace vendrel {

// Returns the exit status: 0 when every unit that was due succeeded (units not due count as
// success), 1 when a unit failed, the run itself failed (for instance no database connection)
// or the configuration cannot be read. The journal lines of the run go to standard error. With
// aVynutit (/FORCE) the deletion guard stops no unit of this run.
int JednorazovyBeh(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                   std::ostream& aChyby, bool aVynutit = false);

}  // namespace vendrel
