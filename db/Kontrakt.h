// The statement texts the import run sends to the ERP database, kept in one place so that the
// run uses them and tests can read them. Placeholders follow vendrel::Format.
#pragma once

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

}  // namespace vendrel::kontrakt
