/*
 * Reads an INI file into a list of sections, each holding key-value pairs in file order, and
 * answers lookups by a linear scan. The constructor uses stat to require a regular file and then
 * reads all of its bytes. Nacti decodes those bytes to UTF-8 by byte-order mark before splitting
 * them into lines. ZBajtu runs Nacti on bytes already in memory. CtiCeleCislo parses integer
 * values for ReadInteger.
 */
#include "common/IniSoubor.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"

namespace vendrel {
namespace {

struct tZavriSoubor {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string ChybaSouboru(const std::string& aSoubor, int aErrno) {
  return Format("Soubor \"%0:s\" nelze přečíst: %1:s", {aSoubor, std::strerror(aErrno)});
}

std::string NaUtf8(std::string_view aBajty) {
  auto zacina = [&](std::string_view bom) { return aBajty.substr(0, bom.size()) == bom; };
  // The UTF-8 mark is dropped. Bytes without any mark are taken as Windows-1250.
  if (zacina("\xEF\xBB\xBF")) return std::string(aBajty.substr(3));
  if (zacina("\xFF\xFE")) return Utf16NaUtf8(aBajty.substr(2), false);
  if (zacina("\xFE\xFF")) return Utf16NaUtf8(aBajty.substr(2), true);
  return Cp1250NaUtf8(aBajty);
}

}  // namespace

std::optional<std::int32_t> CtiCeleCislo(std::string_view aText) {
  std::string_view s = aText;
  bool zaporne = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    zaporne = s[0] == '-';
    s.remove_prefix(1);
  }
  int zaklad = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    zaklad = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == '$') {
    zaklad = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Decimal up to 2^31 (the magnitude of the lowest value), hexadecimal up to 2^32 - 1.
  const std::uint64_t mez = zaklad == 10 ? (zaporne ? 0x80000000u : 0x7FFFFFFFu) : 0xFFFFFFFFu;
  std::uint64_t hodnota = 0;
  for (const char c : s) {
    int cislice;
    if (c >= '0' && c <= '9') {
      cislice = c - '0';
    } else if (zaklad == 16 && c >= 'a' && c <= 'f') {
      cislice = c - 'a' + 10;
    } else if (zaklad == 16 && c >= 'A' && c <= 'F') {
      cislice = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    hodnota = hodnota * static_cast<std::uint64_t>(zaklad) + static_cast<std::uint64_t>(cislice);
    // Checking after every digit keeps hodnota below 16 × 2^32, so the 64-bit accumulator cannot
    // overflow, and a long run of digits fails early.
    if (hodnota > mez) return std::nullopt;
  }
  // Two's complement wrap-around gives the bits of a hexadecimal value and the sign.
  std::uint32_t bity = static_cast<std::uint32_t>(hodnota);
  // The negation is done in unsigned arithmetic. "-1" gives the bits 0xFFFFFFFF, read as -1, and
  // "-2147483648" gives 0x80000000, the lowest int32.
  if (zaporne) bity = 0u - bity;
  return static_cast<std::int32_t>(bity);
}

tIniSoubor::tIniSoubor(const std::string& aSoubor) {
  struct stat st;
  if (::stat(aSoubor.c_str(), &st) != 0) throw tChyba(ChybaSouboru(aSoubor, errno));
  // A FIFO would block the reader and a device never ends: only regular files are read.
  if (!S_ISREG(st.st_mode)) {
    throw tChyba(Format("Soubor \"%s\" není obyčejný soubor", {aSoubor}));
  }
  // The "e" mode flag sets close-on-exec on glibc. The unique_ptr closes the file on every throw
  // below.
  std::unique_ptr<std::FILE, tZavriSoubor> f(std::fopen(aSoubor.c_str(), "rbe"));
  if (!f) throw tChyba(ChybaSouboru(aSoubor, errno));
  std::string bajty;
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bajty.append(buf, n);
  // fread returning 0 means either end of file or an error; ferror tells the two apart.
  if (std::ferror(f.get())) throw tChyba(ChybaSouboru(aSoubor, errno));
  Nacti(bajty);
}

tIniSoubor tIniSoubor::ZBajtu(std::string_view aBajty) {
  tIniSoubor ini;
  ini.Nacti(aBajty);
  return ini;
}

void tIniSoubor::Nacti(std::string_view aBajty) {
  const std::string text = NaUtf8(aBajty);
  tSekce* sekce = nullptr;
  std::size_t zacatek = 0;
  // The "<=" lets a last line without a line end be read. CR and LF each end a line, so a CRLF
  // pair yields an empty line, which is then skipped.
  while (zacatek <= text.size()) {
    std::size_t konec = text.find_first_of("\r\n", zacatek);
    if (konec == std::string::npos) konec = text.size();
    const std::string_view radek =
        OrizniRidici(std::string_view(text).substr(zacatek, konec - zacatek));
    zacatek = konec + 1;

    // Lines are trimmed first, so an indented ';' also starts a comment.
    if (radek.empty() || radek[0] == ';') continue;
    if (radek.size() >= 2 && radek.front() == '[' && radek.back() == ']') {
      const std::string_view jmeno = OrizniRidici(radek.substr(1, radek.size() - 2));
      sekce = nullptr;
      for (tSekce& s : fSekce) {
        // Section names compare without regard to ASCII case, so a later "[ABC]" adds its keys to
        // an earlier "[abc]".
        if (StejneBezVelikostiAscii(s.Jmeno, jmeno)) sekce = &s;
      }
      // emplace_back may reallocate fSekce. sekce is taken from its result afterwards, and no
      // older pointer into the vector is kept.
      if (!sekce) sekce = &fSekce.emplace_back(tSekce{std::string(jmeno), {}});
      continue;
    }
    const std::size_t rovnitko = radek.find('=');
    // Keys before any section and lines without '=' are dropped. A value may itself contain '=',
    // because the split is at the first one.
    if (!sekce || rovnitko == std::string_view::npos) continue;
    const std::string_view klic = OrizniRidici(radek.substr(0, rovnitko));
    if (klic.empty()) continue;
    // Duplicate keys are all stored; Najdi returns the first one.
    sekce->Hodnoty.emplace_back(std::string(klic),
                                std::string(OrizniRidici(radek.substr(rovnitko + 1))));
  }
}

const std::string* tIniSoubor::Najdi(std::string_view aSekce, std::string_view aKlic) const {
  for (const tSekce& s : fSekce) {
    // Sections with equal names were merged in Nacti, so the first matching section is the only
    // one. A key missing from it ends the search with nullptr.
    if (!StejneBezVelikostiAscii(s.Jmeno, aSekce)) continue;
    for (const auto& [klic, hodnota] : s.Hodnoty) {
      if (StejneBezVelikostiAscii(klic, aKlic)) return &hodnota;
    }
    return nullptr;
  }
  return nullptr;
}

std::string tIniSoubor::ReadString(std::string_view aSekce, std::string_view aKlic,
                                   std::string_view aVychozi) const {
  const std::string* h = Najdi(aSekce, aKlic);
  return h ? *h : std::string(aVychozi);
}

std::int32_t tIniSoubor::ReadInteger(std::string_view aSekce, std::string_view aKlic,
                                     std::int32_t aVychozi) const {
  const std::string* h = Najdi(aSekce, aKlic);
  if (!h) return aVychozi;
  // A value that is present but does not parse, including an empty one, also gives the default.
  return CtiCeleCislo(*h).value_or(aVychozi);
}

bool tIniSoubor::ValueExists(std::string_view aSekce, std::string_view aKlic) const {
  return Najdi(aSekce, aKlic) != nullptr;
}

}  // namespace vendrel
