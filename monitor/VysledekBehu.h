// The result of an import run as operators see it: per unit (one list of one country) its
// result and counts, and the run's own failure; the observer through which a run reports its
// progress; and the texts made of them: the STATUS= line that systemctl status shows, and the
// journal line of a unit that ended.
//
// Thread-safety: the types are plain values; a tSledovaniBehu belongs to the thread of its run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DatumCas.h"
#include "common/DruhSeznamu.h"
#include "common/Hodiny.h"
#include "monitor/ZaznamZurnalu.h"

namespace vendrel {

enum class tVysledekJednotky {
  NeniTreba,       // not due: counts as success
  Uspech,          // downloaded, staged, imported, committed
  Chyba,           // rolled back; Zprava says why
  ZemeNenalezena,  // the country has no usable row in Zeme, the list cannot be imported
};

struct tJednotkaBehu {
  std::string Zeme;
  tDruhSeznamu Druh = tDruhSeznamu::Aktivni;
  tVysledekJednotky Vysledek = tVysledekJednotky::NeniTreba;
  std::int32_t Zapsano = 0;  // staging rows written
  std::int32_t Chyb = 0;     // staging rows refused
  std::string Zprava;        // the error message of a failed unit
};

bool Selhala(const tJednotkaBehu& aJednotka);

struct tVysledekBehu {
  tDatumCas Zacatek = 0;  // local wall-clock time
  tDatumCas Konec = 0;
  std::vector<tJednotkaBehu> Jednotky;  // in run order; units a failed run never reached are absent
  std::optional<std::string> ChybaBehu;  // the run as a whole failed (e.g. no connection)

  int PocetSelhanych() const;
  // Every unit that the run reached succeeded or was not due, and the run did not fail.
  bool Uspesny() const { return !ChybaBehu && PocetSelhanych() == 0; }
};

// The stored state of one list: its last successful download by the database server's clock
// (0: never) and its minimum interval.
struct tStavSeznamu {
  std::string Zeme;
  tDruhSeznamu Druh = tDruhSeznamu::Aktivni;
  bool ZemeNalezena = true;  // false: the country has no usable row in Zeme
  tDatumCas Posledni = 0;
  std::int32_t ProdlevaMinut = 0;
};

// Units per run: two countries, two lists each.
inline constexpr int kJednotekBehu = 4;

// The phases of a due unit, in order.
enum class tFazeJednotky { Stahovani, Rozbalovani, Nacitani, Zapis, Import };

// What an import run tells about its progress. Every method has an empty default; a run calls
// them on its own thread and they must not throw.
class tPozorovatelBehu {
 public:
  virtual ~tPozorovatelBehu() = default;
  virtual void ZacatekFaze(std::string_view /*aZeme*/, tDruhSeznamu /*aDruh*/,
                           tFazeJednotky /*aFaze*/) noexcept {}
  // Staging progress of the current unit: aZapsano of aCelkem rows done.
  virtual void PrubehZapisu(std::int64_t /*aZapsano*/, std::int64_t /*aCelkem*/) noexcept {}
  virtual void KonecJednotky(const tJednotkaBehu& /*aJednotka*/) noexcept {}
};

// "12.12. 23:00"
std::string KratkyDatumCas(tDatumCas aCas);

// STATUS= text while idle, e.g. "Poslední běh 12.12. 23:00: 3/4 seznamy v pořádku (SK aktivní:
// chyba); další 13.12. 23:00". aDalsi is the planned start, -1 with an empty schedule.
std::string TextNecinnosti(const std::optional<tVysledekBehu>& aPosledni, tDatumCas aDalsi);

// STATUS= text during a run, e.g. "Import: CZ aktivní, zápis do dočasné tabulky 1200/48000".
std::string TextPrubehu(std::string_view aZeme, tDruhSeznamu aDruh, tFazeJednotky aFaze,
                        std::int64_t aZapsano = -1, std::int64_t aCelkem = -1);

// The journal record of a unit that ended; nothing for a unit that was not due.
std::optional<std::pair<tPriorita, std::string>> ZaznamKonceJednotky(
    const tJednotkaBehu& aJednotka);

// Follows one run: collects its result and sends STATUS= texts through aOdesli, a staging
// progress text at most once a second (a new phase is sent at once, it starts a new second).
class tSledovaniBehu : public tPozorovatelBehu {
 public:
  tSledovaniBehu(const tHodiny& aHodiny, std::function<void(const std::string&)> aOdesli)
      : fHodiny(aHodiny), fOdesli(std::move(aOdesli)) {
    fVysledek.Zacatek = fHodiny.Ted();
  }

  void ZacatekFaze(std::string_view aZeme, tDruhSeznamu aDruh,
                   tFazeJednotky aFaze) noexcept override;
  void PrubehZapisu(std::int64_t aZapsano, std::int64_t aCelkem) noexcept override;
  void KonecJednotky(const tJednotkaBehu& aJednotka) noexcept override;

  // Ends the run (with its own failure, if any) and gives its result.
  tVysledekBehu Konec(std::optional<std::string> aChybaBehu);

 private:
  void Odesli(const std::string& aText) noexcept;

  const tHodiny& fHodiny;
  std::function<void(const std::string&)> fOdesli;
  tVysledekBehu fVysledek;
  std::string fZeme;
  tDruhSeznamu fDruh = tDruhSeznamu::Aktivni;
  std::int64_t fPosledniMs = -1;  // when the last text was sent
};

}  // namespace vendrel
