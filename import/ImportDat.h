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
// without touching the database or the network.
//
// Thread-safety: a run belongs to the thread that calls Proved; the stop may be requested from
// any thread. The download function and the protocol sink are called on that thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "common/Chyba.h"
#include "common/DatumCas.h"
#include "creditcheck/Nastaveni.h"
#include "db/Kontrakt.h"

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
};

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

  // One run. Throws for failures it does not handle itself (connection, the run's own
  // queries, the final commit), after releasing the database objects.
  void Proved();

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
  // After a stop request: writes the abort line of a unit that is left out and returns true.
  bool VynechanPoZastaveni();
  // The failure of a unit: rolled back, its line written. A connection closed by the
  // watchdog's limit ends the run instead (the connection is gone).
  void SelhaniJednotky(TIBTransaction& aTransakce, const tChyba& aChyba);

  tNastaveniImportu fNastaveni;
  tStahovani fStahni;
  tZapisProtokolu fProtokoluj;
  std::stop_token fStop;
  tHlidacDatabaze* fHlidac = nullptr;  // during Proved
  bool fLimitVyprsel = false;          // the watchdog's limit closed the run's connection
};

}  // namespace vendrel
