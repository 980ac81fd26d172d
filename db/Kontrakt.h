// The database contract: everything the service expects of the ERP database, in one place.
// The import run, the batched staging, /STATUS and /CHECK read it; none of them restates it.
// Statement placeholders follow vendrel::Format. Thread-safety: constants and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatumCas.h"
#include "common/DruhSeznamu.h"

namespace vendrel::kontrakt {

inline constexpr const char* kServerTime = "SELECT current_timestamp(3) FROM rdb$database";
inline constexpr const char* kZemeKod =
    "SELECT FIRST 1 a.Kod FROM Zeme a WHERE (UPPER(a.IsoZkratka)='%s') ORDER BY a.Kod";
inline constexpr const char* kCasStazeni =
    "SELECT a.%0:s FROM CreditCheckInfo a WHERE (a.Zeme=%1:d)";
inline constexpr const char* kStagingData =
    "INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) VALUES (:Zeme, :Kod, "
    ":IdZaznamu, :Ico, :Semafor)";
inline constexpr const char* kStagingZanik =
    "INSERT INTO CreditCheckZanikTmp (Zeme, Kod, Ico) VALUES (:Zeme, :Kod, :Ico)";
inline constexpr const char* kParametryProcedury =
    "SELECT RDB$PARAMETER_NAME,  RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS WHERE "
    "RDB$PROCEDURE_NAME = '";
inline constexpr const char* kParametryProceduryKonec = " ORDER BY RDB$PARAMETER_NUMBER";
inline constexpr const char* kVolaniProcedury = "Execute Procedure ";
inline constexpr const char* kZapisCasuStazeni =
    "UPDATE OR INSERT INTO CreditCheckInfo (Zeme, %0:s) VALUES (%1:d, 'now') MATCHING (Zeme)";

inline constexpr const char* kProceduraData = "CREDITCHECKDATAIMPORT";
inline constexpr const char* kProceduraZanik = "CREDITCHECKZANIKIMPORT";
inline constexpr const char* kSloupecStazeniDat = "StazeniDat";
inline constexpr const char* kSloupecStazeniZaniklych = "StazeniZaniklych";

// The countries a run processes, in this order, and the range of their Zeme.Kod: the staging
// tables and CreditCheckInfo hold it as a 16-bit number, and a larger value cut to 16 bits
// would name another country.
inline constexpr const char* kZeme[] = {"CZ", "SK"};
inline constexpr std::int32_t kMinKodZeme = 1;
inline constexpr std::int32_t kMaxKodZeme = 32767;
inline constexpr bool KodZemeVRozsahu(std::int32_t aKod) {
  return aKod >= kMinKodZeme && aKod <= kMaxKodZeme;
}

// The import procedures' input and outputs.
inline constexpr const char* kVstupProcedury = "aZeme";
inline constexpr const char* kVystupSmazanoVse = "SmazanoVse";  // "y": everything was deleted first
inline constexpr const char* kVystupyPoctu[] = {"CelkovyPocet", "SmazanoStare", "PonechanoStejne",
                                                "PridanoNove"};

// An item field of a staging row (after Zeme and Kod), with the type a batch block declares
// for it; a VARCHAR gets the length of the list's longest value.
struct tPoleStagingu {
  const char* Nazev;
  const char* Typ;
};

// One data kind.
struct tDruh {
  tDruhSeznamu Druh;
  const char* Popis;           // its label in the protocol: PopisDruhu(Druh)
  const char* SloupecStazeni;  // CreditCheckInfo's column with its last download time
  const char* TabulkaStaging;
  const char* Staging;  // the staging insert, markers :Zeme, :Kod and the fields below
  std::vector<tPoleStagingu> Pole;
  const char* Procedura;  // the import procedure
};

inline const tDruh kAktivniSubjekty{
    tDruhSeznamu::Aktivni, PopisDruhu(tDruhSeznamu::Aktivni),
    kSloupecStazeniDat,    "CreditCheckDataTmp",
    kStagingData,          {{"IdZaznamu", "BIGINT"}, {"Ico", "VARCHAR"}, {"Semafor", "INTEGER"}},
    kProceduraData};
inline const tDruh kZanikleSubjekty{tDruhSeznamu::Zanikle,
                                    PopisDruhu(tDruhSeznamu::Zanikle),
                                    kSloupecStazeniZaniklych,
                                    "CreditCheckZanikTmp",
                                    kStagingZanik,
                                    {{"Ico", "VARCHAR"}},
                                    kProceduraZanik};
// In the order of a run.
inline const tDruh* const kDruhy[] = {&kAktivniSubjekty, &kZanikleSubjekty};

// A table with the columns the service uses; CasoveSloupce must hold a timestamp.
struct tTabulka {
  std::string Nazev;
  std::vector<std::string> Sloupce;
  std::vector<std::string> CasoveSloupce;
};
std::vector<tTabulka> Tabulky();

// A right the service's user needs: on a table or procedure, as RDB$PRIVILEGE letters.
struct tPravo {
  std::string Objekt;
  bool Procedura;
  std::string Prava;
};
std::vector<tPravo> PotrebnaPrava();
// The columns the run's UPDATE OR INSERT assigns; column-level UPDATE rights must cover them.
std::vector<std::string> AktualizovaneSloupce();

// The due test, the one for the run and /STATUS: a kind is due when it was never downloaded
// (aPosledni 0) or when the server time has reached the last download plus the interval.
// Compared in whole milliseconds, so that a boundary that falls exactly on a second is not
// missed by the rounding of day fractions.
bool JeNaRade(tDatumCas aPosledni, std::int32_t aProdlevaMinut, tDatumCas aCasServeru);
// The moment from which a downloaded kind is due (the boundary of JeNaRade).
tDatumCas NaRadeOd(tDatumCas aPosledni, std::int32_t aProdlevaMinut);

}  // namespace vendrel::kontrakt
