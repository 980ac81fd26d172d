// creditcheck-sim running in the test process on a thread of its own, for the fault tests that
// start the service executable: HTTPS on 127.0.0.1, its certificate in a directory of the test,
// and the [CreditCheck] section of a Config.ini that points a service at it.
// Thread-safety: Ovladej and Pocitadlo may be called from any thread while it runs.
// Ownership: the object owns the simulator and its thread; the destructor stops both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tools/sim/Certifikat.h"
#include "tools/sim/Nastaveni.h"
#include "tools/sim/Polozky.h"
#include "tools/sim/Simulator.h"

namespace vendrel {

class tBeziciSimulator {
 public:
  // The certificate is generated in aAdresar (kept when it is already there).
  tBeziciSimulator(const std::filesystem::path& aAdresar, sim::tNastaveni aNastaveni)
      : fCertifikat(sim::PripravCertifikat(aAdresar)),
        fSimulator(std::make_unique<sim::tSimulator>(fCertifikat, std::move(aNastaveni), false)),
        fPort(fSimulator->Navaz(0)),
        fVlakno([this] { fSimulator->Bez(); }) {}

  ~tBeziciSimulator() {
    fSimulator->Zastav();
    fVlakno.join();
  }
  tBeziciSimulator(const tBeziciSimulator&) = delete;
  tBeziciSimulator& operator=(const tBeziciSimulator&) = delete;

  int Port() const { return fPort; }

  // "[CreditCheck]" with both endpoints, the certificate as CaFile and aDalsi (further
  // "Key=value\r\n" lines, e.g. TimeoutMs), lines ended by CR LF.
  std::string Konfigurace(const std::string& aDalsi = "") const {
    return Konfigurace("https://127.0.0.1:" + std::to_string(fPort), aDalsi);
  }
  // The same with the endpoints under another base address (e.g. a port nobody listens on).
  std::string Konfigurace(const std::string& aZaklad, const std::string& aDalsi) const {
    return "[CreditCheck]\r\nUrlCZ=" + aZaklad +
           "/cz/CreditCheckAktualizace.asmx\r\nUrlSK=" + aZaklad +
           "/sk/CreditCheckAktualizace.asmx\r\nCaFile=" + fCertifikat.Certifikat.string() + "\r\n" +
           aDalsi;
  }

  // As POST /control: all keys apply together.
  void Ovladej(const sim::tKlice& aKlice) { fSimulator->Stav().Ovladej(aKlice); }

  // A counter of GET /stats, e.g. "cz.active.requests"; 0 when it is not listed.
  std::uint64_t Pocitadlo(const std::string& aKlic) const {
    const std::string text = fSimulator->Stav().Statistika();
    const std::string hledany = aKlic + "=";
    std::size_t i = text.rfind(hledany, 0) == 0 ? 0 : text.find("\n" + hledany);
    if (i == std::string::npos) return 0;
    if (i != 0) ++i;
    return std::stoull(text.substr(i + hledany.size()));
  }

  // The item text a list is served with now.
  std::string Text(sim::tZeme aZeme, sim::tDruh aDruh) const {
    const sim::tNastaveni n = fSimulator->Stav().Nastaveni();
    return sim::GenerujText(aZeme, aDruh, n.Seed, n.Seznam(aZeme, aDruh));
  }

 private:
  sim::tCestyCertifikatu fCertifikat;
  std::unique_ptr<sim::tSimulator> fSimulator;
  int fPort;
  std::thread fVlakno;
};

}  // namespace vendrel
