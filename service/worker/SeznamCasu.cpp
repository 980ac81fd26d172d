#include "service/SeznamCasu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"

namespace vendrel {
namespace {

constexpr char kOddelovacCasu = ':';
constexpr char kDesetinnyOddelovac = ',';
constexpr std::int64_t kMsZaMinutu = 60'000;

// Reads a time of day in the text form; the result in milliseconds since midnight.
class tCteniCasu {
 public:
  explicit tCteniCasu(std::string_view aText) : fS(aText) {}

  std::optional<std::int64_t> Cti() {
    PreskocMezery();
    int posun = Znacka();  // -1: no AM/PM marker, else 0 or 12 hours
    PreskocMezery();
    long hodina = 0, minuta = 0, sekunda = 0, ms = 0;
    if (!Cislo(hodina)) return std::nullopt;
    if (Znak(kOddelovacCasu)) {
      if (!Cislo(minuta)) return std::nullopt;
      if (Znak(kOddelovacCasu)) {
        if (!Cislo(sekunda)) return std::nullopt;
        if (Znak(kDesetinnyOddelovac) && !Cislo(ms)) return std::nullopt;
      }
    }
    if (posun < 0) posun = Znacka();
    PreskocMezery();
    if (fI != fS.size()) return std::nullopt;
    if (posun >= 0) {
      if (hodina < 1 || hodina > 12) return std::nullopt;
      hodina = hodina % 12 + posun;
    }
    if (hodina > 23 || minuta > 59 || sekunda > 59 || ms > 999) return std::nullopt;
    return ((hodina * 60 + minuta) * 60 + sekunda) * 1000 + ms;
  }

 private:
  void PreskocMezery() {
    while (fI < fS.size() && fS[fI] == ' ') ++fI;
  }

  bool Znak(char c) {
    if (fI < fS.size() && fS[fI] == c) {
      ++fI;
      return true;
    }
    return false;
  }

  // "AM" gives 0, "PM" gives 12, any letter case; -1 when neither stands here.
  int Znacka() {
    if (fS.size() - fI < 2) return -1;
    const std::string_view z = fS.substr(fI, 2);
    int posun = -1;
    if (StejneBezVelikostiAscii(z, "AM")) posun = 0;
    if (StejneBezVelikostiAscii(z, "PM")) posun = 12;
    if (posun >= 0) fI += 2;
    return posun;
  }

  // A run of decimal digits, blanks before it allowed. Values beyond every valid range are
  // capped, so that long inputs cannot overflow yet still fail the range checks.
  bool Cislo(long& aHodnota) {
    PreskocMezery();
    const std::size_t zacatek = fI;
    aHodnota = 0;
    while (fI < fS.size() && fS[fI] >= '0' && fS[fI] <= '9') {
      aHodnota = std::min(aHodnota * 10 + (fS[fI] - '0'), 100'000L);
      ++fI;
    }
    return fI > zacatek;
  }

  std::string_view fS;
  std::size_t fI = 0;
};

std::optional<std::int64_t> CtiCas(std::string_view aText) {
  return tCteniCasu(aText).Cti();
}

double CasZMs(std::int64_t aMs) {
  return static_cast<double>(aMs) / static_cast<double>(kMsZaDen);
}

std::int64_t MsZCasu(double aCas) {
  return std::llround(aCas * static_cast<double>(kMsZaDen));
}

// Calls aZpracuj for every entry of a schedule text (entries are separated by blanks).
template <class F>
void ProPolozky(std::string_view aVstup, F&& aZpracuj) {
  std::string_view zbytek = OrizniRidici(aVstup);
  while (!zbytek.empty()) {
    std::string_view polozka = zbytek;
    const std::size_t mezera = zbytek.find(' ');
    if (mezera != std::string_view::npos) {
      polozka = zbytek.substr(0, mezera);
      zbytek = OrizniRidici(zbytek.substr(mezera + 1));
    } else {
      zbytek = {};
    }
    aZpracuj(polozka);
  }
}

// Appends the times of one entry (a time or a series) to aCasy; false when it cannot be read.
bool CtiPolozku(std::string_view aPolozka, std::vector<double>& aCasy) {
  const std::size_t pomlcka = aPolozka.find('-');
  const std::size_t zavinac = aPolozka.find('@');
  if (pomlcka != std::string_view::npos && zavinac != std::string_view::npos && pomlcka < zavinac) {
    const auto od = CtiCas(aPolozka.substr(0, pomlcka));
    const auto po = CtiCas(aPolozka.substr(pomlcka + 1, zavinac - pomlcka - 1));
    const auto krok = CtiCas(aPolozka.substr(zavinac + 1));
    if (!od || !po || !krok) return false;
    // Whole milliseconds, so an end on the step grid is reached exactly.
    const std::int64_t k = std::max(*krok, kMsZaMinutu);
    aCasy.push_back(CasZMs(*od));
    for (std::int64_t t = *od + k; t <= *po; t += k) aCasy.push_back(CasZMs(t));
    return true;
  }
  const auto cas = CtiCas(aPolozka);
  if (cas) aCasy.push_back(CasZMs(*cas));
  return cas.has_value();
}

}  // namespace

void tSeznamCasu::Sort() {
  std::sort(fCasy.begin(), fCasy.end());
}

void tSeznamCasu::PridejCas(double aCas) {
  if (!(aCas >= 0.0 && aCas < 1.0)) {
    throw tChyba(Format("Čas dne mimo rozsah 0 až 1: %s", {std::to_string(aCas)}));
  }
  fCasy.push_back(aCas);
}

void tSeznamCasu::PridejZTextu(std::string_view aVstup) {
  ProPolozky(aVstup, [this](std::string_view aPolozka) { CtiPolozku(aPolozka, fCasy); });
  Sort();
}

std::vector<std::string> NectitelnePolozky(std::string_view aVstup) {
  std::vector<std::string> nectitelne;
  std::vector<double> casy;
  ProPolozky(aVstup, [&](std::string_view aPolozka) {
    if (!CtiPolozku(aPolozka, casy)) nectitelne.emplace_back(aPolozka);
  });
  return nectitelne;
}

std::string tSeznamCasu::AsString() const {
  std::string vysledek;
  for (const double cas : fCasy) {
    const std::int64_t ms = MsZCasu(cas) % kMsZaDen;  // a value rounding up to 24:00 is 00:00
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d%c%02d", static_cast<int>(ms / 3'600'000), kOddelovacCasu,
                  static_cast<int>(ms / kMsZaMinutu % 60));
    if (!vysledek.empty()) vysledek += ' ';
    vysledek += buf;
  }
  return vysledek;
}

tDatumCas tSeznamCasu::NajdiNejblizsiDatumACas(const tHodiny& aHodiny) const {
  if (fCasy.empty()) return -1;
  const std::int64_t ted = NaMilisekundy(aHodiny.Ted());
  std::int64_t dnes = ted / kMsZaDen * kMsZaDen;
  if (dnes > ted) dnes -= kMsZaDen;  // before 1899-12-30 the division rounds towards zero
  std::int64_t nejlepsi = ted + kMsZaDen;
  for (const double cas : fCasy) {
    const std::int64_t t = MsZCasu(cas);
    for (const std::int64_t kandidat : {dnes + t, dnes + kMsZaDen + t}) {
      if (kandidat > ted && kandidat <= nejlepsi) nejlepsi = kandidat;
    }
  }
  return ZMilisekund(nejlepsi);
}

}  // namespace vendrel
