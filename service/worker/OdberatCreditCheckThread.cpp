#include "service/OdberatCreditCheckThread.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <ostream>

#include "common/Chyba.h"
#include "common/Format.h"
#include "creditcheck/Nastaveni.h"
#include "import/ImportDat.h"
#include "log/Protokol.h"
#include "log/Zurnal.h"
#include "service/KonfiguraceSluzby.h"
#include "service/ZamekBehu.h"

namespace vendrel {

std::string CestaSpustitelnehoSouboru() {
  std::string cesta(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", cesta.data(), cesta.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= cesta.size()) {
    throw tChyba(Format("Cestu ke spustitelnému souboru nelze zjistit: %s",
                        {std::strerror(n < 0 ? errno : ENAMETOOLONG)}));
  }
  cesta.resize(static_cast<std::size_t>(n));
  return cesta;
}

std::string VychoziKonfiguracniSoubor() {
  const std::string cesta = CestaSpustitelnehoSouboru();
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
  if (fSpusteno) throw tChyba("Vlákno služby již bylo spuštěno");
  fSpusteno = true;
  fVlakno = std::thread([this] {
    Execute();
    {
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
  if (!fVlakno.joinable()) return true;
  std::unique_lock lock(fKonecZamek);
  return fKonecSignal.wait_for(lock, aLimit, [this] { return fSkoncilo; });
}

void tOdberatCreditCheckThread::ZapisUkonceni() {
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

void tOdberatCreditCheckThread::PripravJedenBeh() {
  NactiKonfiguraci();
  GlobalniProtokol().NastavSouborProZapis(fLog);
}

bool tOdberatCreditCheckThread::ProvedJedenBeh(const std::function<void()>& aPriCekani) {
  Protokoluj("Zahájeno zpracování...");
  try {
    tZamekBehu zamek(fKonfiguracniSoubor);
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
    Protokoluj(e.what());
    return false;
  }
}

void tOdberatCreditCheckThread::ProvedImport() {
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
  if (fMaxRozbalenoB != 0) n.MaxRozbalenoB = fMaxRozbalenoB;
  tImportDat(
      std::move(n), &StahniZCreditCheck, [this](const std::string& aText) { Protokoluj(aText); },
      fStop.get_token())
      .Proved();
}

void tOdberatCreditCheckThread::NaplanujDalsiImport() {
  const tDatumCas dalsi = CasyZpracovani.NajdiNejblizsiDatumACas(fHodiny);
  fNejblizsiZacatekImport.store(dalsi);
  if (dalsi > 0) {
    Protokoluj(Format("%0:s - naplánováno na %1:s", {"Import dat", FormatDatumCas(dalsi)}));
  }
}

void tOdberatCreditCheckThread::NactiKonfiguraci() {
  std::optional<tKonfiguraceSluzby> k = NactiKonfiguraciSluzby(fKonfiguracniSoubor);
  if (!k) return;  // no file: the creation values stay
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
  fDatabaseCallLimitS = k->DatabaseCallLimitS;
  fMaxRozbalenoB = k->CreditCheck.MaxRozbalenoB;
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
      throw;
    }
    GlobalniProtokol().NastavSouborProZapis(fLog);
    Protokoluj(Format("Služba spuštěna (verze %s)", {kVerzeSluzby}));
    Protokoluj(Format("Konfigurace: zpracování v %0:s", {CasyZpracovani.AsString()}));
    NaplanujDalsiImport();
    // No per-thread initialisation: libxml2 and libcurl are initialised once per process.

    auto ukonceni = [this] { ZapisUkonceni(); };
    try {
      while (!Terminated()) {
        try {
          if (!Pozastaveno() && fHodiny.Ted() >= fNejblizsiZacatekImport.load()) {
            Protokoluj("Zahájeno zpracování...");
            try {
              tZamekBehu zamek(fKonfiguracniSoubor);
              // A stop request must not wait for the end of another process's run.
              if (!zamek.Zamkni([this] { return Terminated(); })) Preruseni();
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
          Protokoluj(e.what());
        }
        for (int i = 0; i < 10 && !Terminated(); ++i) std::this_thread::sleep_for(100ms);
      }
    } catch (...) {
      ukonceni();
      throw;
    }
    ukonceni();
  } catch (...) {
    // Nothing is written for an error that ends the thread body.
  }
}

}  // namespace vendrel
