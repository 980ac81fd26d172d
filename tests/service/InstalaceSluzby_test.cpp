// Installing and removing the systemd unit through the executable itself, into a temporary unit
// directory with a stand-in for systemctl that records its arguments (and fails on request).
#include "service/InstalaceSluzby.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>

#include <filesystem>
#include <fstream>

#include "common/Chyba.h"
#include "tests/service/ProcesTestu.h"

namespace vendrel {
namespace {

namespace fs = std::filesystem;

// Unit file name that every fixture test expects the installer to create, read or remove in the
// temporary unit directory.
const std::string kJednotka = "VendrelCreditCheckImpService.service";

// Table of paths the quoting accepts, with the ExecStart word expected for each. A blank forces
// double quotes, a percent sign is doubled, and a dollar sign is only quoted, not escaped. Every
// path in the second list must throw tChyba: a relative or empty path, any quote, backslash,
// newline or tab, and a byte that is not valid UTF-8.
TEST(CestaProExecStart, QuotesBlanksDoublesPercentAndRefusesWhatSystemdCannotRun) {
  const struct {
    std::string cesta, slovo;
  } dobre[] = {
      {"/opt/vendrel/vendrel-creditcheck-import", "/opt/vendrel/vendrel-creditcheck-import"},
      {"/opt/Vendrel Import/bin/x", "\"/opt/Vendrel Import/bin/x\""},
      {"/opt/100%/x", "/opt/100%%/x"},
      {"/opt/a $HOME/x", "\"/opt/a $HOME/x\""},  // systemd expands no variables in the path
      {"/opt/žluťoučký/x", "/opt/žluťoučký/x"},
  };
  // The input path is streamed on failure, so a failing row names itself.
  for (const auto& d : dobre) EXPECT_EQ(CestaProExecStart(d.cesta), d.slovo) << d.cesta;

  for (const std::string spatna : {"relative/x", "", "/opt/a\"b/x", "/opt/a'b/x", "/opt/a\\b/x",
                                   "/opt/a\nb/x", "/opt/a\tb/x", "/opt/\xff/x"}) {
    EXPECT_THROW(CestaProExecStart(spatna), tChyba) << spatna;
  }
}

// Each test gets a fresh temporary directory holding the unit directory, a shell script used as
// systemctl, the log that script appends to, and a copy of the built executable under bin. The
// child process finds the first two through VENDREL_UNIT_DIR and VENDREL_SYSTEMCTL.
class Instalace : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(jednotky_);
    // The stand-in appends its arguments as one line and fails for a subcommand whose
    // marker file exists, with a message on standard error like systemctl's.
    std::ofstream(systemctl_) << "#!/bin/sh\n"
                                 "echo \"$*\" >> '"
                              << zaznam_
                              << "'\n"
                                 "if [ -e '"
                              << adresar_.Cesta().string()
                              << "/fail-'\"$1\" ]; then echo \"Failed to $1 unit: boom\" >&2; "
                                 "exit 1; fi\n";
    // owner_all replaces the whole mode with 0700, which gives the script the execute bit the
    // installer needs to run it.
    fs::permissions(systemctl_, fs::perms::owner_all);
    // The copy sits in its own bin folder, so the permission test can change that folder and the
    // file separately.
    Kopie(bin_);
  }

  // Creates the parent folders first, since copy_file does not. overwrite_existing lets a test
  // copy onto a path that already holds a copy.
  void Kopie(const std::string& aCil) const {
    fs::create_directories(fs::path(aCil).parent_path());
    fs::copy_file(VENDREL_SLUZBA, aCil, fs::copy_options::overwrite_existing);
  }

  // Runs the executable, bin_ unless aBin is given. The program path is put in front of the
  // arguments as their first entry, and the two variables send the unit directory and systemctl
  // into the temporary directory.
  tVysledekProcesu Spust(std::vector<std::string> aArgumenty, const std::string& aBin = "") {
    aArgumenty.insert(aArgumenty.begin(), aBin.empty() ? bin_ : aBin);
    return Proved(adresar_, aArgumenty,
                  {"VENDREL_UNIT_DIR=" + jednotky_, "VENDREL_SYSTEMCTL=" + systemctl_});
  }

  std::string Jednotka() const { return PrectiSoubor(jednotky_ + "/" + kJednotka); }
  bool JednotkaExistuje() const { return fs::exists(jednotky_ + "/" + kJednotka); }
  // The script's log holds one line per systemctl call with its arguments; it is empty when the
  // script never ran.
  std::string Volani() const { return PrectiSoubor(zaznam_); }
  // Creates the marker file fail-<subcommand>. From then on the script prints a systemctl-like
  // error for that subcommand and exits 1.
  void Selhani(const std::string& aPodprikaz) const {
    std::ofstream(adresar_ / ("fail-" + aPodprikaz));
  }

  // Must stay the first member: the path members below are initialised from it in declaration
  // order.
  tDocasnyAdresar adresar_;
  const std::string jednotky_ = adresar_ / "units";
  const std::string systemctl_ = adresar_ / "systemctl";
  const std::string zaznam_ = adresar_ / "systemctl.log";
  const std::string bin_ = adresar_ / "bin/vendrel-creditcheck-import";
};

TEST_F(Instalace, InstallWritesANotifyUnitAndEnablesIt) {
  const auto v = Spust({"/INSTALL"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_EQ(v.Vystup, "Služba byla úspěšně nainstalována\n");
  EXPECT_EQ(v.Chyby, "");
  // daemon-reload comes before enable, and nothing else was run.
  EXPECT_EQ(Volani(), "daemon-reload\nenable " + kJednotka + "\n");

  const std::string u = Jednotka();
  // Each expected line is searched together with its surrounding newlines, so only a whole line
  // counts, not the start of a longer one. The last entry is part of the description text and is
  // matched as a fragment.
  for (const std::string& radek : std::vector<std::string>{
           "\nDescription=Vendrel - CreditCheck import service\n", "\nType=notify\n",
           "\nExecStart=" + bin_ + "\n", "\nRestart=on-failure\n", "\nWantedBy=multi-user.target\n",
           "\nExecReload=/bin/kill -HUP $MAINPID\n", "\nRestartPreventExitStatus=78\n",
           "\nTimeoutStopSec=30\n", "\nSystemCallFilter=@system-service\n",
           "\nMemoryDenyWriteExecute=yes\n",
           "Zajišťuje pro aplikaci Vendrel import dat o odběratelích z databáze CreditCheck"}) {
    EXPECT_NE(u.find(radek), std::string::npos) << radek << "\n---\n" << u;
  }
  // The packaged unit stops with the same bound (the service ends within about 5 s).
  EXPECT_NE(PrectiSoubor(VENDREL_JEDNOTKA_BALICKU).find("\nTimeoutStopSec=30\n"),
            std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat((jednotky_ + "/" + kJednotka).c_str(), &st), 0);
  // Only the permission bits are compared: 0644, writable by the owner and readable by everyone.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Only the unit itself is left in the directory (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(jednotky_), fs::directory_iterator()), 1);

  // systemd itself must accept the unit, where its analyser is installed.
  if (fs::exists("/usr/bin/systemd-analyze")) {
    // verify is run on the written file. Any text on standard error fails the test, not only a
    // nonzero status.
    const auto a =
        Proved(adresar_, {"/usr/bin/systemd-analyze", "verify", jednotky_ + "/" + kJednotka});
    EXPECT_EQ(a.Stav, 0) << a.Chyby;
    EXPECT_EQ(a.Chyby, "");
  }
}

// A unit runs its executable as root: one that others could replace is not installed.
TEST_F(Instalace, AnExecutableOrFolderOthersCanChangeIsRefused) {
  // Each case breaks one thing and expects status 1, its reason and no unit. The loop then
  // restores 0755 and root ownership, so the next case starts from a state that installs.
  const std::string slozka = adresar_ / "bin";
  const struct {
    const char* Pripad;
    std::function<void()> Priprav;
    std::string Duvod;
  } pripady[] = {
      {"folder writable by all", [&] { ::chmod(slozka.c_str(), 0777); },
       "Adresář " + slozka + " mohou měnit i jiní uživatelé (práva 0777)"},
      {"executable writable by all", [&] { ::chmod(bin_.c_str(), 0757); },
       "Spustitelný soubor " + bin_ + " mohou měnit i jiní uživatelé (práva 0757)"},
      {"executable of another user", [&] { (void)!::chown(bin_.c_str(), 65534, 65534); },
       "Spustitelný soubor " + bin_ +
           " patří uživateli 65534, ne uživateli root ani "
           "instalujícímu"},
  };
  for (const auto& p : pripady) {
    p.Priprav();
    const auto v = Spust({"/INSTALL"});
    EXPECT_EQ(v.Stav, 1) << p.Pripad;
    EXPECT_NE(v.Chyby.find(p.Duvod), std::string::npos) << p.Pripad << ": " << v.Chyby;
    EXPECT_FALSE(JednotkaExistuje()) << p.Pripad;
    ::chmod(slozka.c_str(), 0755);
    ::chmod(bin_.c_str(), 0755);
    (void)!::chown(bin_.c_str(), 0, 0);
  }
  // A successful install after the loop shows that the restoration left nothing the installer
  // refuses.
  EXPECT_EQ(Spust({"/INSTALL"}).Stav, 0);  // the same files, made safe
}

TEST_F(Instalace, PathWithABlankIsQuotedAndDashSwitchesInAnyCaseWork) {
  const std::string bin = adresar_ / "Vendrel Import/vendrel-creditcheck-import";
  Kopie(bin);
  // A lowercase switch with a dash instead of a slash, run on a copy in a folder whose name has a
  // blank.
  const auto v = Spust({"-install"}, bin);
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_NE(Jednotka().find("\nExecStart=\"" + bin + "\"\n"), std::string::npos) << Jednotka();
}

TEST_F(Instalace, SilentSuppressesOnlySuccessMessages) {
  auto v = Spust({"/INSTALL", "/SILENT"});
  EXPECT_EQ(v.Stav, 0);
  EXPECT_EQ(v.Vystup, "");
  EXPECT_TRUE(JednotkaExistuje());

  // The unit from the first call is still there, so this install fails. /SILENT hides nothing on
  // standard error.
  v = Spust({"-Silent", "/INSTALL"});  // over the existing unit: fails, and says so
  EXPECT_EQ(v.Stav, 1);
  EXPECT_EQ(v.Vystup, "");
  EXPECT_NE(v.Chyby.find("neúspěšně instalována"), std::string::npos) << v.Chyby;

  v = Spust({"/UNINSTALL", "/SILENT"});
  EXPECT_EQ(v.Stav, 0);
  EXPECT_EQ(v.Vystup, "");
  EXPECT_FALSE(JednotkaExistuje());
}

TEST_F(Instalace, UninstallDisablesRemovesAndReloads) {
  ASSERT_EQ(Spust({"/INSTALL", "/SILENT"}).Stav, 0);
  // The log is removed, so Volani() afterwards shows only the calls made by the uninstall.
  fs::remove(zaznam_);
  const auto v = Spust({"/uninstall"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_EQ(v.Vystup, "Služba byla úspěšně odinstalována\n");
  // disable runs while the unit file still exists, and daemon-reload runs after it is removed.
  EXPECT_EQ(Volani(), "disable " + kJednotka + "\ndaemon-reload\n");
  EXPECT_FALSE(JednotkaExistuje());
}

TEST_F(Instalace, InstallWinsOverUninstall) {
  // Both switches are given: the run installs, even though /UNINSTALL comes first.
  const auto v = Spust({"/UNINSTALL", "/INSTALL"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_TRUE(JednotkaExistuje());
}

// ---- Failures ----

TEST_F(Instalace, InstallingOverAnExistingUnitLeavesItUntouched) {
  // An existing unit whose content the installer would never write.
  std::ofstream(jednotky_ + "/" + kJednotka) << "# the administrator's own unit\n";
  const auto v = Spust({"/INSTALL"});
  EXPECT_EQ(v.Stav, 1);
  EXPECT_EQ(v.Vystup, "");
  EXPECT_EQ(v.Chyby,
            "Služba \"Vendrel - CreditCheck import service\" neúspěšně instalována s "
            "chybou: \"Jednotka " +
                jednotky_ + "/" + kJednotka + " již existuje\"\n");
  EXPECT_EQ(Jednotka(), "# the administrator's own unit\n");
  // The file is unchanged and systemctl was never called, so the refusal comes before any writing
  // or reloading.
  EXPECT_EQ(Volani(), "");
}

TEST_F(Instalace, FailedEnableRemovesTheUnitAgainAndReportsSystemctlsText) {
  Selhani("enable");
  const auto v = Spust({"/INSTALL", "/SILENT"});
  EXPECT_EQ(v.Stav, 1);
  EXPECT_NE(v.Chyby.find("neúspěšně instalována s chybou"), std::string::npos) << v.Chyby;
  EXPECT_NE(v.Chyby.find("Failed to enable unit: boom"), std::string::npos) << v.Chyby;
  EXPECT_FALSE(JednotkaExistuje());
  // After the failed enable the written unit is removed and systemd is reloaded a second time.
  EXPECT_EQ(Volani(), "daemon-reload\nenable " + kJednotka + "\ndaemon-reload\n");
}

// Nothing to remove is the state asked for, so scripts can call it unconditionally.
TEST_F(Instalace, RemovingAMissingUnitSaysSoAndSucceeds) {
  auto v = Spust({"/UNINSTALL"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_EQ(v.Vystup, "Služba není nainstalována (jednotka " + jednotky_ + "/" + kJednotka +
                          " neexistuje)\n");
  EXPECT_EQ(v.Chyby, "");
  v = Spust({"/UNINSTALL", "/SILENT"});
  EXPECT_EQ(v.Stav, 0);
  EXPECT_EQ(v.Vystup, "");
  // Neither run called systemctl, as there was no unit to disable.
  EXPECT_EQ(Volani(), "");
}

TEST_F(Instalace, FailedDisableKeepsTheUnit) {
  ASSERT_EQ(Spust({"/INSTALL", "/SILENT"}).Stav, 0);
  Selhani("disable");
  const auto v = Spust({"/UNINSTALL"});
  EXPECT_EQ(v.Stav, 1);
  EXPECT_NE(v.Chyby.find("Failed to disable unit: boom"), std::string::npos) << v.Chyby;
  // The unit stays because the disable step failed before anything was removed.
  EXPECT_TRUE(JednotkaExistuje());
}

TEST_F(Instalace, UnusableUnitDirectoryOrSystemctlEndWithAPlainError) {
  fs::remove(jednotky_);
  auto v = Spust({"/INSTALL"});
  EXPECT_EQ(v.Stav, 1);
  // rfind with position 0 only matches at the start, so this asserts that the error text begins
  // with the prefix. Whatever follows the prefix is not compared.
  EXPECT_EQ(v.Chyby.rfind("Adresář jednotek systemd " + jednotky_ + " nelze použít: ", 0), 0u)
      << v.Chyby;

  fs::create_directory(jednotky_);
  // A systemctl path that does not exist: the run fails because the program cannot be started, and
  // no unit is left behind.
  v = Proved(adresar_, {bin_, "/INSTALL"},
             {"VENDREL_UNIT_DIR=" + jednotky_, "VENDREL_SYSTEMCTL=" + (adresar_ / "none")});
  EXPECT_EQ(v.Stav, 1);
  EXPECT_NE(v.Chyby.find("nelze spustit"), std::string::npos) << v.Chyby;
  EXPECT_FALSE(JednotkaExistuje());
}

}  // namespace
}  // namespace vendrel
