// An INI file read into memory: sections of key=value lines, looked up by section and key
// without regard to ASCII letter case.
//
// Rules: lines are trimmed of characters of code 32 or less; empty lines and lines beginning
// with ";" are ignored; "[name]" opens a section; "key=value" (split at the first "=", blanks
// around key and value ignored, the value not unquoted) belongs to the last section opened.
// Lines before the first section and lines without "=" are ignored. A section that appears
// twice is one section; a key that appears twice reads as its first value.
// The text is Windows-1250 unless it starts with a UTF-8 or UTF-16 byte-order mark; values
// are returned as UTF-8.
//
// Thread-safety: immutable after construction, so concurrent reads are safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrel {

class tIniSoubor {
 public:
  // Reads the whole file. Throws tChyba when it cannot be opened or read, or when it is not a
  // regular file.
  explicit tIniSoubor(const std::string& aSoubor);

  // The same from the file's bytes already in memory.
  static tIniSoubor ZBajtu(std::string_view aBajty);

  // The value, or aVychozi when the key is absent. A key present with an empty value reads as
  // "", not as the default.
  std::string ReadString(std::string_view aSekce, std::string_view aKlic,
                         std::string_view aVychozi) const;

  // The value read by CtiCeleCislo, or aVychozi when the key is absent, empty or not a 32-bit
  // integer.
  std::int32_t ReadInteger(std::string_view aSekce, std::string_view aKlic,
                           std::int32_t aVychozi) const;

  bool ValueExists(std::string_view aSekce, std::string_view aKlic) const;

 private:
  struct tSekce {
    std::string Jmeno;
    std::vector<std::pair<std::string, std::string>> Hodnoty;
  };

  tIniSoubor() = default;
  void Nacti(std::string_view aBajty);
  const std::string* Najdi(std::string_view aSekce, std::string_view aKlic) const;

  std::vector<tSekce> fSekce;
};

// An integer as configuration values write it: decimal with an optional sign, or hexadecimal
// after "0x", "0X" or "$" (also after a sign). Decimal values must fit a signed 32-bit integer;
// hexadecimal ones may use all 32 bits ("$FFFFFFFF" is -1). Nothing else may stand in the
// text, not even blanks. Empty when the text is not such an integer.
std::optional<std::int32_t> CtiCeleCislo(std::string_view aText);

}  // namespace vendrel
