#include "service/Hostitel.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/IniSoubor.h"
#include "common/Kodovani.h"
#include "common/Utf8.h"
#include "db/IbReadConnectionConfig.h"
#include "log/Protokol.h"
#include "monitor/ZaznamZurnalu.h"
#include "service/HlaseniSystemd.h"
#include "service/InstalaceSluzby.h"
#include "service/JednorazovyBeh.h"
#include "service/KontrolaKonfigurace.h"
#include "service/KontrolaSluzby.h"
#include "service/OdberatCreditCheckThread.h"
#include "service/PrijemSignalu.h"
#include "service/RidiciVlakno.h"
#include "service/StavStazeni.h"
#include "service/VendrelCreditCheckImpService.h"
#include "service/ZkusebniBeh.h"

namespace vendrel {
namespace {

constexpr const char* kProgram = "vendrel-creditcheck-import";

// How long a stop waits for the worker before the process ends without it.
constexpr std::chrono::milliseconds kLimitUkonceniPracovnika{4000};

int Instaluj(const tPrikazovaRadka& aRadka) {
  return tInstalaceSluzby::ZProstredi().Instaluj(CestaSpustitelnehoSouboru(), aRadka.Silent,
                                                 std::cout, std::cerr);
}

int Odinstaluj(const tPrikazovaRadka& aRadka) {
  return tInstalaceSluzby::ZProstredi().Odinstaluj(aRadka.Silent, std::cout, std::cerr);
}

int Zkontroluj(const tPrikazovaRadka&) {
  return ZkontrolujSluzbu(VychoziKonfiguracniSoubor(), std::cout);
}

int VypisStav(const tPrikazovaRadka& aRadka) {
  if (aRadka.Nagios) {
    return KontrolaNagios(VychoziKonfiguracniSoubor(), {aRadka.VarovaniHodin, aRadka.KritickeHodin},
                          std::cout);
  }
  return VypisStavStazeni(VychoziKonfiguracniSoubor(), std::cout, std::cerr,
                          {aRadka.VarovaniHodin, aRadka.KritickeHodin});
}

int SpustJedenBeh(const tPrikazovaRadka& aRadka) {
  return JednorazovyBeh(VychoziKonfiguracniSoubor(), std::cout, std::cerr, aRadka.Vynutit);
}

int SpustZkusebniBeh(const tPrikazovaRadka& aRadka) {
  return ZkusebniBeh(VychoziKonfiguracniSoubor(), std::cout, std::cerr, aRadka.Vynutit);
}

int Zamichej(const tPrikazovaRadka& aRadka) {
  return VypisZamichaneHeslo(aRadka.Argumenty);
}

int VypisNapovedu(const tPrikazovaRadka&) {
  std::cout << Napoveda();
  return std::cout.good() ? 0 : 1;
}

int VypisVerzi(const tPrikazovaRadka&) {
  std::cout << kProgram << ' ' << kVerzeSluzby << '\n';
  return std::cout.good() ? 0 : 1;
}

struct tPrepinac {
  std::string_view Jmeno;
  int (*Obsluha)(const tPrikazovaRadka&);  // nullptr: only modifies another switch
  bool BereArgumenty;                      // every later argument belongs to it
  std::string_view Popis;                  // the line of the usage text
};

// The switches. Order is precedence: of several switches given, the first listed here acts.
constexpr tPrepinac kPrepinace[] = {
    {"HELP", &VypisNapovedu, false, "/HELP, -h, --help, /?         tato nápověda"},
    // The spellings Linux and DOS users type by habit (a switch is "/" or "-" and its name).
    {"-HELP", &VypisNapovedu, false, ""},
    {"H", &VypisNapovedu, false, ""},
    {"?", &VypisNapovedu, false, ""},
    {"VERSION", &VypisVerzi, false, "/VERSION, --version           verze programu"},
    {"-VERSION", &VypisVerzi, false, ""},
    {"INSTALL", &Instaluj, false,
     "/INSTALL [/SILENT]            nainstaluje a povolí službu (jednotku systemd)"},
    {"UNINSTALL", &Odinstaluj, false, "/UNINSTALL [/SILENT]          zakáže a odstraní službu"},
    {"CHECK", &Zkontroluj, false,
     "/CHECK                        ověří nastavení, databázi a spojení s CreditCheck"},
    {"STATUS", &VypisStav, false,
     "/STATUS [/NAGIOS] [/WARN=h] [/CRIT=h]\n"
     "                                časy posledního stažení a kdy bude stažení na řadě;\n"
     "                                s /NAGIOS jeden řádek pro monitorování (OK/WARNING/\n"
     "                                CRITICAL/UNKNOWN, kód 0 až 3); seznam je pozdě o stáří\n"
     "                                posledního stažení minus jeho minimální prodlevu;\n"
     "                                WARNING nad /WARN (24 h), CRITICAL nad /CRIT (72 h)\n"
     "                                nebo když seznam dosud nebyl stažen"},
    // Before RUN: given both, the run that changes nothing acts.
    {"DRYRUN", &SpustZkusebniBeh, false,
     "/DRYRUN [/FORCE]              zkušební běh: stáhne a naimportuje všechny seznamy,\n"
     "                                vypíše, co by import změnil, a vše vrátí zpět (kód 0:\n"
     "                                všechny seznamy by prošly, 1: některý ne)"},
    {"RUN", &SpustJedenBeh, false,
     "/RUN [/FORCE]                 jeden běh importu hned, v popředí, s výpisem protokolu;\n"
     "                                s /FORCE jednou bez pojistky proti hromadnému mazání\n"
     "                                (seznam, který by zmenšil registr o víc než\n"
     "                                MaxShrinkPercent, se přesto naimportuje)"},
    {"SCRAMBLE", &Zamichej, true,
     "/SCRAMBLE PasswordNr          hodnota Password pro Config.ini; heslo ze std. vstupu"},
    {"SILENT", nullptr, false, ""},
    {"FORCE", nullptr, false, ""},
    {"NAGIOS", nullptr, false, ""},
};

// "/WARN=24" and "/CRIT=72": a number of hours, at least 0. False when aArgument is neither;
// throws tChyba for a value that is not a number.
bool CtiHranici(std::string_view aArgument, tPrikazovaRadka& aRadka) {
  for (const auto& [jmeno, cil] : {std::pair{std::string_view("WARN="), &aRadka.VarovaniHodin},
                                   std::pair{std::string_view("CRIT="), &aRadka.KritickeHodin}}) {
    if (aArgument.size() <= jmeno.size() ||
        !JePrepinac(aArgument.substr(0, jmeno.size() + 1), jmeno)) {
      continue;
    }
    const std::string hodnota(aArgument.substr(jmeno.size() + 1));
    char* konec = nullptr;
    const double h = std::strtod(hodnota.c_str(), &konec);
    if (konec == hodnota.c_str() || *konec != '\0' || !(h >= 0) || h > 1e6) {
      throw tChyba(Format("Neplatný počet hodin: %s", {std::string(aArgument)}));
    }
    *cil = h;
    return true;
  }
  return false;
}

// Ignored so that a peer closing a connection mid-write gives an error, not a dead process.
void IgnorujSigpipe() {
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    throw tChyba(Format("Signál SIGPIPE nelze ignorovat: %s", {std::strerror(errno)}));
  }
}

tPozadavekSluzby PozadavekSignalu(int aSignal) {
  switch (aSignal) {
    case SIGUSR1:
      return tPozadavekSluzby::Pause;
    case SIGUSR2:
      return tPozadavekSluzby::Continue;
    case SIGHUP:
      return tPozadavekSluzby::Interrogate;
    default:  // SIGTERM (also the system's shutdown), SIGINT
      return tPozadavekSluzby::Stop;
  }
}

}  // namespace

bool JePrepinac(std::string_view aArgument, std::string_view aJmeno) {
  if (aArgument.empty() || (aArgument[0] != '/' && aArgument[0] != '-')) return false;
  return StejneBezVelikostiAscii(aArgument.substr(1), aJmeno);
}

std::string Napoveda() {
  std::string t = Format("Použití: %s [přepínač]\n", {kProgram});
  t += "Bez přepínače běží program jako služba VendrelCreditCheckImpService\n";
  t += "(pod systemd, nebo v popředí do SIGTERM či Ctrl+C).\n\n";
  for (const auto& p : kPrepinace) {
    if (!p.Popis.empty()) t += "  " + std::string(p.Popis) + "\n";
  }
  t += "\nPřepínače lze psát s \"/\" i \"-\" a v libovolné velikosti písmen.\n";
  t += "Řízení běžící služby signály: SIGTERM a SIGINT ji ukončí, SIGUSR1 pozastaví,\n";
  t += "SIGUSR2 obnoví, SIGHUP znovu otevře soubor protokolu (po rotaci)\n";
  t += "a zopakuje hlášení stavu.\n";
  t += "\nNávratové kódy: 0 v pořádku, 1 chyba (u /STATUS i zpožděný seznam), 2 chybné\n";
  t += "přepínače, 78 služba: Config.ini nelze použít; /STATUS /NAGIOS: 0 OK, 1 WARNING,\n";
  t += "2 CRITICAL, 3 UNKNOWN. /RUN: 0 jen když všechny seznamy na řadě uspěly (seznam,\n";
  t += "který na řadě nebyl, se počítá jako úspěch), 1 když seznam nebo běh selhal.\n";
  t += "\nStav v systemctl status: mezi běhy \"Poslední běh 12.12. 23:00: 3/4 seznamy\n";
  t += "v pořádku (SK aktivní: chyba); další 13.12. 23:00\", během běhu \"Import: CZ aktivní,\n";
  t += "zápis do dočasné tabulky 12000/48000\" (nejvýše jednou za sekundu).\n";
  t += "Žurnál (journalctl -u VendrelCreditCheckImpService): po každém seznamu\n";
  t += "  <6> CZ aktivní subjekty: import dokončen, zapsáno 48000 položek, chyb 2\n";
  t += "  <3> SK zaniklé subjekty: import selhal: <zpráva>\n";
  t += "  <3> Běh importu selhal: <zpráva>   (běh jako celek)\n";
  t += "  <5> Služba pozastavena / Služba obnovena; <4> varování ke Config.ini.\n";
  t += "Metriky: Config.ini [Monitor] MetricsFile=/var/lib/prometheus/node-exporter/\n";
  t += "vendrel_creditcheck.prom; soubor se zapíše při startu a po každém běhu, např.\n";
  t += "  vendrel_creditcheck_last_success_timestamp_seconds{country=\"CZ\",list=\"active\"} "
       "1734040812\n";
  t += "  vendrel_creditcheck_unit_result{country=\"SK\",list=\"defunct\",result=\"failed\"} 1\n";
  t += "  vendrel_creditcheck_last_run_failed_units 1\n";
  t += "Podrobnosti: docs/monitoring.md.\n";
  t += "\n/SCRAMBLE čte heslo ze standardního vstupu, na terminálu bez zobrazení; heslo musí\n";
  t += "být v UTF-8. Heslo jako argument (/SCRAMBLE PasswordNr heslo) vidí v seznamu procesů\n";
  t += "každý místní uživatel: nepoužívejte je.\n";
  t += "/STATUS a /CHECK lze spouštět i za běhu služby: čtou databázi jen mezi importy (během\n";
  t += "importu chvíli čekají). /RUN počká, než běžící import skončí. /INSTALL a /UNINSTALL\n";
  t += "mění jednotku systemd, ne běžící službu.\n";
  return t;
}

namespace {

// The terminal settings to give back when a signal ends the process while echo is off. Written
// before the handlers are set, read only by them.
struct termios gPuvodniTerminal;
volatile sig_atomic_t gTerminalZmenen = 0;

void ObnovTerminalASkonci(int aSignal) {
  if (gTerminalZmenen) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gPuvodniTerminal);
  ::signal(aSignal, SIG_DFL);
  ::raise(aSignal);
}

// Echo off on the terminal of standard input for its lifetime; the settings come back on every
// way out, also when Ctrl+C, a hang-up or SIGTERM ends the process while it waits.
class tBezOzveny {
 public:
  tBezOzveny() {
    if (::tcgetattr(STDIN_FILENO, &gPuvodniTerminal) != 0) return;
    for (const int s : kSignaly) ::signal(s, &ObnovTerminalASkonci);
    struct termios bez = gPuvodniTerminal;
    bez.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    gTerminalZmenen = 1;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &bez) != 0) gTerminalZmenen = 0;
  }
  ~tBezOzveny() {
    if (gTerminalZmenen) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gPuvodniTerminal);
    gTerminalZmenen = 0;
    for (const int s : kSignaly) ::signal(s, SIG_DFL);
  }
  tBezOzveny(const tBezOzveny&) = delete;
  tBezOzveny& operator=(const tBezOzveny&) = delete;

 private:
  static constexpr int kSignaly[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
};

// The password from standard input: one line, CR LF or LF; typed at a terminal without echo.
// Empty when nothing was given.
std::string CtiHeslo() {
  std::string heslo;
  if (::isatty(STDIN_FILENO)) {
    std::cerr << "Heslo (nezobrazuje se): " << std::flush;
    {
      tBezOzveny bezOzveny;
      std::getline(std::cin, heslo);
    }
    std::cerr << '\n';
  } else {
    std::getline(std::cin, heslo);
  }
  if (!heslo.empty() && heslo.back() == '\r') heslo.pop_back();
  return heslo;
}

}  // namespace

int VypisZamichaneHeslo(const std::vector<std::string>& aArgumenty) {
  if (aArgumenty.empty() || aArgumenty.size() > 2) {
    std::cerr << Format("Použití: %s /SCRAMBLE PasswordNr\n", {kProgram})
              << "Heslo se čte ze standardního vstupu (na terminálu bez zobrazení).\n";
    return 1;
  }
  const auto seed = CtiCeleCislo(aArgumenty[0]);
  if (!seed) {
    std::cerr << Format("Hodnota PasswordNr \"%s\" není 32bitové celé číslo.", {aArgumenty[0]})
              << '\n';
    return 1;
  }
  std::string heslo;
  if (aArgumenty.size() == 2) {
    // Still accepted for scripts, but every local user sees it in the process list.
    heslo = aArgumenty[1];
  } else {
    heslo = CtiHeslo();
    if (heslo.empty()) {
      std::cerr << "Heslo je prázdné, nic se nezamíchá. (Prázdné heslo znamená prázdnou hodnotu "
                   "Password v Config.ini.)\n";
      return 1;
    }
  }
  // The service decodes the unscrambled bytes as UTF-8: other bytes would never give this
  // password back.
  if (!JePlatneUtf8(heslo)) {
    std::cerr
        << "Heslo není platné UTF-8 (terminál nebo soubor v jiném kódování, např. "
           "ISO-8859-2 nebo Windows-1250); služba by z něj dekódovala jiné heslo. Zadejte je v "
           "UTF-8.\n";
    return 1;
  }
  std::cout << EncodePassword(*seed, heslo) << '\n';
  return std::cout.good() ? 0 : 1;
}

int BehSluzby() {
  // Before READY=1: with a configuration that cannot work the unit must show as failed, not as
  // an idle "running" service.
  tHlaseniSystemd hlaseni;
  const std::string konfigurace = VychoziKonfiguracniSoubor();
  const tKontrolaKonfigurace kontrola = ZkontrolujKonfiguraci(konfigurace);
  if (kontrola.Nepouzitelna) {
    ZapisDoZurnalu(tPriorita::Chyba,
                   Format("Konfiguraci %0:s nelze použít, služba se nespustí: %1:s",
                          {konfigurace, *kontrola.Nepouzitelna}));
    hlaseni.HlasText("Chybná konfigurace: " + *kontrola.Nepouzitelna);
    return kStavChybnaKonfigurace;
  }
  for (const tNalezKonfigurace& n : kontrola.Varovani) {
    ZapisDoZurnalu(tPriorita::Varovani, n.Co + ": " + n.Duvod);
  }
  // Before any thread exists, so that every thread inherits the blocked signals.
  tPrijemSignalu signaly({SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP});
  // The worker's status texts go to systemd through the host's notifier.
  TVendrelCreditCheckImpService modul([&hlaseni] {
    auto pracovnik = std::make_unique<tOdberatCreditCheckThread>();
    pracovnik->NastavHlaseniStavu(
        [&hlaseni](const std::string& aText) { hlaseni.HlasCinnost(aText); });
    return pracovnik;
  });
  // A stop ends the process within seconds in every phase: the run stops its download and
  // cancels its database call, but an attach cannot be cancelled (up to its connect timeout).
  modul.NastavLimitUkonceni(kLimitUkonceniPracovnika, [] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
  tRidiciVlakno rizeni(modul, hlaseni, [&signaly] { signaly.Probud(); });
  rizeni.Start();
  int stav = 0;
  try {
    while (const auto signal = signaly.Cekej()) {
      // After a rotation the old file stays open until it is reopened by name.
      if (*signal == SIGHUP) GlobalniProtokol().Znovuotevri();
      rizeni.Vloz(PozadavekSignalu(*signal));
    }
  } catch (const std::exception& e) {
    // Without signals the service cannot be controlled: stop it in order rather than hang.
    ZapisDoZurnalu(tPriorita::Chyba, Format("Služba selhala na %s: %s", {"execute", e.what()}));
    rizeni.Vloz(tPozadavekSluzby::Stop);
    stav = 1;
  }
  rizeni.WaitFor();
  hlaseni.Hlas(tStavSluzby::Stopped);
  return rizeni.Spusteno() ? stav : 1;
}

int SpustHostitele(int argc, char* argv[]) {
  try {
    IgnorujSigpipe();
    tPrikazovaRadka radka;
    const tPrepinac* akce = nullptr;
    for (int i = 1; i < argc; ++i) {
      try {
        if (CtiHranici(argv[i], radka)) continue;
      } catch (const tChyba& e) {
        std::cerr << e.what() << "\n\n" << Napoveda();
        return 2;
      }
      const tPrepinac* p = nullptr;
      for (const auto& kandidat : kPrepinace) {
        if (JePrepinac(argv[i], kandidat.Jmeno)) p = &kandidat;
      }
      if (!p) {
        std::cerr << Format("Neznámý přepínač nebo argument: %s", {argv[i]}) << "\n\n"
                  << Napoveda();
        return 2;
      }
      if (p->Jmeno == "SILENT") radka.Silent = true;
      if (p->Jmeno == "FORCE") radka.Vynutit = true;
      if (p->Jmeno == "NAGIOS") radka.Nagios = true;
      if (p->Obsluha && (!akce || p < akce)) akce = p;
      if (p->BereArgumenty) {
        if (akce == p) radka.Argumenty.assign(argv + i + 1, argv + argc);
        break;
      }
    }
    return akce ? akce->Obsluha(radka) : BehSluzby();
  } catch (const std::exception& e) {
    ZapisDoZurnalu(tPriorita::Chyba, e.what());
    return 1;
  }
}

}  // namespace vendrel
