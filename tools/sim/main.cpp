// creditcheck-sim: the substitute CreditCheck service for tests, the demo and benchmarks.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "common/Chyba.h"
#include "tools/sim/Moznosti.h"
#include "tools/sim/Simulator.h"

namespace {

using namespace vendrel;
using namespace vendrel::sim;

// Through a temporary file, so a script polling for the file never reads half a number.
void ZapisPort(const std::filesystem::path& aSoubor, int aPort) {
  std::filesystem::path docasny = aSoubor;
  docasny += ".tmp";
  {
    std::ofstream f(docasny, std::ios::trunc);
    f << aPort << '\n';
    f.close();
    if (!f) throw tChyba("cannot write " + docasny.string());
  }
  std::error_code chyba;
  std::filesystem::rename(docasny, aSoubor, chyba);
  if (chyba) throw tChyba("cannot write " + aSoubor.string() + ": " + chyba.message());
}

int Spust(tMoznosti& aMoznosti, const sigset_t& aSignaly) {
  const tCestyCertifikatu cesty = aMoznosti.AdresarCertifikatu.empty()
                                      ? tCestyCertifikatu{aMoznosti.Certifikat, aMoznosti.Klic}
                                      : PripravCertifikat(aMoznosti.AdresarCertifikatu);
  tSimulator simulator(cesty, std::move(aMoznosti.Nastaveni), aMoznosti.Podrobne);
  // Ready means ready to answer at full speed: the lists are built before the port shows.
  simulator.Stav().Priprav();
  const int port = simulator.Navaz(aMoznosti.Port);
  if (!aMoznosti.SouborPortu.empty()) ZapisPort(aMoznosti.SouborPortu, port);
  std::printf("creditcheck-sim listening on https://127.0.0.1:%d\n", port);
  std::fflush(stdout);

  std::atomic<bool> skoncil{false};
  std::thread server([&] {
    simulator.Bez();
    skoncil = true;
  });
  // The signal only asks for the stop; the loop also notices a server that ended by itself.
  bool signal = false;
  const timespec cekani{0, 200'000'000};
  while (!skoncil && !signal) {
    const int s = sigtimedwait(&aSignaly, nullptr, &cekani);
    signal = s == SIGTERM || s == SIGINT;
  }
  simulator.Zastav();
  server.join();
  if (!signal) {
    std::fprintf(stderr, "creditcheck-sim: the server stopped unexpectedly\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tMoznosti moznosti;
  try {
    moznosti = ParsujMoznosti(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "creditcheck-sim: %s\nTry 'creditcheck-sim --help'.\n", e.what());
    return 2;
  }
  if (moznosti.Napoveda) {
    std::fputs(Napoveda().c_str(), stdout);
    return 0;
  }
  // Blocked before any thread starts, so only the sigtimedwait below receives them.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t signaly;
  sigemptyset(&signaly);
  sigaddset(&signaly, SIGTERM);
  sigaddset(&signaly, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signaly, nullptr);
  try {
    return Spust(moznosti, signaly);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "creditcheck-sim: %s\n", e.what());
    return 1;
  }
}
