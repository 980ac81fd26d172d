// The two data kinds of an import run, active subjects and defunct subjects, as two rows of
// one table: everything in which their processing differs (label, download time column,
// download operation, item list, staging statement and the fields it binds, import
// procedure). The run itself is one procedure written over this table.
//
// Thread-safety: the rows are constants; a tSloty belongs to the thread of its statement.
// Lifetime: a tSloty references the parameter slots of its statement and must not outlive it,
// nor a new preparation of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "creditcheck/CreditCheck.h"
#include "creditcheck/CreditCheckPolozky.h"
#include "db/IBSQL.h"
#include "db/Kontrakt.h"

namespace vendrel {

struct tAktivniSubjekty {
  using tSeznam = tCreditCheckDataPolozky;
  using tPolozka = tCreditCheckDataPolozka;
  static constexpr const char* kPopis = "aktivní subjekty";
  static constexpr const char* kSloupecStazeni = kontrakt::kSloupecStazeniDat;
  static constexpr const char* kStaging = kontrakt::kStagingData;
  static constexpr const char* kProcedura = kontrakt::kProceduraData;

  static std::string Stahni(tCreditCheck& aKlient, std::string_view aZeme) {
    return aKlient.GetCreditChecksCompressed(aZeme);
  }

  // The parameters of one staging row, looked up once per statement.
  struct tSloty {
    explicit tSloty(TIBSQL& aPrikaz)
        : Zeme(aPrikaz.ParamByName("Zeme")),
          Kod(aPrikaz.ParamByName("Kod")),
          IdZaznamu(aPrikaz.ParamByName("IdZaznamu")),
          Ico(aPrikaz.ParamByName("Ico")),
          Semafor(aPrikaz.ParamByName("Semafor")) {}

    void Nastav(std::int16_t aZeme, std::int32_t aKod, const tPolozka& aPolozka) {
      Zeme.SetAsInteger(aZeme);
      Kod.SetAsInteger(aKod);
      IdZaznamu.SetAsInt64(aPolozka.IdZaznamu);
      Ico.SetAsString(aPolozka.Ico);
      Semafor.SetAsInteger(aPolozka.Semafor);
    }

    TIBXSQLVAR& Zeme;
    TIBXSQLVAR& Kod;
    TIBXSQLVAR& IdZaznamu;
    TIBXSQLVAR& Ico;
    TIBXSQLVAR& Semafor;
  };
};

struct tZanikleSubjekty {
  using tSeznam = tCreditCheckZaniklePolozky;
  using tPolozka = tCreditCheckZaniklaPolozka;
  static constexpr const char* kPopis = "zaniklé subjekty";
  static constexpr const char* kSloupecStazeni = kontrakt::kSloupecStazeniZaniklych;
  static constexpr const char* kStaging = kontrakt::kStagingZanik;
  static constexpr const char* kProcedura = kontrakt::kProceduraZanik;

  static std::string Stahni(tCreditCheck& aKlient, std::string_view aZeme) {
    return aKlient.GetZanikleSubjektyCompressed(aZeme);
  }

  struct tSloty {
    explicit tSloty(TIBSQL& aPrikaz)
        : Zeme(aPrikaz.ParamByName("Zeme")),
          Kod(aPrikaz.ParamByName("Kod")),
          Ico(aPrikaz.ParamByName("Ico")) {}

    void Nastav(std::int16_t aZeme, std::int32_t aKod, const tPolozka& aPolozka) {
      Zeme.SetAsInteger(aZeme);
      Kod.SetAsInteger(aKod);
      Ico.SetAsString(aPolozka.Ico);
    }

    TIBXSQLVAR& Zeme;
    TIBXSQLVAR& Kod;
    TIBXSQLVAR& Ico;
  };
};

}  // namespace vendrel
