#include "service/JednorazovyBeh.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "common/Format.h"
#include "log/Protokol.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {
namespace {

// True when another writer holds the protocol file's lock (the protocol writer takes an
// exclusive flock on the file it writes).
bool ProtokolDrziJinyZapisovatel(const std::string& aSoubor) {
  const int fd = ::open(aSoubor.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do {
    r = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (r != 0 && errno == EINTR);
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
  try {
    std::error_code chyba;
    if (!std::filesystem::exists(aKonfiguracniSoubor, chyba)) {
      aChyby << Format("Soubor %s neexistuje; běh použije výchozí nastavení.",
                       {aKonfiguracniSoubor})
             << std::endl;
    }
    tOdberatCreditCheckThread pracovnik(aKonfiguracniSoubor);
    pracovnik.NastavOzvenu(&aVystup);
    tRezimBehu rezim;
    rezim.Vynutit = aVynutit;
    pracovnik.NastavRezim(rezim);
    tUvolneniProtokolu uvolneni;
    try {
      pracovnik.PripravJedenBeh();
    } catch (const std::exception& e) {
      aChyby << Format("Konfiguraci %0:s nelze načíst: %1:s", {aKonfiguracniSoubor, e.what()})
             << std::endl;
      return 1;
    }
    const std::string log = pracovnik.Log();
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
    const bool dokonceno = pracovnik.ProvedJedenBeh([&aChyby] {
      aChyby << "Služba právě provádí import; čeká se na jeho dokončení..." << std::endl;
    });
    const bool vsechnyUspely = !pracovnik.PosledniBeh() || pracovnik.PosledniBeh()->Uspesny();
    return dokonceno && vsechnyUspely ? 0 : 1;
  } catch (const std::exception& e) {
    aChyby << e.what() << std::endl;
    return 1;
  } catch (...) {
    aChyby << "Neznámá chyba" << std::endl;
    return 1;
  }
}

}  // namespace vendrel
