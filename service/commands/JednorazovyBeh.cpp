/*
 * Implements /RUN on BehNaPrikaz. The setup callback passes the force flag into the run mode; the
 * run callback explains on standard error why the protocol file is unused, runs, and maps the
 * result to an exit status.
 */
#include "service/JednorazovyBeh.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/Format.h"
#include "log/Protokol.h"
#include "service/BehNaPrikaz.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {
namespace {

// True when another writer holds the protocol file's lock (the protocol writer takes an
// exclusive flock on the file it writes).
bool ProtokolDrziJinyZapisovatel(const std::string& aSoubor) {
  // Opened read-only and non-blocking, so probing neither changes the file nor hangs on a FIFO; a
  // file that cannot be opened counts as not held.
  const int fd = ::open(aSoubor.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do {
    r = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  // Only EWOULDBLOCK means a conflicting lock; any other flock failure counts as not held, which
  // selects the "cannot open" message.
  const bool drzi = r != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return drzi;
}

// Gives the protocol file back when the run is over, also on the way out of a failure.
class tUvolneniProtokolu {
 public:
  tUvolneniProtokolu() = default;
  ~tUvolneniProtokolu() { GlobalniProtokol().NastavSouborProZapis(""); }
  tUvolneniProtokolu(const tUvolneniProtokolu&) = delete;
  tUvolneniProtokolu& operator=(const tUvolneniProtokolu&) = delete;
};

}  // namespace

int JednorazovyBeh(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                   std::ostream& aChyby, bool aVynutit) {
  // Declared before the call, so it is destroyed after the worker and resets the protocol writer
  // even when an exception leaves.
  const tUvolneniProtokolu uvolneni;
  return BehNaPrikaz(
      aKonfiguracniSoubor, aVystup, aChyby, true,
      [aVynutit](tOdberatCreditCheckThread& aPracovnik) {
        tRezimBehu rezim;
        rezim.Vynutit = aVynutit;
        aPracovnik.NastavRezim(rezim);
      },
      [&aChyby](tOdberatCreditCheckThread& aPracovnik) {
        const std::string log = aPracovnik.Log();
        if (!log.empty() && GlobalniProtokol().JmenoSouboru().empty()) {
          if (ProtokolDrziJinyZapisovatel(log)) {
            aChyby << Format(
                          "Soubor protokolu %s drží běžící služba; řádky tohoto běhu jsou jen "
                          "na standardním výstupu.",
                          {log})
                   << std::endl;
          } else {
            aChyby << Format(
                          "Soubor protokolu %s nelze otevřít pro zápis; řádky tohoto běhu jsou "
                          "jen na standardním výstupu.",
                          {log})
                   << std::endl;
          }
        }
        const bool dokonceno = ProvedBehNaPrikaz(aPracovnik, aChyby);
        // With no last run recorded, the status rests on completion alone.
        const bool vsechnyUspely = !aPracovnik.PosledniBeh() || aPracovnik.PosledniBeh()->Uspesny();
        return dokonceno && vsechnyUspely ? 0 : 1;
      });
}

}  // namespace vendrel
