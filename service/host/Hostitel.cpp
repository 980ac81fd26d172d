#include "service/Hostitel.h"

#include <signal.h>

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
#include "db/IbReadConnectionConfig.h"
#include "log/Protokol.h"
#include "log/Zurnal.h"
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

int SpustJedenBeh(const tPrikazovaRadka&) {
  return JednorazovyBeh(VychoziKonfiguracniSoubor(), std::cout, std::cerr);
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
    {"RUN", &SpustJedenBeh, false,
     "/RUN                          jeden běh importu hned, v popředí, s výpisem protokolu"},
    {"SCRAMBLE", &Zamichej, true, "/SCRAMBLE PasswordNr [heslo]  hodnota Password pro Config.ini"},
    {"SILENT", nullptr, false, ""},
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
  t += "2 CRITICAL, 3 UNKNOWN. Podrobnosti: docs/monitoring.md.\n";
  return t;
}

int VypisZamichaneHeslo(const std::vector<std::string>& aArgumenty) {
  if (aArgumenty.empty() || aArgumenty.size() > 2) {
    std::cerr << Format("Použití: %s /SCRAMBLE PasswordNr [heslo]\n", {kProgram})
              << "Bez hesla se heslo čte ze standardního vstupu.\n";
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
    heslo = aArgumenty[1];
  } else {
    // Keeps the password out of the process list and the shell history.
    std::getline(std::cin, heslo);
    if (!heslo.empty() && heslo.back() == '\r') heslo.pop_back();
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
  TVendrelCreditCheckImpService modul;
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
    ZapisChybuDoZurnalu(Format("Služba selhala na %s: %s", {"execute", e.what()}));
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
      if (p->Jmeno == "NAGIOS") radka.Nagios = true;
      if (p->Obsluha && (!akce || p < akce)) akce = p;
      if (p->BereArgumenty) {
        if (akce == p) radka.Argumenty.assign(argv + i + 1, argv + argc);
        break;
      }
    }
    return akce ? akce->Obsluha(radka) : BehSluzby();
  } catch (const std::exception& e) {
    ZapisChybuDoZurnalu(e.what());
    return 1;
  }
}

}  // namespace vendrel
