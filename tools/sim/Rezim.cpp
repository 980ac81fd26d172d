/*
 * Parses mode names and their parameters into tRezim values and prints them back. A single table
 * pairs each name with its tTypRezimu. It serves lookup in both directions and supplies the list
 * of known names for the error message. ParsujRezim keeps the parameter text as given for
 * PopisRezimu and fills only the field of the chosen type; any type its switch does not name
 * accepts no parameter.
 */
#include "tools/sim/Rezim.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "common/Chyba.h"

namespace vendrel::sim {

namespace {

constexpr std::array<std::pair<std::string_view, tTypRezimu>, 12> kJmena{{
    {"ok", tTypRezimu::Ok},
    {"http-status", tTypRezimu::HttpStatus},
    {"html-500", tTypRezimu::Html500},
    {"fault", tTypRezimu::Fault},
    {"slow", tTypRezimu::Slow},
    {"cut", tTypRezimu::Cut},
    {"empty-body", tTypRezimu::EmptyBody},
    {"redirect", tTypRezimu::Redirect},
    {"redirect-loop", tTypRezimu::RedirectLoop},
    {"corrupt", tTypRezimu::Corrupt},
    {"truncated", tTypRezimu::Truncated},
    {"bomb", tTypRezimu::Bomb},
}};

// Reverse lookup through the same table; "?" only for a value not listed there.
std::string_view JmenoTypu(tTypRezimu aTyp) {
  for (const auto& [jmeno, typ] : kJmena) {
    if (typ == aTyp) return jmeno;
  }
  return "?";
}

[[noreturn]] void Spatne(std::string_view aJmeno, std::string_view aParametr,
                         std::string_view aOcekavano) {
  throw tChyba("invalid parameter '" + std::string(aParametr) + "' of mode " + std::string(aJmeno) +
               " (expected " + std::string(aOcekavano) + ")");
}

// Signed whole-text parse with both bounds inclusive. Any failure goes through Spatne and throws.
long long CeleCislo(std::string_view aJmeno, std::string_view aText, long long aMin, long long aMax,
                    std::string_view aOcekavano) {
  long long hodnota = 0;
  auto [p, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), hodnota);
  if (aText.empty() || ec != std::errc() || p != aText.data() + aText.size() || hodnota < aMin ||
      hodnota > aMax) {
    Spatne(aJmeno, aText, aOcekavano);
  }
  return hodnota;
}

}  // namespace

std::uint64_t ParsujVelikost(std::string_view aText) {
  std::uint64_t nasobek = 1;
  std::string_view cislo = aText;
  if (!cislo.empty()) {
    // The suffixes are binary: K is 1024, M is 2^20 and G is 2^30, in either case.
    switch (cislo.back()) {
      case 'K':
      case 'k':
        nasobek = 1ULL << 10;
        break;
      case 'M':
      case 'm':
        nasobek = 1ULL << 20;
        break;
      case 'G':
      case 'g':
        nasobek = 1ULL << 30;
        break;
      default:
        break;
    }
    // The last character is removed only if it was a recognised suffix, so "4x" keeps its 'x' and
    // fails below.
    if (nasobek != 1) cislo.remove_suffix(1);
  }
  std::uint64_t hodnota = 0;
  auto [p, ec] = std::from_chars(cislo.data(), cislo.data() + cislo.size(), hodnota);
  if (cislo.empty() || ec != std::errc() || p != cislo.data() + cislo.size() ||
      hodnota > (1ULL << 50) / nasobek) {
    throw tChyba("invalid size '" + std::string(aText) + "' (expected e.g. 4G, 512M, 1000)");
  }
  return hodnota * nasobek;
}

tRezim ParsujRezim(std::string_view aJmeno, std::string_view aParametr) {
  tRezim r;
  bool znamy = false;
  // Scans the whole table. The names are distinct, so at most one matches.
  for (const auto& [jmeno, typ] : kJmena) {
    if (jmeno == aJmeno) {
      r.Typ = typ;
      znamy = true;
    }
  }
  if (!znamy) {
    std::string seznam;
    for (const auto& [jmeno, typ] : kJmena)
      seznam += (seznam.empty() ? "" : ", ") + std::string(jmeno);
    throw tChyba("unknown mode '" + std::string(aJmeno) + "' (known: " + seznam + ")");
  }
  // Stored as given, so PopisRezimu prints what the user wrote.
  r.Parametr = aParametr;
  switch (r.Typ) {
    case tTypRezimu::HttpStatus:
      // With no parameter the status is 503; otherwise any status from 200 to 599.
      r.Status = aParametr.empty() ? 503
                                   : static_cast<int>(CeleCislo(aJmeno, aParametr, 200, 599,
                                                                "an HTTP status 200 to 599"));
      break;
    case tTypRezimu::Html500:
      if (!aParametr.empty() && aParametr != "charset") Spatne(aJmeno, aParametr, "charset");
      // Only "charset" passes the check above, so any non-empty parameter here means the charset
      // is added.
      r.SCharsetem = !aParametr.empty();
      break;
    case tTypRezimu::Fault:
      r.Text = aParametr.empty() ? "Service temporarily unavailable" : std::string(aParametr);
      break;
    case tTypRezimu::Slow: {
      // Defaults to 30 seconds when no parameter is given.
      double sekund = 30;
      if (!aParametr.empty()) {
        auto [p, ec] =
            std::from_chars(aParametr.data(), aParametr.data() + aParametr.size(), sekund);
        // Accepts forms such as "0.5" or "1e2". Trailing text, infinity, NaN and values outside
        // 0..86400 are rejected.
        if (ec != std::errc() || p != aParametr.data() + aParametr.size() ||
            !std::isfinite(sekund) || sekund < 0 || sekund > 86400) {
          Spatne(aJmeno, aParametr, "seconds, 0 to 86400");
        }
      }
      // Rounded to whole milliseconds: "2.5" gives 2500 ms and "0.0004" gives 0 ms.
      r.Prodleva = std::chrono::milliseconds(std::llround(sekund * 1000));
      break;
    }
    case tTypRezimu::Redirect:
      // The default is a chain of one redirect. 0 is allowed and gives a chain with no redirects.
      r.Presmerovani =
          aParametr.empty()
              ? 1
              : static_cast<int>(CeleCislo(aJmeno, aParametr, 0, 1000, "a count 0 to 1000"));
      break;
    case tTypRezimu::Bomb:
      // 64 GiB inflated already takes a 64 MiB stream: deflate gives at most ~1:1000.
      r.Velikost = aParametr.empty() ? 4ULL << 30 : ParsujVelikost(aParametr);
      // Checked after ParsujVelikost, so "65G" parses successfully and then throws here.
      if (r.Velikost > (64ULL << 30)) Spatne(aJmeno, aParametr, "a size up to 64G");
      break;
    default:
      // ok, cut, empty-body, redirect-loop, corrupt and truncated reach this branch and accept no
      // parameter.
      if (!aParametr.empty()) Spatne(aJmeno, aParametr, "no parameter");
      break;
  }
  return r;
}

std::string PopisRezimu(const tRezim& aRezim) {
  std::string s(JmenoTypu(aRezim.Typ));
  // For example, "slow:5". A mode using its default shows only its name.
  if (!aRezim.Parametr.empty()) s += ":" + aRezim.Parametr;
  return s;
}

}  // namespace vendrel::sim
