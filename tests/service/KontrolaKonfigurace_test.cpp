/*
 * Tests the configuration check and the unit's writable paths. ZkontrolujKonfiguraci reads a
 * Config.ini and returns three things: whether a configuration was loaded, whether the file is
 * unusable, and a list of warnings, each with a subject and a reason. ZapisovatelneAdresare
 * collects the directories a unit under strict system protection may write. JeZapisovatelna then
 * tells whether a file path lies inside one of those directories.
 */
#include "service/KontrolaKonfigurace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/service/ProtokolTestu.h"

namespace vendrel {
namespace {

// Joins each finding as "subject: reason", so a whole list, including its order, is compared in
// one assertion.
std::vector<std::string> Duvody(const std::vector<tNalezKonfigurace>& aNalezy) {
  std::vector<std::string> v;
  for (const auto& n : aNalezy) v.push_back(n.Co + ": " + n.Duvod);
  return v;
}

TEST(KontrolaKonfigurace, UsableWarnedOrUnusable) {
  tDocasnyAdresar adresar;
  const std::string soubor = adresar / "Config.ini";

  // A missing file is not unusable. There is no configuration, and a single warning says what the
  // service runs without.
  const tKontrolaKonfigurace chybi = ZkontrolujKonfiguraci(soubor);
  EXPECT_FALSE(chybi.Konfigurace);
  EXPECT_FALSE(chybi.Nepouzitelna);
  EXPECT_EQ(Duvody(chybi.Varovani),
            std::vector<std::string>{"Konfigurace " + soubor +
                                     ": soubor neexistuje; služba běží bez databáze, bez "
                                     "protokolu a s prázdným rozvrhem"});

  // Each of the two unreadable Time entries gives its own warning, then a third warning follows
  // for the schedule left empty. Mode 0644 adds the warning about others reading the password, and
  // it comes last.
  std::ofstream(soubor) << "[Import]\nTime=23.00 abc\n";
  ::chmod(soubor.c_str(), 0644);
  const tKontrolaKonfigurace preklep = ZkontrolujKonfiguraci(soubor);
  ASSERT_TRUE(preklep.Konfigurace);
  EXPECT_EQ(Duvody(preklep.Varovani),
            (std::vector<std::string>{
                "Rozvrh (Time): položku \"23.00\" nelze přečíst, přeskakuje se",
                "Rozvrh (Time): položku \"abc\" nelze přečíst, přeskakuje se",
                "Rozvrh (Time): je prázdný: import se spouští při každém průchodu, asi jednou za "
                "sekundu",
                "Konfigurace " + soubor +
                    ": mohou číst ostatní uživatelé, a obsahuje heslo databáze (chmod o-r)"}));

  ::chmod(soubor.c_str(), 0640);
  std::ofstream(soubor) << "[Import]\nTime=23:00\n";
  // A valid time and mode 0640 give no warnings. ofstream truncates the file but keeps its mode.
  EXPECT_TRUE(ZkontrolujKonfiguraci(soubor).Varovani.empty());

  std::ofstream(soubor) << "[Main]\nPassword=zz\n";
  const tKontrolaKonfigurace heslo = ZkontrolujKonfiguraci(soubor);
  // With this Password value the file is unusable and no configuration is returned.
  EXPECT_FALSE(heslo.Konfigurace);
  ASSERT_TRUE(heslo.Nepouzitelna);
}

TEST(KontrolaKonfigurace, WritablePathsUnderStrictProtection) {
  tDocasnyAdresar adresar;
  std::filesystem::create_directory(adresar / "VendrelCreditCheckImpService.service.d");
  std::ofstream(adresar / "VendrelCreditCheckImpService.service")
      << "[Service]\nProtectSystem=strict\nReadWritePaths=-/srv/vendrel /var/lib/metriky/\n";
  std::ofstream(adresar / "VendrelCreditCheckImpService.service.d/log.conf")
      << "[Service]\nReadWritePaths=/opt/vendrel/log\n";
  std::ofstream(adresar / "VendrelCreditCheckImpService.service.d/x.txt")
      << "ReadWritePaths=/etc\n";  // not a drop-in
  // The unit directory is passed with a trailing slash. The result starts with the default log
  // directory, then lists the ReadWritePaths of the unit and of the .conf drop-in in file order.
  // The leading '-' is dropped and trailing slashes are kept; x.txt is skipped.
  const std::vector<std::string> adresare = ZapisovatelneAdresare({adresar / ""});
  EXPECT_EQ(adresare,
            (std::vector<std::string>{"/var/log/vendrel-creditcheck-import", "/srv/vendrel",
                                      "/var/lib/metriky/", "/opt/vendrel/log"}));
  // A path counts only when it lies strictly below a listed directory at a component boundary. A
  // path with '..' is refused rather than resolved, and neither the directory itself nor a sibling
  // that shares its prefix is writable.
  const struct {
    const char* cesta;
    bool zapisovatelna;
  } pripady[] = {
      {"/var/log/vendrel-creditcheck-import/import.log", true},
      {"/var/log/vendrel-creditcheck-import/../import.log", false},
      {"/var/log/vendrel-creditcheck-import", false},  // the directory, not a file in it
      {"/var/log/import.log", false},
      {"/srv/vendrel/a/b.log", true},
      {"/srv/vendrelx/b.log", false},
      {"/var/lib/metriky/creditcheck.prom", true},
      {"/opt/vendrel/log/import.log", true},
      {"import.log", false},  // relative: below "/" under systemd
      {"/etc/import.log", false},
  };
  for (const auto& p : pripady)
    EXPECT_EQ(JeZapisovatelna(p.cesta, adresare), p.zapisovatelna) << p.cesta;
}

}  // namespace
}  // namespace vendrel
