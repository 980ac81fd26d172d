// What the fault tests read from an ERP database: where it is (a tTestDatabase or a server of
// the test's own), the [Main] section of a Config.ini that reaches it, single values, rows as
// text, and a snapshot of every table the import touches, to show that a failed unit changed
// nothing. Every read uses a connection and a read-only transaction of its own, detached before
// it returns, so an embedded database is free again for a service process afterwards.
// Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/IBDatabase.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "db/IbReadConnectionConfig.h"
#include "tests/support/TestDatabase.h"

namespace vendrel {

struct tCilDatabaze {
  std::string Server;  // "" embedded, "host:" or "host/port:" over TCP
  std::string Database;
  std::string User;
  std::string Password;
};

inline tCilDatabaze CilDatabaze(const test::tTestDatabase& aDb) {
  return {aDb.Server(), aDb.Database(), aDb.User(), aDb.Password()};
}

// "[Main]" with the connection keys, the password scrambled as an operator stores it.
inline std::string SekceMain(const tCilDatabaze& aCil) {
  return "[Main]\r\nServer=" + aCil.Server + "\r\nDatabase=" + aCil.Database +
         "\r\nLoginName=" + aCil.User +
         "\r\nPasswordNr=4711\r\nPassword=" + EncodePassword(4711, aCil.Password) + "\r\n";
}

// Every row of aSql, its columns as text joined by "|" (NULL as "<null>").
inline std::vector<std::string> Radky(const tCilDatabaze& aCil, const std::string& aSql) {
  TIBDatabase d;
  IbConnect(&d, aCil.Server, aCil.Database, aCil.User, aCil.Password, "");
  std::vector<std::string> v;
  {
    auto t = IbCreateTransaction(&d, true, false);
    t->SetActive(true);
    TIBSQL dotaz;
    dotaz.SetTransaction(t.get());
    dotaz.SetSQL(aSql);
    for (dotaz.ExecQuery(); !dotaz.Eof(); dotaz.Next()) {
      std::string radek;
      for (int i = 0; i < dotaz.FieldCount(); ++i) {
        if (i > 0) radek += '|';
        radek += dotaz.Fields(i).IsNull() ? "<null>" : dotaz.Fields(i).AsString();
      }
      v.push_back(radek);
    }
    dotaz.Close();
    IbCommit(*t);
  }
  d.SetConnected(false);
  return v;
}

// The first column of the first row as a number (COUNT, SUM, ...); 0 for no row or NULL.
inline std::int64_t Cislo(const tCilDatabaze& aCil, const std::string& aSql) {
  const std::vector<std::string> v = Radky(aCil, aSql);
  if (v.empty() || v.front() == "<null>") return 0;
  return std::stoll(v.front().substr(0, v.front().find('|')));
}

// Rows inserted so far by every other attachment of the database, as the server's monitoring
// tables count them, uncommitted ones included: how far another process's staging loop is.
inline std::int64_t VlozenoJinymiSpojenimi(const tCilDatabaze& aCil) {
  return Cislo(aCil,
               "SELECT COALESCE(SUM(s.MON$RECORD_INSERTS), 0) FROM MON$ATTACHMENTS a "
               "JOIN MON$RECORD_STATS s ON s.MON$STAT_ID = a.MON$STAT_ID "
               "WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
}

// The content of the tables an import run writes, each ordered by all its columns.
using tSnimek = std::map<std::string, std::vector<std::string>>;

inline tSnimek Snimek(const tCilDatabaze& aCil) {
  const std::pair<const char*, const char*> tabulky[] = {
      {"CreditCheckInfo", "Zeme, StazeniDat, StazeniZaniklych"},
      {"CreditCheckData", "Zeme, Ico, IdZaznamu, Semafor, Zmeneno"},
      {"CreditCheckZanik", "Zeme, Ico, Zapsano"},
      {"CreditCheckDataTmp", "Zeme, Kod, IdZaznamu, Ico, Semafor"},
      {"CreditCheckZanikTmp", "Zeme, Kod, Ico"}};
  tSnimek s;
  for (const auto& [tabulka, sloupce] : tabulky) {
    s[tabulka] =
        Radky(aCil, std::string("SELECT ") + sloupce + " FROM " + tabulka + " ORDER BY " + sloupce);
  }
  return s;
}

// A register state that an import must leave alone or replace: CZ active subjects last
// imported long ago (due), CZ defunct and both SK lists imported just now (not due), and a few
// subjects of both kinds in the ERP tables.
inline constexpr const char* kPredchoziStav =
    "INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) "
    "VALUES (203, '2020-01-01 08:00:00', 'now');\n"
    "INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) VALUES (703, 'now', 'now');\n"
    "INSERT INTO CreditCheckData (Zeme, Ico, IdZaznamu, Semafor) VALUES (203, '00000019', 7, 1);\n"
    "INSERT INTO CreditCheckData (Zeme, Ico, IdZaznamu, Semafor) VALUES (203, '00000027', 8, 2);\n"
    "INSERT INTO CreditCheckData (Zeme, Ico, IdZaznamu, Semafor) VALUES (703, '00000035', 9, 3);\n"
    "INSERT INTO CreditCheckZanik (Zeme, Ico) VALUES (203, '00000043');\n";

// Count and sums of an active-subject item text ("IdZaznamu;Ico;Semafor" lines), as the ERP
// table holds them after a complete import: "count|sum IdZaznamu|sum Semafor".
inline std::string SouhrnAktivnich(const std::string& aText) {
  std::int64_t pocet = 0, id = 0, semafor = 0;
  std::size_t zacatek = 0, konec;
  while ((konec = aText.find("\r\n", zacatek)) != std::string::npos) {
    const std::string radek = aText.substr(zacatek, konec - zacatek);
    zacatek = konec + 2;
    const std::size_t a = radek.find(';'), b = radek.rfind(';');
    ++pocet;
    id += std::stoll(radek.substr(0, a));
    semafor += std::stoll(radek.substr(b + 1));
  }
  return std::to_string(pocet) + "|" + std::to_string(id) + "|" + std::to_string(semafor);
}

// The same figures read from CreditCheckData for one country.
inline std::string SouhrnAktivnichVDatabazi(const tCilDatabaze& aCil, int aKodZeme) {
  const std::vector<std::string> v =
      Radky(aCil,
            "SELECT COUNT(*), COALESCE(SUM(IdZaznamu), 0), COALESCE(SUM(Semafor), 0) "
            "FROM CreditCheckData WHERE Zeme = " +
                std::to_string(aKodZeme));
  return v.empty() ? std::string() : v.front();
}

}  // namespace vendrel
