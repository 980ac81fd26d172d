/*
 * Turns a Config.ini into findings for the operator and works out which paths the unit lets the
 * service write. ZkontrolujKonfiguraci reads the file through NactiKonfiguraciSluzby and adds
 * VarovaniKonfigurace's warnings only for a file that was read. ZapisovatelneAdresare collects
 * ReadWritePaths= values from unit files, and JeZapisovatelna tests a path against that list.
 */
#include "service/KontrolaKonfigurace.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/Format.h"
#include "service/OdberatCreditCheckThread.h"
#include "service/SeznamCasu.h"

namespace vendrel {

tKontrolaKonfigurace ZkontrolujKonfiguraci(const std::string& aSoubor) {
  tKontrolaKonfigurace v;
  try {
    v.Konfigurace = NactiKonfiguraciSluzby(aSoubor);
  } catch (const std::exception& e) {
    // A reader exception leaves Konfigurace empty and Varovani empty, so a caller tells an
    // unusable file from a missing one by Nepouzitelna.
    v.Nepouzitelna = e.what();
    return v;
  }
  if (!v.Konfigurace) {
    v.Varovani.push_back(
        {Format("Konfigurace %s", {aSoubor}),
         "soubor neexistuje; služba běží bez databáze, bez protokolu a s prázdným rozvrhem"});
    return v;
  }
  v.Varovani = VarovaniKonfigurace(aSoubor, *v.Konfigurace);
  return v;
}

std::vector<tNalezKonfigurace> VarovaniKonfigurace(const std::string& aSoubor,
                                                   const tKonfiguraceSluzby& aKonfigurace) {
  std::vector<tNalezKonfigurace> v;
  for (const std::string& p : NectitelnePolozky(aKonfigurace.Time)) {
    v.push_back({"Rozvrh (Time)", Format("položku \"%s\" nelze přečíst, přeskakuje se", {p})});
  }
  tSeznamCasu casy;
  casy.PridejZTextu(aKonfigurace.Time);
  // The schedule is parsed again here only to count its entries.
  if (casy.Count() == 0) {
    v.push_back({"Rozvrh (Time)",
                 "je prázdný: import se spouští při každém průchodu, asi jednou za sekundu"});
  }
  struct stat st {};
  // A stat failure yields no warning.
  if (::stat(aSoubor.c_str(), &st) == 0 && (st.st_mode & S_IROTH) != 0) {
    v.push_back({Format("Konfigurace %s", {aSoubor}),
                 "mohou číst ostatní uživatelé, a obsahuje heslo databáze (chmod o-r)"});
  }
  return v;
}

std::vector<std::string> ZapisovatelneAdresare(const std::vector<std::string>& aAdresareJednotek) {
  namespace fs = std::filesystem;
  std::vector<std::string> adresare{kAdresarProtokolu};
  const std::string jednotka = JmenoJednotky();
  for (const std::string& adresar : aAdresareJednotek) {
    std::vector<fs::path> soubory{fs::path(adresar) / jednotka};
    std::error_code chyba;
    // The error_code overload makes a missing drop-in directory yield no entries instead of
    // throwing; a missing unit file likewise opens as a stream with no lines.
    for (const auto& e : fs::directory_iterator(fs::path(adresar) / (jednotka + ".d"), chyba)) {
      if (e.path().extension() == ".conf") soubory.push_back(e.path());
    }
    for (const fs::path& soubor : soubory) {
      std::ifstream f(soubor);
      std::string radek;
      while (std::getline(f, radek)) {
        constexpr std::string_view kKlic = "ReadWritePaths=";
        // Only lines that begin with the key in their first column are taken; the values after it
        // are split at whitespace.
        if (radek.rfind(kKlic, 0) != 0) continue;
        std::istringstream hodnoty(radek.substr(kKlic.size()));
        std::string cesta;
        while (hodnoty >> cesta) {
          // "-" (ignore if missing) and "+" (outside the root directory) prefix the path.
          while (!cesta.empty() && (cesta[0] == '-' || cesta[0] == '+')) cesta.erase(0, 1);
          // A token made only of prefixes, such as "-", adds nothing.
          if (!cesta.empty()) adresare.push_back(cesta);
        }
      }
    }
  }
  return adresare;
}

bool JeZapisovatelna(const std::string& aCesta, const std::vector<std::string>& aAdresare) {
  namespace fs = std::filesystem;
  // Joining onto "/" keeps an absolute aCesta as it is and roots a relative one; normalising
  // removes "." and "..", so "/var/log/a/../b" is tested as "/var/log/b".
  const fs::path cesta = (fs::path("/") / aCesta).lexically_normal();
  for (const std::string& a : aAdresare) {
    const fs::path adresar = fs::path(a).lexically_normal();
    const fs::path relativni = cesta.lexically_relative(adresar);
    // The path counts only when strictly below a directory. For
    // /var/log/vendrel-creditcheck-import, a file run.log inside gives "run.log" (true), the
    // directory itself gives "." and a sibling gives "../x" (both false); an empty result, when no
    // relative path can be formed, is false too.
    if (!relativni.empty() && *relativni.begin() != ".." && relativni != ".") return true;
  }
  return false;
}

}  // namespace vendrel
