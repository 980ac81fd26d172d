#include "import/DavkovyZapis.h"

#include <cctype>

namespace vendrel {

namespace {

// aStaging with every marker of the fields aPole (":Name") followed by "#", where each row puts
// its own suffix.
std::string SablonaRadku(const char* aStaging, const std::vector<std::string>& aPole) {
  std::string t = aStaging;
  for (const std::string& p : aPole) {
    std::string znacka = ":";
    znacka.append(p, 0, p.find(' '));
    for (std::size_t i = t.find(znacka); i != std::string::npos; i = t.find(znacka, i + 1)) {
      const std::size_t za = i + znacka.size();
      if (za < t.size() && (std::isalnum(static_cast<unsigned char>(t[za])) || t[za] == '_')) {
        continue;
      }
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(za), '#');
    }
  }
  return t;
}

}  // namespace

std::vector<std::string> DeklaracePoli(const kontrakt::tDruh& aDruh, int aDelkaIco) {
  std::vector<std::string> d;
  for (const kontrakt::tPoleStagingu& p : aDruh.Pole) {
    std::string t = std::string(p.Nazev) + " " + p.Typ;
    if (t.ends_with("VARCHAR")) t += "(" + std::to_string(aDelkaIco) + ")";
    d.push_back(std::move(t));
  }
  return d;
}

std::string TextDavky(const char* aStaging, const std::vector<std::string>& aPole, int aRadku,
                      bool aHlidany) {
  // Row i's fields are the block parameters Name_i; Zeme and Kod are the block's own variables,
  // so the staging text runs with only its item markers renamed.
  const std::string sablona = SablonaRadku(aStaging, aPole);
  std::string t = "EXECUTE BLOCK (Zeme INTEGER=?,K0 INTEGER=?,Z0 INTEGER=?";
  std::string telo;
  for (int i = 0; i < aRadku; ++i) {
    std::string pripona = "_";
    pripona.append(std::to_string(i));
    for (const std::string& p : aPole) {
      const std::size_t mezera = p.find(' ');
      t.append(",").append(p, 0, mezera).append(pripona).append(p, mezera).append("=?");
    }
    telo.append("P=P+1;Kod=K0+P;BEGIN ");
    for (char c : sablona) {
      if (c == '#') {
        telo.append(pripona);
      } else {
        telo.push_back(c);
      }
    }
    if (aHlidany) {
      telo.append(";Z=0;WHEN ANY DO BEGIN Z=Z+1;E=E+1;END END IF(Z>")
          .append(std::to_string(kMaxChybZaSebou))
          .append(")THEN BEGIN SUSPEND;EXIT;END\n");
    } else {
      telo.append(";END\n");
    }
  }
  t.append(
      ")\nRETURNS (P INTEGER,E INTEGER,Z INTEGER) AS\nDECLARE Kod INTEGER;\nBEGIN\n"
      "P=0;E=0;Z=Z0;\n");
  if (!aHlidany) telo.append("Z=0;\n");  // every row went in
  t.append(telo).append("SUSPEND;\nEND");
  return t;
}

}  // namespace vendrel
