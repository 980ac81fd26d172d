// The import run: one connection and one transaction; per country ("CZ", then "SK") and data
// kind (active, then defunct subjects) one unit of work that is due by the stored download
// time: download, unpack, parse, staging rows, the ERP's import procedure, the new download
// time, committed with a commit retaining. A failed unit is rolled back on its own.
#include <cstdint>
#include <memory>
#include <string>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/PametovyProud.h"
#include "creditcheck/CreditCheck.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/RozbalKomprimovanaData.h"
#include "db/IBDatabase.h"
#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "import/DavkovyZapis.h"
#include "import/DruhDat.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {
namespace {

// The staging loop: every item in list order, Kod = its position from 1. A row that fails
// is counted and left out; the 11th failure in a row is thrown on. After every row, written
// or not, a termination request throws the abort error.
template <class TDruh, class TUkonceno>
tVysledekZapisu ZapisDoDocasneTabulky(TIBSQL& aPrikaz, const typename TDruh::tSeznam& aSeznam,
                                      std::int16_t aKodZeme, const TUkonceno& aUkonceno) {
  tZapisPoRadcich<TDruh> radky(aPrikaz, aKodZeme);
  std::int32_t kod = 0;
  for (const typename TDruh::tPolozka& polozka : aSeznam) {
    radky.Zapis(++kod, polozka);
    if (aUkonceno()) throw tChyba(kZpravaPrerusenoOperace);
  }
  return radky.Vysledek;
}

// Due when never downloaded, or when the server time has reached the last download plus the
// interval. Compared in whole milliseconds, so that a boundary that falls exactly on a second
// is not missed by the rounding of day fractions.
bool JeNaRade(tDatumCas aPosledni, std::int32_t aProdlevaMinut, tDatumCas aServerTime) {
  if (aPosledni == 0) return true;
  return NaMilisekundy(aServerTime) >=
         NaMilisekundy(aPosledni) + static_cast<std::int64_t>(aProdlevaMinut) * 60'000;
}

}  // namespace

tDatumCas tOdberatCreditCheckThread::DejCasStazeni(TIBTransaction& aTransakce,
                                                   std::int16_t aKodZeme,
                                                   const std::string& aSloupec) {
  return IbSelectDateTime(aTransakce, Format(kontrakt::kCasStazeni, {aSloupec, aKodZeme}));
}

void tOdberatCreditCheckThread::ZapisCasStazeni(TIBTransaction& aTransakce, std::int16_t aKodZeme,
                                                const std::string& aSloupec) {
  IbExecSql(aTransakce, Format(kontrakt::kZapisCasuStazeni, {aSloupec, aKodZeme}));
}

void tOdberatCreditCheckThread::ProvedImport() {
  // Declared in this order so that the transaction is released before the connection.
  TIBDatabase databaze;
  IbConnect(&databaze, fDatabaseServer, fDatabaseName, fDatabaseUser, fDatabasePassword,
            fDatabaseRole);
  std::unique_ptr<TIBTransaction> transakce = IbCreateTransaction(&databaze, false, false);
  transakce->SetAllowAutoStart(false);
  transakce->SetDefaultDatabase(&databaze);
  databaze.SetDefaultTransaction(transakce.get());
  transakce->SetActive(true);
  try {
    const tDatumCas serverTime = IbServerTime(*transakce);
    for (const char* zeme : {"CZ", "SK"}) ZpracujZemi(*transakce, zeme, serverTime);
    IbCommit(*transakce);
  } catch (...) {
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

template <class TDruh>
void tOdberatCreditCheckThread::ZpracujDruh(TIBTransaction& aTransakce, const std::string& aZeme,
                                            std::int16_t aKodZeme, std::int32_t aProdlevaMinut,
                                            tDatumCas aServerTime) {
  const tDatumCas posledni = DejCasStazeni(aTransakce, aKodZeme, TDruh::kSloupecStazeni);
  if (!JeNaRade(posledni, aProdlevaMinut, aServerTime)) {
    Protokoluj(Format("%0:s: Import dat ještě není třeba (%1:s).", {aZeme, TDruh::kPopis}));
    return;
  }
  // Each object below lives in the block of the steps that use it, so it is released as soon
  // as they end, and on the way out of a failure before the rollback.
  try {
    {
      TIBSQL prikaz;
      prikaz.SetTransaction(&aTransakce);
      prikaz.SetSQL(TDruh::kStaging);
      typename TDruh::tSeznam seznam;
      {
        tPametovyProud proud;
        {
          tCreditCheck klient;
          Protokoluj(Format("%0:s: Stahování dat ze serveru CreditCheck (%1:s)...",
                            {aZeme, TDruh::kPopis}));
          const std::string stazeno = TDruh::Stahni(klient, aZeme);
          Protokoluj(Format("- staženo, délka %d znaků", {DelkaUtf16(stazeno)}));
          RozbalKomprimovanaData(stazeno, proud, CreditCheckNastaveni().MaxRozbalenoB);
          Protokoluj(Format("- rozbaleno, délka %d B", {proud.Size()}));
        }
        proud.SetPosition(0);
        seznam.Nacti(&proud);
        Protokoluj(Format("- položky načteny, celkem %d položek", {seznam.Count()}));
      }
      Protokoluj(Format("%0:s Zápis dat do dočasné tabulky (%1:s)...", {aZeme, TDruh::kPopis}));
      const auto ukonceno = [this] { return Terminated(); };
      const tVysledekZapisu zapis =
          fStagingBatch > 1
              ? ZapisPoDavkach<TDruh>(aTransakce, prikaz, seznam, aKodZeme, fStagingBatch, ukonceno)
              : ZapisDoDocasneTabulky<TDruh>(prikaz, seznam, aKodZeme, ukonceno);
      Protokoluj(Format("- zápis dokončen. Počet zapsaných položek: %d, počet chyb: %d.",
                        {zapis.Zapsano, zapis.Chyb}));
    }
    Protokoluj(Format("%0:s Import dat z dočasné tabulky (%1:s)...", {aZeme, TDruh::kPopis}));
    {
      TIBStoredProc procedura;
      procedura.SetTransaction(&aTransakce);
      procedura.SetStoredProcName(TDruh::kProcedura);
      procedura.ParamByName("aZeme").SetAsInteger(aKodZeme);
      procedura.ExecProc();
      if (procedura.ParamByName("SmazanoVse").AsString() == "y") {
        Protokoluj("- při importu byly nejprve smazány všechny stávající záznamy");
      }
      Protokoluj(Format(
          "- import dokončen. Celkový počet položek: %d. Smazané staré záznamy: %d, ponechané "
          "záznamy %d, nové záznamy %d.",
          {procedura.ParamByName("CelkovyPocet").AsInteger(),
           procedura.ParamByName("SmazanoStare").AsInteger(),
           procedura.ParamByName("PonechanoStejne").AsInteger(),
           procedura.ParamByName("PridanoNove").AsInteger()}));
    }
    ZapisCasStazeni(aTransakce, aKodZeme, TDruh::kSloupecStazeni);
    IbCommitRetaining(aTransakce);
  } catch (const tChyba& e) {
    // A rollback that fails itself leaves here and ends the run, without this unit's line.
    IbRollbackRetaining(aTransakce);
    Protokoluj(Format("Chyba! Při zpracování došlo k chybě: %s", {e.what()}));
  }
}

void tOdberatCreditCheckThread::ZpracujZemi(TIBTransaction& aTransakce, const std::string& aZeme,
                                            tDatumCas aServerTime) {
  const std::string zeme = VelkaAscii(aZeme);
  const std::int32_t kod = IbSelectInteger(aTransakce, Format(kontrakt::kZemeKod, {zeme}));
  if (kod <= 0) {
    Protokoluj(Format("Nebyla nalezena země s ISO zkratkou %s.", {zeme}));
    return;
  }
  // A larger value cut to 16 bits would name another country: its data would be imported
  // and dated under the wrong number.
  if (kod > INT16_MAX) {
    Protokoluj(Format("Země s ISO zkratkou %0:s má kód %1:d mimo rozsah 1 až 32767, přeskočena.",
                      {zeme, kod}));
    return;
  }
  const auto kodZeme = static_cast<std::int16_t>(kod);
  ZpracujDruh<tAktivniSubjekty>(aTransakce, zeme, kodZeme, fDataMinProdlevaMinut, aServerTime);
  ZpracujDruh<tZanikleSubjekty>(aTransakce, zeme, kodZeme, fZanikMinProdlevaMinut, aServerTime);
}

}  // namespace vendrel
