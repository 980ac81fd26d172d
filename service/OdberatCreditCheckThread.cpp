/*
 * The service's worker thread. At start it reads Config.ini, opens the protocol file and plans the
 * first import. About once a second it runs an import when one is due and the worker is not
 * paused, then plans the next one from the schedule. The planned start is an atomic value, the
 * pause flag is behind a shared mutex, and the configuration values are stored under their own
 * lock. Start may be called only once; Terminate followed by WaitFor ends the thread, and the
 * destructor does the same if the thread is still joinable.
 */
#include "service/OdberatCreditCheckThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/IniSoubor.h"
#include "creditcheck/Nastaveni.h"
#include "db/IbReadConnectionConfig.h"
#include "log/Protokol.h"
#include "service/Zurnal.h"

namespace vendrel {

std::string VychoziKonfiguracniSoubor() {
  // readlink does not add a terminating NUL. A result that fills the whole buffer may be
  // truncated, so it is rejected.
  std::string cesta(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", cesta.data(), cesta.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= cesta.size()) {
    throw tChyba(Format("Cestu ke spustitelnému souboru nelze zjistit: %s",
                        {std::strerror(n < 0 ? errno : ENAMETOOLONG)}));
  }
  cesta.resize(static_cast<std::size_t>(n));
  // Keeps the executable's directory, including the trailing slash, and appends Config.ini to it.
  return cesta.substr(0, cesta.rfind('/') + 1) + "Config.ini";
}

tOdberatCreditCheckThread::tOdberatCreditCheckThread(std::string aKonfiguracniSoubor,
                                                     const tHodiny& aHodiny)
    : fKonfiguracniSoubor(std::move(aKonfiguracniSoubor)), fHodiny(aHodiny) {}

tOdberatCreditCheckThread::~tOdberatCreditCheckThread() {
  // The host always ends the thread first; this only keeps a forgotten one from outliving us.
  if (fVlakno.joinable()) {
    Terminate();
    fVlakno.join();
  }
}

void tOdberatCreditCheckThread::Start() {
  // The flag is set before the thread starts, so a second call to Start fails even after the first
  // thread has ended.
  if (fSpusteno) throw tChyba("Vlákno služby již bylo spuštěno");
  fSpusteno = true;
  fVlakno = std::thread([this] { Execute(); });
}

void tOdberatCreditCheckThread::WaitFor() {
  if (fVlakno.joinable()) fVlakno.join();
}

// The shared lock lets several readers check the flag at the same time; NastavPozastaveno takes it
// exclusively.
bool tOdberatCreditCheckThread::Pozastaveno() const {
  std::shared_lock lock(fPozastavenoPristup);
  return fPozastaveno;
}

void tOdberatCreditCheckThread::NastavPozastaveno(bool aPozastaveno) {
  std::unique_lock lock(fPozastavenoPristup);
  fPozastaveno = aPozastaveno;
}

void tOdberatCreditCheckThread::NastavBehImportu(std::function<void()> aBeh) {
  fBehImportu = std::move(aBeh);
}

void tOdberatCreditCheckThread::Protokoluj(const std::string& aText) {
  GlobalniProtokol().WriteString(aText, true);
}

void tOdberatCreditCheckThread::NaplanujDalsiImport() {
  const tDatumCas dalsi = CasyZpracovani.NajdiNejblizsiDatumACas(fHodiny);
  // The value is stored even when it is not positive. Because the loop starts an import when Ted()
  // is at least this value, an empty schedule's -1 means an import on every pass.
  fNejblizsiZacatekImport.store(dalsi);
  if (dalsi > 0) {
    Protokoluj(Format("%0:s - naplánováno na %1:s", {"Import dat", FormatDatumCas(dalsi)}));
  }
}

void tOdberatCreditCheckThread::NactiKonfiguraci() {
  struct stat st;
  // A missing file or path keeps the default values. Any other stat error falls through to reading
  // the file.
  if (::stat(fKonfiguracniSoubor.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // no file: the creation values stay
  } else if (S_ISDIR(st.st_mode)) {
    return;
  }
  const tIniSoubor ini(fKonfiguracniSoubor);

  std::string server, database, user, password, role;
  IbReadConnectionConfig(ini, "", server, database, user, password, role);
  std::string log = ini.ReadString("Main", "Log", "");
  CasyZpracovani.PridejZTextu(ini.ReadString("Import", "Time", "23:00"));
  const std::int32_t dataMin = ini.ReadInteger("Import", "DataMinProdlevaMinut", 600);
  const std::int32_t zanikMin = ini.ReadInteger("Import", "ZanikMinProdlevaMinut", 43200);
  // Values below 1 become 1, so a batch always holds at least one row.
  const std::int32_t davka = std::max(ini.ReadInteger("Import", "StagingBatch", 1), 1);

  tCreditCheckNastaveni cc;
  cc.UrlCZ = ini.ReadString("CreditCheck", "UrlCZ", "");
  cc.UrlSK = ini.ReadString("CreditCheck", "UrlSK", "");
  cc.CaFile = ini.ReadString("CreditCheck", "CaFile", "");
  cc.VerifyCertificate = ini.ReadInteger("CreditCheck", "VerifyCertificate", 1) != 0;
  const std::int32_t timeout = ini.ReadInteger("CreditCheck", "TimeoutMs", 60000);
  cc.TimeoutMs = timeout > 0 ? timeout : 60000;
  const std::int32_t maxMB = ini.ReadInteger("CreditCheck", "MaxUnpackedMB", 1024);
  // Converts megabytes to bytes with a shift of 20: the default 1024 becomes 1 GiB. Non-positive
  // values fall back to that default.
  cc.MaxRozbalenoB = static_cast<std::uint64_t>(maxMB > 0 ? maxMB : 1024) << 20;
  NastavCreditCheckNastaveni(cc);

  // Everything is read before the lock is taken, and the values are stored together under it. A
  // reader holding the lock therefore never sees half of an old configuration and half of a new
  // one.
  std::lock_guard lock(fKonfiguraceZamek);
  fDatabaseServer = std::move(server);
  fDatabaseName = std::move(database);
  fDatabaseUser = std::move(user);
  fDatabasePassword = std::move(password);
  fDatabaseRole = std::move(role);
  fLog = std::move(log);
  fDataMinProdlevaMinut = dataMin;
  fZanikMinProdlevaMinut = zanikMin;
  fStagingBatch = davka;
}

void tOdberatCreditCheckThread::Execute() {
  using namespace std::chrono_literals;
  try {
    try {
      NactiKonfiguraci();
    } catch (const std::exception& e) {
      // The protocol has no file yet: without this the service would run idle with no sign.
      ZapisChybuDoZurnalu(Format("Konfiguraci %0:s nelze načíst, služba nebude pracovat: %1:s",
                                 {fKonfiguracniSoubor, e.what()}));
      // Rethrowing ends the thread body through the outermost catch. The service stays running but
      // idle, with only the journal line above to show it.
      throw;
    }
    GlobalniProtokol().NastavSouborProZapis(fLog);
    Protokoluj(Format("Služba spuštěna (verze %s)", {kVerzeSluzby}));
    Protokoluj(Format("Konfigurace: zpracování v %0:s", {CasyZpracovani.AsString()}));
    NaplanujDalsiImport();
    // No per-thread initialisation: libxml2 and libcurl are initialised once per process.

    auto ukonceni = [this] {
      Protokoluj("Služba ukončena");
      Protokoluj("");
    };
    try {
      while (!Terminated()) {
        try {
          // Runs an import only when the worker is not paused and the planned start has been
          // reached.
          if (!Pozastaveno() && fHodiny.Ted() >= fNejblizsiZacatekImport.load()) {
            Protokoluj("Zahájeno zpracování...");
            try {
              if (fBehImportu) {
                fBehImportu();
              } else {
                ProvedImport();
              }
            } catch (...) {
              // The next start is planned even after a failure, so a failed import is not repeated
              // on every pass.
              NaplanujDalsiImport();  // the planning line comes before the error line
              throw;
            }
            NaplanujDalsiImport();
          }
        } catch (const std::exception& e) {
          Protokoluj(e.what());
        }
        // Sleeps about one second in 100 ms steps, so a Terminate takes effect within roughly 100
        // ms.
        for (int i = 0; i < 10 && !Terminated(); ++i) std::this_thread::sleep_for(100ms);
      }
    } catch (...) {
      // The end lines are logged both on a normal exit and when the loop throws.
      ukonceni();
      throw;
    }
    ukonceni();
  } catch (...) {
    // Nothing is written for an error that ends the thread body.
  }
}

}  // namespace vendrel
