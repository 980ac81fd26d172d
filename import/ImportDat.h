// tImportDat: one import run. One connection and one transaction; per country ("CZ", then
// "SK") and data kind (active, then defunct subjects) one unit of work that is due by the
// stored download time: download, unpack, parse, staging rows, the ERP's import procedure, the
// new download time, committed with a commit retaining. A failed unit is rolled back on its
// own and the run goes on with the next one.
//
// The run gets all it needs when it is made: the configuration values, the download function
// (the CreditCheck client in the service, anything in tests), where its protocol lines go, and
// a stop token. A stop interrupts a download in progress and cancels a database call in
// progress (tHlidacDatabaze); the unit then rolls back and every later unit writes its abort line
// without touching the database or the network. An observer (NastavPozorovatele) hears the
// phases and staging progress of every unit and the result of each unit as it ends.
//
// Thread-safety: a run belongs to the thread that calls Proved; the stop may be requested from
// any thread. The download function and the protocol sink are called on that thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "common/Chyba.h"
#include "common/DatumCas.h"
#include "creditcheck/Nastaveni.h"
#include "db/Kontrakt.h"
#include "import/Pojistky.h"
#include "monitor/VysledekBehu.h"

namespace vendrel {

class TIBTransaction;
class tHlidacDatabaze;

// The configuration values of a run (Config.ini, read by the worker).
struct tNastaveniImportu {
  std::string DatabaseServer;
  std::string DatabaseName;
  std::string DatabaseUser;
  std::string DatabasePassword;
  std::string DatabaseRole;
  std::int32_t DataMinProdlevaMinut = 600;
  std::int32_t ZanikMinProdlevaMinut = 43200;
  std::int32_t StagingBatch = 1;  // rows per staging round trip, at least 1
  // Longest step in the database before the connection is closed ([Import] DatabaseCallLimit).
  std::int32_t DatabaseCallLimitS = 1800;
  std::uint64_t MaxRozbalenoB = tCreditCheckNastaveni{}.MaxRozbalenoB;
  // A unit whose refused staging rows exceed this share of its rows is not imported.
  std::int32_t MaxChybnychRadkuProcent = 1;
  // A unit that would shrink its register by more than this share is not committed; 100: no
  // guard.
  std::int32_t MaxZmenseniProcent = 10;
};

// The administrator's switches for one run.
struct tRezimBehu {
  bool Vynutit = false;    // /FORCE: the shrink guard stops no unit; the protocol says so
  bool Nanecisto = false;  // /DRYRUN: every list, due or not; every unit rolled back
};

// What a unit did, or in a dry run would have done.
struct tNahledJednotky {
  std::string Zeme;
  std::string Popis;          // the kind's label
  bool NaRade = false;        // due by its stored time
  std::int64_t Polozek = -1;  // -1: not parsed
  tVysledekZapisu Zapis;
  bool ZapisDokoncen = false;          // the staging ended
  std::optional<tPoctyImportu> Pocty;  // the procedure's outputs, once it has run
  bool ZastavenoPojistkou = false;
  bool PojistkaObejita = false;  // the guard would have stopped it; /FORCE let it through
  std::string Chyba;             // why the unit failed; empty when it succeeded
};

using tZpravaJednotky = std::function<void(const tNahledJednotky& aNahled)>;

// Downloads the list of kind aDruh for country aZeme ("CZ" or "SK"): the result text of the
// kind's CreditCheck operation. Throws tChyba; a stop requested through aStop may end it early
// with tPreruseni.
using tStahovani = std::function<std::string(const kontrakt::tDruh& aDruh, const std::string& aZeme,
                                             std::stop_token aStop)>;

// Receives every protocol line of the run.
using tZapisProtokolu = std::function<void(const std::string& aText)>;

// The service's download: a new CreditCheck client for every call.
std::string StahniZCreditCheck(const kontrakt::tDruh& aDruh, const std::string& aZeme,
                               std::stop_token aStop);

class tImportDat {
 public:
  tImportDat(tNastaveniImportu aNastaveni, tStahovani aStahni, tZapisProtokolu aProtokoluj,
             std::stop_token aStop = {});

  // aPozorovatel hears this run's progress and unit results (nullptr: nobody); it must outlive
  // Proved.
  void NastavPozorovatele(tPozorovatelBehu* aPozorovatel) {
    fPozorovatel = aPozorovatel ? aPozorovatel : &fNikdo;
  }

  // One run. Throws for failures it does not handle itself (connection, the run's own
  // queries, the final commit), after releasing the database objects.
  void Proved();

  // Switches of this run, and where each unit's outcome goes (every due unit; in a dry run
  // every unit, also those of a country not found). REQUIRES: called before Proved.
  void NastavRezim(tRezimBehu aRezim, tZpravaJednotky aZprava = {}) {
    fRezim = aRezim;
    fZprava = std::move(aZprava);
  }

 private:
  void ProvedBeh();
  // The run's end: commit, or a rollback after a stop.
  void UkonciTransakci(TIBTransaction& aTransakce);
  void ZpracujZemi(TIBTransaction& aTransakce, const std::string& aZeme, tDatumCas aServerTime);
  template <class TDruh>
  void ZpracujDruh(TIBTransaction& aTransakce, const std::string& aZeme, std::int16_t aKodZeme,
                   std::int32_t aProdlevaMinut, tDatumCas aServerTime);
  // The time of the last download of a kind (column aSloupec), 0 for never.
  static tDatumCas DejCasStazeni(TIBTransaction& aTransakce, std::int16_t aKodZeme,
                                 const std::string& aSloupec);
  // Stores the server's current time as the last download of a kind.
  static void ZapisCasStazeni(TIBTransaction& aTransakce, std::int16_t aKodZeme,
                              const std::string& aSloupec);
  // The deletion guard over the procedure's outputs: throws the refusal, or with /FORCE writes
  // that it let the unit through.
  void HlidejZmenseni(const tPoctyImportu& aPocty, tNahledJednotky& aNahled);
  // A country whose lists cannot be imported: its units' outcomes in a dry run.
  void ZemeNelzeImportovat(const std::string& aZeme, const std::string& aDuvod);
  // After a stop request: writes the abort line of a unit that is left out and returns true.
  bool VynechanPoZastaveni();
  // The failure of a unit: rolled back, its line written. A connection closed by the
  // watchdog's limit ends the run instead (the connection is gone).
  void SelhaniJednotky(TIBTransaction& aTransakce, const tChyba& aChyba);

  tNastaveniImportu fNastaveni;
  tStahovani fStahni;
  tZapisProtokolu fProtokoluj;
  std::stop_token fStop;
  tRezimBehu fRezim;
  tZpravaJednotky fZprava;
  tPozorovatelBehu fNikdo;
  tPozorovatelBehu* fPozorovatel = &fNikdo;
  tHlidacDatabaze* fHlidac = nullptr;  // during Proved
  bool fLimitVyprsel = false;          // the watchdog's limit closed the run's connection
};

}  // namespace vendrel
