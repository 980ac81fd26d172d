#include "tests/support/SqlSkript.h"

#include "common/Chyba.h"
#include "common/Kodovani.h"

namespace vendrel::test {
namespace {

// Matches aSlovo at the start, ignoring ASCII case, only when the text ends there or a blank or
// control character follows; so "COMMITTED" does not count as COMMIT.
bool ZacinaSlovem(std::string_view aText, std::string_view aSlovo) {
  return aText.size() >= aSlovo.size() &&
         StejneBezVelikostiAscii(aText.substr(0, aSlovo.size()), aSlovo) &&
         (aText.size() == aSlovo.size() || static_cast<unsigned char>(aText[aSlovo.size()]) <= ' ');
}

// The text after any leading blanks and /* */ comments.
std::string_view BezUvodnichKomentaru(std::string_view aText) {
  aText = OrizniRidici(aText);
  while (aText.substr(0, 2) == "/*") {
    const std::size_t konec = aText.find("*/");
    aText = OrizniRidici(konec == std::string_view::npos ? std::string_view()
                                                         : aText.substr(konec + 2));
  }
  return aText;
}

}  // namespace

std::vector<std::string> RozdelSkript(std::string_view s) {
  std::vector<std::string> prikazy;
  std::string terminator = ";";
  std::string prikaz;
  std::size_t i = 0;
  auto dokonci = [&] {
    const std::string_view p = BezUvodnichKomentaru(prikaz);
    // For "SET TERM ^ ;" the new terminator is the first token after TERM, here "^"; the old
    // terminator written after it is ignored.
    if (ZacinaSlovem(p, "SET") && ZacinaSlovem(OrizniRidici(p.substr(3)), "TERM")) {
      std::string_view novy = OrizniRidici(OrizniRidici(p.substr(3)).substr(4));
      terminator = std::string(novy.substr(0, novy.find_first_of(" \t\r\n")));
    } else if (!p.empty() && !ZacinaSlovem(p, "COMMIT") && !ZacinaSlovem(p, "SET")) {
      prikazy.emplace_back(OrizniRidici(prikaz));
    }
    prikaz.clear();
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (true) {
        if (j >= s.size()) throw tChyba("Unterminated string in SQL script");
        if (s[j] == c) {
          // A doubled quote character stands for one quote inside the string, as in 'a''b', and
          // does not close it.
          if (j + 1 < s.size() && s[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      prikaz.append(s.substr(i, j + 1 - i));
      i = j + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t konec = s.find("*/", i + 2);
      if (konec == std::string_view::npos) throw tChyba("Unterminated comment in SQL script");
      prikaz.append(s.substr(i, konec + 2 - i));
      i = konec + 2;
    } else if (s.compare(i, 2, "--") == 0) {
      // Skips up to the newline but not past it; the newline is then added to the statement as an
      // ordinary character.
      const std::size_t konec = std::min(s.find('\n', i), s.size());
      i = konec;
    } else if (s.compare(i, terminator.size(), terminator) == 0) {
      i += terminator.size();
      dokonci();
    } else {
      prikaz += c;
      ++i;
    }
  }
  // Text after the last terminator still becomes a statement if it holds anything.
  dokonci();
  return prikazy;
}

}  // namespace vendrel::test
