#include "service/InstalaceSluzby.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/PopisovacSouboru.h"
#include "common/Utf8.h"
#include "service/OdberatCreditCheckThread.h"
#include "service/VendrelCreditCheckImpService.h"

extern char** environ;

namespace vendrel {
namespace {

using tSluzba = TVendrelCreditCheckImpService;

// Longest part of systemctl's output quoted in an error message.
constexpr std::size_t kMaxVystupSystemctl = 2000;

std::string Chyba(int aKod) {
  return std::strerror(aKod);
}

void ZapisVse(int aFd, std::string_view aData, const std::string& aSoubor) {
  while (!aData.empty()) {
    const ssize_t n = ::write(aFd, aData.data(), aData.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw tChyba(Format("Jednotku %0:s nelze zapsat: %1:s", {aSoubor, Chyba(errno)}));
    }
    aData.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Removes a file when it goes out of scope, unless released.
class tDocasnySoubor {
 public:
  explicit tDocasnySoubor(std::string aCesta) : fCesta(std::move(aCesta)) {}
  ~tDocasnySoubor() {
    if (!fCesta.empty()) ::unlink(fCesta.c_str());
  }
  tDocasnySoubor(const tDocasnySoubor&) = delete;
  tDocasnySoubor& operator=(const tDocasnySoubor&) = delete;

 private:
  std::string fCesta;
};

// Owns a posix_spawn file-actions object.
class tAkceSpusteni {
 public:
  tAkceSpusteni() {
    if (const int e = posix_spawn_file_actions_init(&fAkce); e != 0) {
      throw tChyba(Format("posix_spawn_file_actions_init: %s", {Chyba(e)}));
    }
  }
  ~tAkceSpusteni() { posix_spawn_file_actions_destroy(&fAkce); }
  tAkceSpusteni(const tAkceSpusteni&) = delete;
  tAkceSpusteni& operator=(const tAkceSpusteni&) = delete;
  posix_spawn_file_actions_t* get() { return &fAkce; }

 private:
  posix_spawn_file_actions_t fAkce;
};

}  // namespace

std::string CestaProExecStart(std::string_view aCesta) {
  const auto odmitni = [&](const char* aDuvod) {
    throw tChyba(Format("Cestu %0:s nelze zapsat do jednotky systemd: %1:s", {aCesta, aDuvod}));
  };
  if (aCesta.empty() || aCesta[0] != '/') odmitni("není absolutní");
  if (OpravUtf8(aCesta) != aCesta) odmitni("není platné UTF-8");
  std::string slovo;
  for (const char c : aCesta) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) odmitni("obsahuje řídicí znak");
    // systemd refuses these in the executable's name even when escaped.
    if (c == '"' || c == '\'' || c == '\\') odmitni("obsahuje uvozovky nebo zpětné lomítko");
    slovo += c;
    if (c == '%') slovo += '%';  // "%%" is a literal percent sign, not a specifier
  }
  if (aCesta.find(' ') != std::string_view::npos) slovo = '"' + slovo + '"';
  return slovo;
}

std::string TextJednotky(std::string_view aSpustitelnySoubor) {
  const std::string execStart = CestaProExecStart(aSpustitelnySoubor);
  std::string t;
  t += "# " + std::string(tSluzba::Name) + ": " + tSluzba::Description + "\n";
  t += "# Written by the /INSTALL switch of the executable; remove it with /UNINSTALL.\n";
  t += "[Unit]\n";
  t += "Description=" + std::string(tSluzba::DisplayName) + "\n";
  t += "Wants=network-online.target\n";
  t += "After=network-online.target remote-fs.target firebird3.0.service\n";
  t += "\n";
  t += "[Service]\n";
  t += "Type=notify\n";
  t += "NotifyAccess=main\n";
  t += "ExecStart=" + execStart + "\n";
  // SIGHUP reopens the protocol file (log rotation) and repeats the status report.
  t += "ExecReload=/bin/kill -HUP $MAINPID\n";
  t += "Restart=on-failure\n";
  // 78 (EX_CONFIG): Config.ini cannot be used; restarting would fail the same way.
  t += "RestartPreventExitStatus=78\n";
  t += "RestartSec=30s\n";
  // 78: Config.ini cannot be used; restarting would not help.
  t += "RestartPreventExitStatus=78\n";
  // The service ends within about 5 s of SIGTERM in every phase; the margin is for a loaded
  // machine.
  t += "TimeoutStopSec=30\n";
  // The hardening of the packaged unit where it does not depend on known paths or a user of
  // its own: the executable, Config.ini, the protocol and an embedded database may lie
  // anywhere, and the service runs as root. So no ProtectSystem=strict or ProtectHome, no
  // private /tmp (an embedded engine shares its lock files in /tmp/firebird with the other
  // engines on the same database), @chown allowed (the engine sets the group of those files)
  // and the capabilities that let root open files of other users (the database's owner).
  t += "UMask=0027\n";
  t += "CapabilityBoundingSet=CAP_DAC_OVERRIDE CAP_DAC_READ_SEARCH CAP_FOWNER CAP_CHOWN\n";
  t += "NoNewPrivileges=yes\n";
  t += "ProtectSystem=full\n";
  t += "PrivateDevices=yes\n";
  t += "ProtectClock=yes\n";
  t += "ProtectHostname=yes\n";
  t += "ProtectKernelTunables=yes\n";
  t += "ProtectKernelModules=yes\n";
  t += "ProtectKernelLogs=yes\n";
  t += "ProtectControlGroups=yes\n";
  t += "ProtectProc=invisible\n";
  t += "KeyringMode=private\n";
  t += "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n";
  t += "RestrictNamespaces=yes\n";
  t += "RestrictSUIDSGID=yes\n";
  t += "RestrictRealtime=yes\n";
  t += "LockPersonality=yes\n";
  t += "MemoryDenyWriteExecute=yes\n";
  t += "SystemCallArchitectures=native\n";
  t += "SystemCallFilter=@system-service\n";
  t += "SystemCallFilter=~@privileged @resources\n";
  t += "SystemCallFilter=@chown\n";
  t += "SystemCallErrorNumber=EPERM\n";
  t += "\n";
  t += "[Install]\n";
  t += "WantedBy=multi-user.target\n";
  return t;
}

tInstalaceSluzby::tInstalaceSluzby(std::string aAdresarJednotek, std::string aSystemctl)
    : fAdresarJednotek(std::move(aAdresarJednotek)), fSystemctl(std::move(aSystemctl)) {}

tInstalaceSluzby tInstalaceSluzby::ZProstredi() {
  const char* adresar = std::getenv("VENDREL_UNIT_DIR");
  const char* systemctl = std::getenv("VENDREL_SYSTEMCTL");
  return tInstalaceSluzby(adresar && *adresar ? adresar : kVychoziAdresarJednotek,
                          systemctl && *systemctl ? systemctl : kVychoziSystemctl);
}

std::string tInstalaceSluzby::CestaJednotky() const {
  return fAdresarJednotek + "/" + JmenoJednotky();
}

void tInstalaceSluzby::OverAdresarJednotek() const {
  struct stat st;
  int chyba = 0;
  if (::stat(fAdresarJednotek.c_str(), &st) != 0) {
    chyba = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    chyba = ENOTDIR;
  } else if (::access(fAdresarJednotek.c_str(), W_OK | X_OK) != 0) {
    chyba = errno;
  }
  if (chyba != 0) {
    throw tChyba(Format("Adresář jednotek systemd %0:s nelze použít: %1:s",
                        {fAdresarJednotek, Chyba(chyba)}));
  }
}

void tInstalaceSluzby::ZapisJednotku(const std::string& aText) const {
  const std::string cil = CestaJednotky();
  std::string docasna = fAdresarJednotek + "/." + JmenoJednotky() + ".XXXXXX";
  tPopisovacSouboru fd(::mkostemp(docasna.data(), O_CLOEXEC));
  if (!fd.Platny()) {
    throw tChyba(Format("Jednotku %0:s nelze zapsat: %1:s", {cil, Chyba(errno)}));
  }
  tDocasnySoubor uklid(docasna);
  ZapisVse(fd.fd(), aText, cil);
  if (::fchmod(fd.fd(), 0644) != 0 || ::fsync(fd.fd()) != 0) {
    throw tChyba(Format("Jednotku %0:s nelze zapsat: %1:s", {cil, Chyba(errno)}));
  }
  // A failed close can mean lost data on some file systems.
  if (::close(fd.Uvolni()) != 0) {
    throw tChyba(Format("Jednotku %0:s nelze zapsat: %1:s", {cil, Chyba(errno)}));
  }
  // link() never replaces an existing file, so a unit of the same name is left untouched.
  if (::link(docasna.c_str(), cil.c_str()) != 0) {
    if (errno == EEXIST) {
      throw tChyba(Format("Jednotka %s již existuje", {cil}));
    }
    throw tChyba(Format("Jednotku %0:s nelze zapsat: %1:s", {cil, Chyba(errno)}));
  }
}

void tInstalaceSluzby::Systemctl(std::initializer_list<std::string_view> aArgumenty) const {
  std::vector<std::string> argumenty{fSystemctl};
  for (const auto a : aArgumenty) argumenty.emplace_back(a);
  std::vector<char*> argv;
  for (auto& a : argumenty) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string prikaz;
  for (const auto& a : argumenty) prikaz += (prikaz.empty() ? "" : " ") + a;

  int konce[2];
  if (::pipe2(konce, O_CLOEXEC) != 0) {
    throw tChyba(Format("Program %0:s nelze spustit: %1:s", {fSystemctl, Chyba(errno)}));
  }
  tPopisovacSouboru cteni(konce[0]);
  tPopisovacSouboru zapis(konce[1]);
  pid_t pid = 0;
  {
    tAkceSpusteni akce;
    // Its output is shown only when it fails; standard input is closed to it.
    if (const int e = posix_spawn_file_actions_adddup2(akce.get(), zapis.fd(), STDOUT_FILENO);
        e != 0) {
      throw tChyba(Format("posix_spawn_file_actions_adddup2: %s", {Chyba(e)}));
    }
    if (const int e = posix_spawn_file_actions_adddup2(akce.get(), zapis.fd(), STDERR_FILENO);
        e != 0) {
      throw tChyba(Format("posix_spawn_file_actions_adddup2: %s", {Chyba(e)}));
    }
    if (const int e =
            posix_spawn_file_actions_addopen(akce.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        e != 0) {
      throw tChyba(Format("posix_spawn_file_actions_addopen: %s", {Chyba(e)}));
    }
    if (const int e =
            posix_spawnp(&pid, fSystemctl.c_str(), akce.get(), nullptr, argv.data(), environ);
        e != 0) {
      throw tChyba(Format("Program %0:s nelze spustit: %1:s", {fSystemctl, Chyba(e)}));
    }
  }
  zapis.Zavri();
  std::string vystup;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(cteni.fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error only loses text for the message
    if (vystup.size() < kMaxVystupSystemctl) vystup.append(buf, static_cast<std::size_t>(n));
  }
  int stav = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &stav, 0)) < 0 && errno == EINTR) {
  }
  if (r < 0) throw tChyba(Format("Čekání na %0:s selhalo: %1:s", {prikaz, Chyba(errno)}));
  if (WIFEXITED(stav) && WEXITSTATUS(stav) == 0) return;
  if (vystup.size() > kMaxVystupSystemctl) vystup.resize(kMaxVystupSystemctl);
  const std::string text(OrizniRidici(vystup));
  if (WIFEXITED(stav)) {
    throw tChyba(Format("%0:s skončil se stavem %1:d%2:s",
                        {prikaz, WEXITSTATUS(stav), text.empty() ? "" : ": " + text}));
  }
  throw tChyba(Format("%0:s byl ukončen signálem %1:d", {prikaz, WTERMSIG(stav)}));
}

void tInstalaceSluzby::ServiceAfterInstall() const {
  Systemctl({"daemon-reload"});
  Systemctl({"enable", JmenoJednotky()});
}

int tInstalaceSluzby::Proved(const std::function<void()>& aKrok, const char* aSablonaSelhani,
                             const char* aZpravaUspechu, bool aSilent, std::ostream& aVystup,
                             std::ostream& aChyby) const {
  try {
    OverAdresarJednotek();
  } catch (const std::exception& e) {
    aChyby << e.what() << '\n';
    return 1;
  }
  try {
    aKrok();
  } catch (const std::exception& e) {
    aChyby << Format(aSablonaSelhani, {tSluzba::DisplayName, e.what()}) << '\n';
    return 1;
  }
  if (!aSilent) aVystup << aZpravaUspechu << '\n';
  return 0;
}

void OverVlastnictviProJednotku(const std::string& aSpustitelnySoubor) {
  // A unit runs its executable as root at every start: whoever can replace the file, or rename
  // any folder on its path, can run anything as root.
  const uid_t ja = ::geteuid();
  const auto over = [&](const std::string& aCesta, bool aAdresar) {
    struct stat st;
    if (::lstat(aCesta.c_str(), &st) != 0) {
      throw tChyba(Format("%0:s nelze ověřit: %1:s", {aCesta, Chyba(errno)}));
    }
    const char* co = aAdresar ? "Adresář" : "Spustitelný soubor";
    if (aAdresar ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
      throw tChyba(
          Format("%0:s %1:s není %2:s", {co, aCesta, aAdresar ? "adresář" : "obyčejný soubor"}));
    }
    if (st.st_uid != 0 && st.st_uid != ja) {
      throw tChyba(Format("%0:s %1:s patří uživateli %2:d, ne uživateli root ani instalujícímu",
                          {co, aCesta, static_cast<int>(st.st_uid)}));
    }
    // A sticky folder (/tmp) lets others add entries but not rename or remove ours.
    const bool lepivy = aAdresar && (st.st_mode & S_ISVTX) != 0;
    const bool skupina = (st.st_mode & S_IWGRP) != 0 && st.st_gid != 0;
    if (!lepivy && ((st.st_mode & S_IWOTH) != 0 || skupina)) {
      char prava[8];
      std::snprintf(prava, sizeof prava, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      throw tChyba(
          Format("%0:s %1:s mohou měnit i jiní uživatelé (práva %2:s)", {co, aCesta, prava}));
    }
  };
  over(aSpustitelnySoubor, false);
  for (std::string adresar = aSpustitelnySoubor; adresar.size() > 1;) {
    const std::size_t lomitko = adresar.rfind('/');
    adresar = lomitko == 0 ? "/" : adresar.substr(0, lomitko);
    over(adresar, true);
  }
}

int tInstalaceSluzby::Instaluj(const std::string& aSpustitelnySoubor, bool aSilent,
                               std::ostream& aVystup, std::ostream& aChyby) const {
  const auto instaluj = [&] {
    OverVlastnictviProJednotku(aSpustitelnySoubor);
    ZapisJednotku(TextJednotky(aSpustitelnySoubor));
    try {
      ServiceAfterInstall();
    } catch (...) {
      // A unit that systemd does not know or that is not enabled is no installation.
      ::unlink(CestaJednotky().c_str());
      try {
        Systemctl({"daemon-reload"});
      } catch (const std::exception&) {
        // The first error is the one to report.
      }
      throw;
    }
  };
  return Proved(instaluj, "Služba \"%s\" neúspěšně instalována s chybou: \"%s\"",
                "Služba byla úspěšně nainstalována", aSilent, aVystup, aChyby);
}

int tInstalaceSluzby::Odinstaluj(bool aSilent, std::ostream& aVystup, std::ostream& aChyby) const {
  const std::string cesta = CestaJednotky();
  struct stat st;
  // Nothing to remove is the state asked for: scripts may call this unconditionally.
  if (::lstat(cesta.c_str(), &st) != 0 && errno == ENOENT) {
    if (!aSilent)
      aVystup << Format("Služba není nainstalována (jednotka %s neexistuje)", {cesta}) << '\n';
    return 0;
  }
  const auto odinstaluj = [&] {
    if (::lstat(cesta.c_str(), &st) != 0) {
      throw tChyba(Format("Jednotku %0:s nelze otevřít: %1:s", {cesta, Chyba(errno)}));
    }
    Systemctl({"disable", JmenoJednotky()});
    if (::unlink(cesta.c_str()) != 0) {
      throw tChyba(Format("Jednotku %0:s nelze odstranit: %1:s", {cesta, Chyba(errno)}));
    }
    Systemctl({"daemon-reload"});
  };
  return Proved(odinstaluj, "Služba \"%s\" neúspěšně odinstalována s chybou: \"%s\"",
                "Služba byla úspěšně odinstalována", aSilent, aVystup, aChyby);
}

}  // namespace vendrel
