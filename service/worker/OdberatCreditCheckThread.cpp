/*
 * Runs the import worker. Start launches a thread whose body, Execute, loads Config.ini and opens
 * the protocol, then polls about once a second; when not paused and the planned time has come, it
 * takes the run lock, runs an import and plans the next one after each attempt. The loop and its
 * sleep check Terminated(), and the import gets fStop's stop token. When Execute returns, the
 * thread sets fSkoncilo under fKonecZamek, which CekejNaKonec waits on. The closing protocol lines
 * are guarded so that the thread or a host that gives up waiting writes them once; PripravJedenBeh
 * and ProvedJedenBeh run one import without the loop.
 */
#include "service/OdberatCreditCheckThread.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <ostream>
#include <utility>

#include "common/Chyba.h"
#include "common/DrzitelZamku.h"
#include "common/Format.h"
#include "creditcheck/Nastaveni.h"
#include "import/ImportDat.h"
#include "import/StavSeznamu.h"
#include "log/Protokol.h"
#include "monitor/Metriky.h"
#include "monitor/ZaznamZurnalu.h"
#include "service/KonfiguraceSluzby.h"
#include "service/ZamekBehu.h"

namespace vendrel {

std::string CestaSpustitelnehoSouboru() {
  std::string cesta(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", cesta.data(), cesta.size());
  // readlink neither terminates the text nor reports truncation, so a result filling the whole
  // 4096-byte buffer is treated as too long; an n of 0 also reports ENAMETOOLONG.
  if (n <= 0 || static_cast<std::size_t>(n) >= cesta.size()) {
    throw tChyba(Format("Cestu ke spustitelnému souboru nelze zjistit: %s",
                        {std::strerror(n < 0 ? errno : ENAMETOOLONG)}));
  }
  cesta.resize(static_cast<std::size_t>(n));
  return cesta;
}

std::string VychoziKonfiguracniSoubor() {
  const std::string cesta = CestaSpustitelnehoSouboru();
  // Keeps everything up to the last slash, so /opt/x/bin/import gives /opt/x/bin/Config.ini; a
  // path with no slash gives plain Config.ini, since npos + 1 is 0.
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
  // A second Start throws, even after the first thread has ended.
  if (fSpusteno) throw tChyba("Vlákno služby již bylo spuštěno");
  fSpusteno = true;
  fVlakno = std::thread([this] {
    Execute();
    {
      // Setting the flag under fKonecZamek before notifying means a CekejNaKonec that checks its
      // predicate cannot miss the wakeup.
      std::lock_guard lock(fKonecZamek);
      fSkoncilo = true;
    }
    fKonecSignal.notify_all();
  });
}

void tOdberatCreditCheckThread::WaitFor() {
  if (fVlakno.joinable()) fVlakno.join();
}

bool tOdberatCreditCheckThread::CekejNaKonec(std::chrono::milliseconds aLimit) {
  // A worker that was never started, or is already joined, counts as ended.
  if (!fVlakno.joinable()) return true;
  std::unique_lock lock(fKonecZamek);
  // Returns the flag's value at the end, which is false only when aLimit elapses with the body
  // still running.
  return fKonecSignal.wait_for(lock, aLimit, [this] { return fSkoncilo; });
}

void tOdberatCreditCheckThread::ZapisUkonceni() {
  // exchange lets only the first caller write the two lines, whether that is Execute's end or the
  // timeout path in UkonciVlakno.
  if (fUkonceniZapsano.exchange(true)) return;
  Protokoluj("Služba ukončena");
  Protokoluj("");
}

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
  if (fOzvena != nullptr) {
    // The echo gets the timestamp "YYYY-MM-DD hh:mm:ss " only for non-empty text; an empty text
    // echoes a bare newline.
    if (!aText.empty()) {
      const tRozlozenyCas c = DecodeDateTime(fHodiny.Ted());
      char znacka[32];
      std::snprintf(znacka, sizeof znacka, "%04d-%02d-%02d %02d:%02d:%02d ", c.Rok, c.Mesic, c.Den,
                    c.Hodina, c.Minuta, c.Sekunda);
      *fOzvena << znacka;
    }
    *fOzvena << aText << std::endl;
  }
}

void tOdberatCreditCheckThread::PripravJedenBeh(bool aSouborProtokolu) {
  // Loads the configuration and, when asked, points the protocol at its Log file; no run is
  // planned here.
  NactiKonfiguraci();
  if (aSouborProtokolu) GlobalniProtokol().NastavSouborProZapis(fLog);
}

bool tOdberatCreditCheckThread::ProvedJedenBeh(const std::function<void()>& aPriCekani) {
  Protokoluj("Zahájeno zpracování...");
  try {
    tZamekBehu zamek(fKonfiguracniSoubor);
    // When the lock is held elsewhere, aPriCekani is called first and only then does Zamkni wait,
    // unlike the loop's ZamkniBeh, which has an abort check and a limit.
    if (!zamek.ZkusZamknout()) {
      if (aPriCekani) aPriCekani();
      zamek.Zamkni();
    }
    if (fBehImportu) {
      fBehImportu();
    } else {
      ProvedImport();
    }
    return true;
  } catch (const std::exception& e) {
    // Any std::exception, from locking or from the import, is written to the protocol and turned
    // into false.
    Protokoluj(e.what());
    return false;
  }
}

tNastaveniImportu tOdberatCreditCheckThread::NastaveniImportu() const {
  tNastaveniImportu n;
  n.DatabaseServer = fDatabaseServer;
  n.DatabaseName = fDatabaseName;
  n.DatabaseUser = fDatabaseUser;
  n.DatabasePassword = fDatabasePassword;
  n.DatabaseRole = fDatabaseRole;
  n.DataMinProdlevaMinut = fDataMinProdlevaMinut;
  n.ZanikMinProdlevaMinut = fZanikMinProdlevaMinut;
  n.StagingBatch = fStagingBatch;
  n.DatabaseCallLimitS = fDatabaseCallLimitS;
  // Zero leaves tNastaveniImportu's own limit in place.
  if (fMaxRozbalenoB != 0) n.MaxRozbalenoB = fMaxRozbalenoB;
  n.MaxChybnychRadkuProcent = fMaxFailedRowsPercent;
  n.MaxZmenseniProcent = fMaxShrinkPercent;
  return n;
}

void tOdberatCreditCheckThread::ProvedImport() {
  tImportDat beh(
      NastaveniImportu(), &StahniZCreditCheck,
      [this](const std::string& aText) { Protokoluj(aText); }, fStop.get_token());
  beh.NastavRezim(fRezim, fZpravaJednotky);
  // A dry run leaves no trace: no journal lines, no status texts, no metrics.
  if (fRezim.Nanecisto) {
    beh.Proved();
    return;
  }
  // Collects the result, writes the units' journal lines and sends the progress texts.
  tSledovaniBehu sledovani(fHodiny, [this](const std::string& aText) { HlasStav(aText); });
  beh.NastavPozorovatele(&sledovani);
  try {
    beh.Proved();
  } catch (const std::exception& e) {
    // The failure is recorded and the metrics are written before rethrowing, so Execute still logs
    // the error and plans the next run.
    fPosledniBeh = sledovani.Konec(e.what());
    ZapisMetriky();
    throw;
  }
  fPosledniBeh = sledovani.Konec(std::nullopt);
  ZapisMetriky();
}

void tOdberatCreditCheckThread::HlasStav(const std::string& aText) {
  if (fHlaseniStavu) fHlaseniStavu(aText);
}

void tOdberatCreditCheckThread::ZamkniBeh(tZamekBehu& aZamek) {
  // A stop request must not wait for the end of another process's run, and a holder that never
  // lets go (a hung /RUN, another user's process) must not stop every later run.
  switch (aZamek.Zamkni([this] { return Terminated(); }, fLimitCekaniNaZamek)) {
    case tZamekBehu::tVysledek::Zamceno:
      return;
    case tZamekBehu::tVysledek::Preruseno:
      Preruseni();
    case tZamekBehu::tVysledek::VyprselCas:
      break;
  }
  // For example, a limit of 90500 ms is reported as 90 s, since the cast truncates.
  const std::string zprava =
      Format("Zámek běhu %0:s drží jiný proces (%1:s) déle než %2:d s; běh se vynechává.",
             {aZamek.Soubor(), aZamek.PopisDrzitele(),
              static_cast<int>(
                  std::chrono::duration_cast<std::chrono::seconds>(fLimitCekaniNaZamek).count())});
  ZapisDoZurnalu(tPriorita::Chyba, zprava);
  // The throw ends this attempt; Execute writes its text to the protocol and plans the next run.
  throw tChyba(zprava);
}

void tOdberatCreditCheckThread::HlasProtokolBezSouboru() {
  // There is nothing to report when no Log is configured or the protocol already has its file
  // open.
  if (fLog.empty() || !GlobalniProtokol().JmenoSouboru().empty()) return;
  // The holder may have ended since (a /RUN, an instance that stopped).
  if (GlobalniProtokol().Znovuotevri()) return;
  // The holder is looked up only when reopening fails; without one, the message names the file
  // rules instead. As this runs at start and before every run, the warning repeats for each run
  // while the file stays unavailable.
  const std::optional<tDrzitelZamku> drzitel = DrzitelZamkuSouboru(fLog);
  ZapisDoZurnalu(
      tPriorita::Varovani,
      drzitel ? Format("Protokol %0:s drží jiný proces (%1:s); služba píše bez protokolu.",
                       {fLog, PopisDrzitele(*drzitel)})
              : Format("Protokol %s nelze otevřít pro zápis (jen obyčejný soubor, ne symbolický "
                       "odkaz); služba píše bez protokolu.",
                       {fLog}));
}

void tOdberatCreditCheckThread::HlasNesifrovaneAdresy() {
  const tCreditCheckNastaveni cc = CreditCheckNastaveni();
  for (const auto& [klic, adresa] : {std::pair{"UrlCZ", cc.UrlCZ}, std::pair{"UrlSK", cc.UrlSK}}) {
    // Each address is checked on its own, so both may be reported.
    if (JeNesifrovanaAdresa(adresa)) {
      ZapisDoZurnalu(tPriorita::Varovani, Format("%0:s=%1:s v %2:s není https: přihlašovací údaje "
                                                 "CreditCheck půjdou sítí nešifrovaně.",
                                                 {klic, adresa, fKonfiguracniSoubor}));
    }
  }
}

void tOdberatCreditCheckThread::ZapisMetriky() {
  if (fMetricsFile.empty()) return;
  try {
    // Without the database the file still tells about the run.
    std::optional<std::vector<tStavSeznamu>> seznamy;
    try {
      seznamy = NactiStavDatabaze(NastaveniImportu()).Seznamy;
    } catch (const std::exception&) {
    }
    ZapisSouborMetrik(fMetricsFile, TextMetrik(fPosledniBeh, seznamy));
  } catch (const std::exception& e) {
    // A metrics failure only reaches the journal, so it never fails a run or ends the loop.
    ZapisDoZurnalu(tPriorita::Varovani, e.what());
  }
}

void tOdberatCreditCheckThread::NaplanujDalsiImport() {
  const tDatumCas dalsi = CasyZpracovani.NajdiNejblizsiDatumACas(fHodiny);
  fNejblizsiZacatekImport.store(dalsi);
  // The status text is sent at every planning, even when no time is found.
  HlasStav(TextNecinnosti(fPosledniBeh, dalsi));
  // A result of 0 or less writes no planning line.
  if (dalsi > 0) {
    Protokoluj(Format("%0:s - naplánováno na %1:s", {"Import dat", FormatDatumCas(dalsi)}));
  }
}

void tOdberatCreditCheckThread::NactiKonfiguraci() {
  std::optional<tKonfiguraceSluzby> k = NactiKonfiguraciSluzby(fKonfiguracniSoubor);
  if (!k) return;  // no file: the creation values stay
  // The schedule and the CreditCheck settings are set before the lock; only the fields below are
  // written under fKonfiguraceZamek.
  CasyZpracovani.PridejZTextu(k->Time);
  NastavCreditCheckNastaveni(k->CreditCheck);

  std::lock_guard lock(fKonfiguraceZamek);
  fDatabaseServer = std::move(k->DatabaseServer);
  fDatabaseName = std::move(k->DatabaseName);
  fDatabaseUser = std::move(k->DatabaseUser);
  fDatabasePassword = std::move(k->DatabasePassword);
  fDatabaseRole = std::move(k->DatabaseRole);
  fLog = std::move(k->Log);
  fDataMinProdlevaMinut = k->DataMinProdlevaMinut;
  fZanikMinProdlevaMinut = k->ZanikMinProdlevaMinut;
  fStagingBatch = k->StagingBatch;
  fMaxFailedRowsPercent = k->MaxFailedRowsPercent;
  fMaxShrinkPercent = k->MaxShrinkPercent;
  fDatabaseCallLimitS = k->DatabaseCallLimitS;
  fMaxRozbalenoB = k->CreditCheck.MaxRozbalenoB;
  fMetricsFile = std::move(k->MetricsFile);
}

void tOdberatCreditCheckThread::Execute() {
  using namespace std::chrono_literals;
  try {
    try {
      NactiKonfiguraci();
    } catch (const std::exception& e) {
      // The protocol has no file yet: without this the service would run idle with no sign.
      ZapisDoZurnalu(tPriorita::Chyba,
                     Format("Konfiguraci %0:s nelze načíst, služba nebude pracovat: %1:s",
                            {fKonfiguracniSoubor, e.what()}));
      // Rethrowing reaches the outermost catch, so the thread ends without any protocol lines;
      // Start's lambda still sets fSkoncilo.
      throw;
    }
    // The protocol file is set before the start lines so that they land in it.
    GlobalniProtokol().NastavSouborProZapis(fLog);
    HlasProtokolBezSouboru();
    HlasNesifrovaneAdresy();
    Protokoluj(Format("Služba spuštěna (verze %s)", {kVerzeSluzby}));
    Protokoluj(Format("Konfigurace: zpracování v %0:s", {CasyZpracovani.AsString()}));
    NaplanujDalsiImport();
    ZapisMetriky();
    // No per-thread initialisation: libxml2 and libcurl are initialised once per process.

    auto ukonceni = [this] { ZapisUkonceni(); };
    try {
      while (!Terminated()) {
        try {
          // The clock is compared with the planned time on each pass. While paused, a due run
          // waits and then starts on the first pass after continue.
          if (!Pozastaveno() && fHodiny.Ted() >= fNejblizsiZacatekImport.load()) {
            HlasProtokolBezSouboru();
            Protokoluj("Zahájeno zpracování...");
            try {
              tZamekBehu zamek(fKonfiguracniSoubor);
              ZamkniBeh(zamek);
              if (fBehImportu) {
                fBehImportu();
              } else {
                ProvedImport();
              }
            } catch (...) {
              NaplanujDalsiImport();  // the planning line comes before the error line
              throw;
            }
            NaplanujDalsiImport();
          }
        } catch (const std::exception& e) {
          // A run's error goes to the protocol, and the loop carries on with its next pass.
          Protokoluj(e.what());
        }
        // Ten 100 ms naps make a pass last about a second while still noticing a stop within about
        // 100 ms.
        for (int i = 0; i < 10 && !Terminated(); ++i) std::this_thread::sleep_for(100ms);
      }
    } catch (...) {
      // Anything that is not a std::exception leaves the loop; the closing lines are written
      // before it passes on to the outer catch, which drops it.
      ukonceni();
      throw;
    }
    // On a normal exit after a stop, the closing lines are written unless the host has already
    // written them.
    ukonceni();
  } catch (...) {
    // Nothing is written for an error that ends the thread body.
  }
}

}  // namespace vendrel
