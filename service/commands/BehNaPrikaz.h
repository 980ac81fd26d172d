// The frame of a one-off import run that an operator starts (/RUN, /DRYRUN): a note when
// Config.ini is missing, a worker whose protocol lines are echoed on the output, its Config.ini
// read, and one exit status for every error. Not thread-safe; call it from the main thread of a
// process that runs no worker.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace vendrel {

class tOdberatCreditCheckThread;

// aNastav sets the worker up before Config.ini is read (with aSouborProtokolu the protocol is
// pointed at the configured file); aBeh then performs the run and returns the exit status. A
// configuration that cannot be read, and any error thrown, are reported on aChyby and give 1.
int BehNaPrikaz(const std::string& aKonfiguracniSoubor, std::ostream& aVystup, std::ostream& aChyby,
                bool aSouborProtokolu,
                const std::function<void(tOdberatCreditCheckThread&)>& aNastav,
                const std::function<int(tOdberatCreditCheckThread&)>& aBeh);

// Performs the prepared run; while another process holds the run lock, aChyby says that the run
// waits for it. Returns whether the run completed (ProvedJedenBeh).
bool ProvedBehNaPrikaz(tOdberatCreditCheckThread& aPracovnik, std::ostream& aChyby);

}  // namespace vendrel
