/*
 * Turns key=value pairs and COUNTRY:OPERATION:MODE texts into changes of a tNastaveni. PouzijKlice
 * works on a copy and assigns it back only after every key and the mode have been checked, so a
 * throw leaves the caller's settings as they were. Single-value keys are set on the copy as they
 * arrive, while mode, param, country and operation are only collected in the loop and applied
 * together after it, so their order among the keys does not matter. PouzijRezim splits its text
 * into those four keys and passes them to PouzijKlice. JeKlicHodnoty recognises the same list keys
 * that PouzijKlice accepts.
 */
#include "tools/sim/Nastaveni.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/Chyba.h"
#include "tools/sim/Sluzba.h"

namespace vendrel::sim {

namespace {

constexpr std::array<tZeme, 2> kZeme{tZeme::CZ, tZeme::SK};
constexpr std::array<tDruh, 2> kDruhy{tDruh::Aktivni, tDruh::Zanikle};

// Parses the whole text as decimal. An empty text, a sign or other non-digit, trailing characters
// or a value above aMax all throw, naming the key. For example, in "12a" from_chars stops at 'a',
// so p falls short of the end and it throws.
std::uint64_t Cislo(std::string_view aKlic, std::string_view aText, std::uint64_t aMax) {
  std::uint64_t hodnota = 0;
  auto [p, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), hodnota);
  if (aText.empty() || ec != std::errc() || p != aText.data() + aText.size() || hodnota > aMax) {
    throw tChyba("invalid value '" + std::string(aText) + "' of " + std::string(aKlic) +
                 " (expected a number 0 to " + std::to_string(aMax) + ")");
  }
  return hodnota;
}

// An empty text counts as all, so country= with no value selects both countries.
std::vector<tZeme> VyberZeme(std::string_view aText) {
  if (aText.empty() || aText == "all") return {kZeme.begin(), kZeme.end()};
  for (tZeme z : kZeme) {
    if (aText == JmenoZeme(z)) return {z};
  }
  throw tChyba("unknown country '" + std::string(aText) + "' (expected cz, sk or all)");
}

// Accepts either the lower-case kind name or the operation name that OperaceDruhu gives for that
// kind.
std::vector<tDruh> VyberDruhy(std::string_view aText) {
  if (aText.empty() || aText == "all") return {kDruhy.begin(), kDruhy.end()};
  for (tDruh d : kDruhy) {
    if (aText == JmenoDruhu(d) || aText == OperaceDruhu(d)) return {d};
  }
  throw tChyba("unknown operation '" + std::string(aText) +
               "' (expected active, defunct, GetCreditChecksCompressed, "
               "GetZanikleSubjektyCompressed or all)");
}

// "cz-active" and "cz-active-bad" style keys; nullopt for other keys.
std::optional<std::pair<tZeme, tDruh>> KlicSeznamu(std::string_view aKlic) {
  // Builds each of the four names, such as "sk-defunct", and compares whole strings. Callers strip
  // a "-bad" suffix before asking.
  for (tZeme z : kZeme) {
    for (tDruh d : kDruhy) {
      std::string jmeno = std::string(JmenoZeme(z)) + "-" + std::string(JmenoDruhu(d));
      if (aKlic == jmeno) return std::pair{z, d};
    }
  }
  return std::nullopt;
}

}  // namespace

// Default list sizes for a fresh service; seed 1 and every mode Ok come from the member defaults.
tNastaveni::tNastaveni() : Login(kVychoziLogin), Heslo(kVychoziHeslo) {
  Seznam(tZeme::CZ, tDruh::Aktivni).Pocet = 1000;
  Seznam(tZeme::CZ, tDruh::Zanikle).Pocet = 100;
  Seznam(tZeme::SK, tDruh::Aktivni).Pocet = 300;
  Seznam(tZeme::SK, tDruh::Zanikle).Pocet = 30;
}

bool JeKlicHodnoty(std::string_view aKlic) {
  if (aKlic == "seed" || aKlic == "login" || aKlic == "password") return true;
  // "cz-active-bad" is checked as "cz-active". A bare "-bad" becomes empty and matches no list.
  if (aKlic.ends_with("-bad")) aKlic.remove_suffix(4);
  return KlicSeznamu(aKlic).has_value();
}

void PouzijKlice(tNastaveni& aNastaveni, const tKlice& aKlice,
                 const std::vector<std::string_view>& aPonechat) {
  tNastaveni nove = aNastaveni;
  std::optional<std::string> mode, param, country, operation;
  for (const auto& [klic, hodnota] : aKlice) {
    std::string_view k = klic;
    // Keys the caller handles itself are skipped entirely, so they neither set anything nor count
    // as unknown.
    if (std::find(aPonechat.begin(), aPonechat.end(), k) != aPonechat.end()) continue;
    if (k == "seed") {
      nove.Seed = Cislo(k, hodnota, UINT64_MAX);
    } else if (k == "login") {
      nove.Login = hodnota;
    } else if (k == "password") {
      nove.Heslo = hodnota;
    } else if (k == "mode") {
      mode = hodnota;
    } else if (k == "param") {
      param = hodnota;
    } else if (k == "country") {
      country = hodnota;
    } else if (k == "operation") {
      operation = hodnota;
    } else if (auto s = KlicSeznamu(k)) {
      nove.Seznam(s->first, s->second).Pocet = Cislo(k, hodnota, 10'000'000);
    } else if (k.size() > 4 && k.ends_with("-bad") && KlicSeznamu(k.substr(0, k.size() - 4))) {
      auto seznam = KlicSeznamu(k.substr(0, k.size() - 4));
      nove.Seznam(seznam->first, seznam->second).ChybneRadky = ParsujPozice(hodnota);
    } else {
      throw tChyba("unknown key '" + klic + "'");
    }
  }
  // The mode keys apply as one unit. For example, mode=slow param=5 country=sk with no operation
  // sets a 5-second slow mode on sk-active and sk-defunct and leaves cz untouched. Without mode,
  // the other three keys are rejected rather than ignored.
  if (mode) {
    const tRezim rezim = ParsujRezim(*mode, param.value_or(""));
    for (tZeme z : VyberZeme(country.value_or("all"))) {
      for (tDruh d : VyberDruhy(operation.value_or("all"))) nove.Rezim(z, d) = rezim;
    }
  } else if (param || country || operation) {
    throw tChyba("param, country and operation need a mode");
  }
  // The commit point; nothing reaches aNastaveni before every check above has passed.
  aNastaveni = std::move(nove);
}

void PouzijRezim(tNastaveni& aNastaveni, std::string_view aSpecifikace) {
  std::vector<std::string> casti;
  std::size_t zacatek = 0;
  // The text is split at no more than three colons, so the fourth part keeps any further colons.
  // For example, "cz:active:fault:a:b" gives cz, active, fault and param "a:b".
  while (casti.size() < 3) {
    const auto dvojtecka = aSpecifikace.find(':', zacatek);
    if (dvojtecka == std::string_view::npos) break;
    casti.emplace_back(aSpecifikace.substr(zacatek, dvojtecka - zacatek));
    zacatek = dvojtecka + 1;
  }
  casti.emplace_back(aSpecifikace.substr(zacatek));
  // Fewer than three parts, as in "cz:slow", is malformed. Empty parts pass this check and are
  // judged by PouzijKlice, where an empty country or operation means all.
  if (casti.size() < 3) {
    throw tChyba("invalid mode '" + std::string(aSpecifikace) +
                 "' (expected COUNTRY:OPERATION:MODE[:PARAM], e.g. cz:active:slow:5)");
  }
  tKlice klice{{"country", casti[0]}, {"operation", casti[1]}, {"mode", casti[2]}};
  if (casti.size() == 4) klice.emplace_back("param", casti[3]);
  PouzijKlice(aNastaveni, klice);
}

}  // namespace vendrel::sim
