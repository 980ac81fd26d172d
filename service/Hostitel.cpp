/*
 * Handles the command line and the foreground service. A /SCRAMBLE switch anywhere in the
 * arguments prints a scrambled password. Otherwise SIGTERM and SIGINT are blocked, the worker
 * thread is started, and the main thread waits for one of those signals before stopping and
 * joining the worker. Exceptions that reach SpustHostitele are written to the journal, and the
 * exit status becomes 1.
 */
#include "service/Hostitel.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <iostream>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/IniSoubor.h"
#include "common/Kodovani.h"
#include "db/IbReadConnectionConfig.h"
#include "service/OdberatCreditCheckThread.h"
#include "service/Zurnal.h"

namespace vendrel {

bool JePrepinac(std::string_view aArgument, std::string_view aJmeno) {
  if (aArgument.empty() || (aArgument[0] != '/' && aArgument[0] != '-')) return false;
  // Only the leading sign is dropped, so both "-scramble" and "/SCRAMBLE" match "SCRAMBLE".
  return StejneBezVelikostiAscii(aArgument.substr(1), aJmeno);
}

int VypisZamichaneHeslo(const std::vector<std::string>& aArgumenty) {
  if (aArgumenty.empty() || aArgumenty.size() > 2) {
    std::cerr << "Použití: vendrel-creditcheck-import /SCRAMBLE PasswordNr [heslo]\n"
                 "Bez hesla se heslo čte ze standardního vstupu.\n";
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
    // Removes the CR left over from input with CRLF line endings, so it does not become part of
    // the password.
    if (!heslo.empty() && heslo.back() == '\r') heslo.pop_back();
  }
  std::cout << EncodePassword(*seed, heslo) << '\n';
  // A failed write to standard output gives exit status 1.
  return std::cout.good() ? 0 : 1;
}

int BehVPopredi() {
  sigset_t signaly;
  sigemptyset(&signaly);
  sigaddset(&signaly, SIGTERM);
  sigaddset(&signaly, SIGINT);
  // Blocked before any thread exists, so every thread inherits the mask and only sigwait
  // below receives them.
  if (const int e = pthread_sigmask(SIG_BLOCK, &signaly, nullptr); e != 0) {
    throw tChyba(Format("Signály nelze zablokovat: %s", {std::strerror(e)}));
  }
  tOdberatCreditCheckThread pracovnik;
  pracovnik.Start();
  int signal = 0;
  // If sigwait fails, the failure is only logged, and the worker is still stopped normally.
  if (const int e = sigwait(&signaly, &signal); e != 0) {
    ZapisChybuDoZurnalu(Format("Čekání na signál selhalo: %s", {std::strerror(e)}));
  }
  // Terminate only asks the worker to stop; WaitFor then joins it before returning.
  pracovnik.Terminate();
  pracovnik.WaitFor();
  return 0;
}

int SpustHostitele(int argc, char* argv[]) {
  try {
    // The first /SCRAMBLE in any position wins, and only the arguments after it are passed on.
    for (int i = 1; i < argc; ++i) {
      if (JePrepinac(argv[i], "SCRAMBLE")) {
        return VypisZamichaneHeslo(std::vector<std::string>(argv + i + 1, argv + argc));
      }
    }
    return BehVPopredi();
  } catch (const std::exception& e) {
    ZapisChybuDoZurnalu(e.what());
    return 1;
  }
}

}  // namespace vendrel
