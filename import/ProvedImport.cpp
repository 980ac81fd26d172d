// The import run (ImportDat.h).
#include "import/ImportDat.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/PametovyProud.h"
#include "creditcheck/CreditCheck.h"
#include "creditcheck/RozbalKomprimovanaData.h"
#include "db/IBDatabase.h"
#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "import/DavkovyZapis.h"
#include "import/DruhDat.h"
#include "import/HlidacDatabaze.h"
#include "import/Pojistky.h"

namespace vendrel {
namespace {

template <class TDruh>
std::string Stahni(tCreditCheck& aKlient, const std::string& aZeme);
template <>
std::string Stahni<tAktivniSubjekty>(tCreditCheck& aKlient, const std::string& aZeme) {
  return aKlient.GetCreditChecksCompressed(aZeme);
}
template <>
std::string Stahni<tZanikleSubjekty>(tCreditCheck& aKlient, const std::string& aZeme) {
  return aKlient.GetZanikleSubjektyCompressed(aZeme);
}

// The connection's watchdog for the time of a run: made after the attach and ended after the
// connection is closed, so that the rollback and the detach on the way out of a failure are
// watched too. It publishes itself to the run and leaves the limit's verdict behind.
class tHlidaniSpojeni {
 public:
  tHlidaniSpojeni(TIBDatabase& aDatabaze, const tNastaveniImportu& aNastaveni,
                  std::stop_token aStop, tHlidacDatabaze*& aUkazatel, bool& aVyprselo)
      : fDatabaze(aDatabaze),
        fHlidac(aDatabaze, std::move(aStop), std::chrono::seconds(aNastaveni.DatabaseCallLimitS)),
        fUkazatel(aUkazatel),
        fVyprselo(aVyprselo) {
    fUkazatel = &fHlidac;
    fVyprselo = false;
  }
  ~tHlidaniSpojeni() {
    fHlidac.Uklid();
    try {
      fDatabaze.SetConnected(false);
    } catch (...) {
      // An error is already on its way out; the connection is closed either way.
    }
    fVyprselo = fHlidac.Vyprselo();
    fUkazatel = nullptr;
  }
  tHlidaniSpojeni(const tHlidaniSpojeni&) = delete;
  tHlidaniSpojeni& operator=(const tHlidaniSpojeni&) = delete;

 private:
  TIBDatabase& fDatabaze;
  tHlidacDatabaze fHlidac;
  tHlidacDatabaze*& fUkazatel;
  bool& fVyprselo;
};

}  // namespace

std::string StahniZCreditCheck(const kontrakt::tDruh& aDruh, const std::string& aZeme,
                               std::stop_token aStop) {
  tCreditCheck klient(std::move(aStop));  // a stop interrupts the download in progress
  return &aDruh == &kontrakt::kAktivniSubjekty ? Stahni<tAktivniSubjekty>(klient, aZeme)
                                               : Stahni<tZanikleSubjekty>(klient, aZeme);
}

tImportDat::tImportDat(tNastaveniImportu aNastaveni, tStahovani aStahni,
                       tZapisProtokolu aProtokoluj, std::stop_token aStop)
    : fNastaveni(std::move(aNastaveni)),
      fStahni(std::move(aStahni)),
      fProtokoluj(std::move(aProtokoluj)),
      fStop(std::move(aStop)) {}

tDatumCas tImportDat::DejCasStazeni(TIBTransaction& aTransakce, std::int16_t aKodZeme,
                                    const std::string& aSloupec) {
  return IbSelectDateTime(aTransakce, Format(kontrakt::kCasStazeni, {aSloupec, aKodZeme}));
}

void tImportDat::ZapisCasStazeni(TIBTransaction& aTransakce, std::int16_t aKodZeme,
                                 const std::string& aSloupec) {
  IbExecSql(aTransakce, Format(kontrakt::kZapisCasuStazeni, {aSloupec, aKodZeme}));
}

void tImportDat::Proved() {
  try {
    ProvedBeh();
  } catch (const tPreruseni&) {
    // The watchdog closed a connection that stopped answering: say so, not "stopped".
    if (fLimitVyprsel) {
      throw tChyba(
          Format("Databáze: volání nebylo dokončeno v časovém limitu %d s (DatabaseCallLimit v "
                 "Config.ini), spojení bylo ukončeno.",
                 {fNastaveni.DatabaseCallLimitS}));
    }
    throw;
  }
}

void tImportDat::ProvedBeh() {
  // Declared in this order so that the transaction is released before the connection.
  TIBDatabase databaze;
  IbConnect(&databaze, fNastaveni.DatabaseServer, fNastaveni.DatabaseName, fNastaveni.DatabaseUser,
            fNastaveni.DatabasePassword, fNastaveni.DatabaseRole);
  const tHlidaniSpojeni hlidani(databaze, fNastaveni, fStop, fHlidac, fLimitVyprsel);
  std::unique_ptr<TIBTransaction> transakce = IbCreateTransaction(&databaze, false, false);
  transakce->SetAllowAutoStart(false);
  transakce->SetDefaultDatabase(&databaze);
  databaze.SetDefaultTransaction(transakce.get());
  transakce->SetActive(true);
  try {
    const tDatumCas serverTime = IbServerTime(*transakce);
    for (const char* zeme : kontrakt::kZeme) ZpracujZemi(*transakce, zeme, serverTime);
    UkonciTransakci(*transakce);
  } catch (...) {
    fHlidac->Uklid();
    // The cause is reported, not a rollback that fails after it (a lost connection fails
    // both); the transaction's destructor tries once more.
    try {
      IbRollback(*transakce);
    } catch (...) {
    }
    throw;
  }
  transakce.reset();
  databaze.SetConnected(false);
}

void tImportDat::UkonciTransakci(TIBTransaction& aTransakce) {
  fHlidac->Uklid();
  // After a stop nothing is left to commit (each unit that completed has committed itself),
  // and a rollback also ends a transaction whose connection the stop has closed. A dry run has
  // undone every unit already; nothing else may stay.
  if (fStop.stop_requested() || fRezim.Nanecisto) {
    IbRollback(aTransakce);
  } else {
    IbCommit(aTransakce);
  }
}

bool tImportDat::VynechanPoZastaveni() {
  if (!fStop.stop_requested()) return false;
  fProtokoluj(Format("Chyba! Při zpracování došlo k chybě: %s", {tPreruseni().what()}));
  return true;
}

void tImportDat::SelhaniJednotky(TIBTransaction& aTransakce, const tChyba& aChyba) {
  if (fHlidac->Vyprselo()) throw;  // the connection is gone: the run ends (Proved)
  fHlidac->Uklid();
  // A rollback that fails itself leaves here and ends the run, without this unit's line.
  IbRollbackRetaining(aTransakce);
  fHlidac->Prace();
  fProtokoluj(Format("Chyba! Při zpracování došlo k chybě: %s", {aChyba.what()}));
}

template <class TDruh>
void tImportDat::ZpracujDruh(TIBTransaction& aTransakce, const std::string& aZeme,
                             std::int16_t aKodZeme, std::int32_t aProdlevaMinut,
                             tDatumCas aServerTime) {
  const kontrakt::tDruh& druh = TDruh::kKontrakt;
  // Not downloaded, and no query on a cancelled connection.
  if (VynechanPoZastaveni()) {
    fPozorovatel->KonecJednotky(
        {aZeme, druh.Druh, tVysledekJednotky::Chyba, 0, 0, tPreruseni().what()});
    return;
  }
  fHlidac->Zije();
  const tDatumCas posledni = DejCasStazeni(aTransakce, aKodZeme, druh.SloupecStazeni);
  const bool naRade = kontrakt::JeNaRade(posledni, aProdlevaMinut, aServerTime);
  if (!naRade && !fRezim.Nanecisto) {
    fProtokoluj(Format("%0:s: Import dat ještě není třeba (%1:s).", {aZeme, druh.Popis}));
    fPozorovatel->KonecJednotky({aZeme, druh.Druh, tVysledekJednotky::NeniTreba, 0, 0, ""});
    return;
  }
  tNahledJednotky nahled;
  nahled.Zeme = aZeme;
  nahled.Popis = druh.Popis;
  nahled.NaRade = naRade;
  // Observer: the unit's result and counts, and the start of each phase.
  tJednotkaBehu jednotka{aZeme, druh.Druh, tVysledekJednotky::Uspech, 0, 0, ""};
  auto faze = [&](tFazeJednotky aFaze) { fPozorovatel->ZacatekFaze(aZeme, druh.Druh, aFaze); };
  // A unit that fails is rolled back alone; the run goes on with the next one.
  auto selhani = [&](const tChyba& e) {
    SelhaniJednotky(aTransakce, e);
    nahled.Chyba = e.what();
    fPozorovatel->KonecJednotky({aZeme, druh.Druh, tVysledekJednotky::Chyba, 0, 0, e.what()});
  };
  // Each object below lives in the block of the steps that use it, so it is released as soon
  // as they end, and on the way out of a failure before the rollback.
  try {
    {
      TIBSQL prikaz;
      prikaz.SetTransaction(&aTransakce);
      prikaz.SetSQL(druh.Staging);
      typename TDruh::tSeznam seznam;
      {
        // Download, unpacking and parsing watch the stop themselves.
        const tHlidacDatabaze::tMimoDatabazi mimo(*fHlidac);
        tPametovyProud proud;
        {
          fProtokoluj(
              Format("%0:s: Stahování dat ze serveru CreditCheck (%1:s)...", {aZeme, druh.Popis}));
          faze(tFazeJednotky::Stahovani);
          const std::string stazeno = fStahni(druh, aZeme, fStop);
          fProtokoluj(Format("- staženo, délka %d znaků", {DelkaUtf16(stazeno)}));
          faze(tFazeJednotky::Rozbalovani);
          RozbalKomprimovanaData(stazeno, proud, fNastaveni.MaxRozbalenoB);
          fProtokoluj(Format("- rozbaleno, délka %d B", {proud.Size()}));
        }
        proud.SetPosition(0);
        faze(tFazeJednotky::Nacitani);
        seznam.Nacti(&proud, fNastaveni.MaxRozbalenoB);
        fProtokoluj(Format("- položky načteny, celkem %d položek", {seznam.Count()}));
        nahled.Polozek = static_cast<std::int64_t>(seznam.Count());
        if (fStop.stop_requested()) Preruseni();  // unpacking and parsing are not interrupted
      }
      fProtokoluj(Format("%0:s Zápis dat do dočasné tabulky (%1:s)...", {aZeme, druh.Popis}));
      faze(tFazeJednotky::Zapis);
      const auto celkem = static_cast<std::int64_t>(seznam.Count());
      // Called after every row or batch with the rows done so far.
      const auto ukonceno = [this, celkem](std::int32_t aHotovo) {
        fHlidac->Zije();
        fPozorovatel->PrubehZapisu(aHotovo, celkem);
        return fStop.stop_requested();
      };
      const tVysledekZapisu zapis =
          fNastaveni.StagingBatch > 1
              ? ZapisPoDavkach<TDruh>(aTransakce, prikaz, seznam, aKodZeme, fNastaveni.StagingBatch,
                                      ukonceno)
              : ZapisDoDocasneTabulky<TDruh>(prikaz, seznam, aKodZeme, ukonceno);
      fProtokoluj(Format("- zápis dokončen. Počet zapsaných položek: %d, počet chyb: %d.",
                         {zapis.Zapsano, zapis.Chyb}));
      nahled.Zapis = zapis;
      nahled.ZapisDokoncen = true;
      jednotka.Zapsano = zapis.Zapsano;
      jednotka.Chyb = zapis.Chyb;
      // Rows left out would be deleted from the register by the procedure.
      if (auto chyba = ChybaZapisu(zapis, fNastaveni.MaxChybnychRadkuProcent)) throw tChyba(*chyba);
    }
    fProtokoluj(Format("%0:s Import dat z dočasné tabulky (%1:s)...", {aZeme, druh.Popis}));
    faze(tFazeJednotky::Import);
    {
      TIBStoredProc procedura;
      procedura.SetTransaction(&aTransakce);
      procedura.SetStoredProcName(druh.Procedura);
      procedura.ParamByName(kontrakt::kVstupProcedury).SetAsInteger(aKodZeme);
      procedura.ExecProc();
      tPoctyImportu pocty;
      pocty.SmazanoVse = procedura.ParamByName(kontrakt::kVystupSmazanoVse).AsString() == "y";
      if (pocty.SmazanoVse) {
        fProtokoluj("- při importu byly nejprve smazány všechny stávající záznamy");
      }
      std::int32_t* const cile[] = {&pocty.Celkem, &pocty.Smazano, &pocty.Ponechano,
                                    &pocty.Pridano};
      static_assert(std::size(cile) == std::size(kontrakt::kVystupyPoctu));
      for (std::size_t i = 0; i < std::size(cile); ++i) {
        *cile[i] = procedura.ParamByName(kontrakt::kVystupyPoctu[i]).AsInteger();
      }
      fProtokoluj(Format(
          "- import dokončen. Celkový počet položek: %d. Smazané staré záznamy: %d, ponechané "
          "záznamy %d, nové záznamy %d.",
          {pocty.Celkem, pocty.Smazano, pocty.Ponechano, pocty.Pridano}));
      nahled.Pocty = pocty;
    }
    HlidejZmenseni(*nahled.Pocty, nahled);
    if (fRezim.Nanecisto) {
      IbRollbackRetaining(aTransakce);
    } else {
      ZapisCasStazeni(aTransakce, aKodZeme, druh.SloupecStazeni);
      IbCommitRetaining(aTransakce);
      fPozorovatel->KonecJednotky(jednotka);
    }
  } catch (const tPreruseni& e) {
    // A stop ends the unit as a failure: rolled back, its line written. The run goes on: every
    // later unit that is due stops after its first row, so the run ends soon, still commits
    // what the earlier units did and leaves a complete protocol.
    selhani(e);
  } catch (const tChyba& e) {
    selhani(e);
  }
  if (fZprava) fZprava(nahled);
}

void tImportDat::HlidejZmenseni(const tPoctyImportu& aPocty, tNahledJednotky& aNahled) {
  const std::optional<tZmenseni> zmenseni = ZmenseniNadMez(aPocty, fNastaveni.MaxZmenseniProcent);
  if (!zmenseni) return;
  if (fRezim.Vynutit) {
    aNahled.PojistkaObejita = true;
    fProtokoluj(TextObejiti(*zmenseni));
    return;
  }
  aNahled.ZastavenoPojistkou = true;
  // The unit's failure line of the journal (priority 3) carries this text.
  throw tChyba(TextOdmitnuti(*zmenseni));
}

void tImportDat::ZemeNelzeImportovat(const std::string& aZeme, const std::string& aDuvod) {
  if (!fRezim.Nanecisto || !fZprava) return;
  for (const kontrakt::tDruh* druh : {&kontrakt::kAktivniSubjekty, &kontrakt::kZanikleSubjekty}) {
    tNahledJednotky nahled;
    nahled.Zeme = aZeme;
    nahled.Popis = druh->Popis;
    nahled.Chyba = aDuvod;
    fZprava(nahled);
  }
}

void tImportDat::ZpracujZemi(TIBTransaction& aTransakce, const std::string& aZeme,
                             tDatumCas aServerTime) {
  if (fStop.stop_requested()) {
    // No query after a stop: each unit of the country writes its abort line.
    for (const kontrakt::tDruh* druh : kontrakt::kDruhy) {
      VynechanPoZastaveni();
      fPozorovatel->KonecJednotky(
          {VelkaAscii(aZeme), druh->Druh, tVysledekJednotky::Chyba, 0, 0, tPreruseni().what()});
    }
    return;
  }
  const std::string zeme = VelkaAscii(aZeme);
  const std::int32_t kod = IbSelectInteger(aTransakce, Format(kontrakt::kZemeKod, {zeme}));
  // Observer: both lists of a country that cannot be imported.
  auto zemeNenalezena = [&](const std::string& aProc) {
    for (const kontrakt::tDruh* druh : kontrakt::kDruhy) {
      fPozorovatel->KonecJednotky(
          {zeme, druh->Druh, tVysledekJednotky::ZemeNenalezena, 0, 0, aProc});
    }
  };
  if (kod <= 0) {
    const std::string text = Format("Nebyla nalezena země s ISO zkratkou %s.", {zeme});
    fProtokoluj(text);
    ZemeNelzeImportovat(zeme, text);
    zemeNenalezena(text);
    return;
  }
  // A larger value cut to 16 bits would name another country: its data would be imported
  // and dated under the wrong number.
  if (!kontrakt::KodZemeVRozsahu(kod)) {
    const std::string text =
        Format("Země s ISO zkratkou %0:s má kód %1:d mimo rozsah %2:d až %3:d, přeskočena.",
               {zeme, kod, kontrakt::kMinKodZeme, kontrakt::kMaxKodZeme});
    fProtokoluj(text);
    ZemeNelzeImportovat(zeme, text);
    zemeNenalezena(text);
    return;
  }
  const auto kodZeme = static_cast<std::int16_t>(kod);
  ZpracujDruh<tAktivniSubjekty>(aTransakce, zeme, kodZeme, fNastaveni.DataMinProdlevaMinut,
                                aServerTime);
  ZpracujDruh<tZanikleSubjekty>(aTransakce, zeme, kodZeme, fNastaveni.ZanikMinProdlevaMinut,
                                aServerTime);
}

}  // namespace vendrel
