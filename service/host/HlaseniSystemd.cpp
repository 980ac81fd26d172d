/*
 * Turns service status changes into sd_notify messages. Hlas and HlasCinnost share fZamek, the
 * current status and the worker's last text. The worker's text is sent at once only while the
 * status is Running, and is otherwise re-sent right after the next Running report.
 */
#include "service/HlaseniSystemd.h"

#include <systemd/sd-daemon.h>

#include <cstring>
#include <exception>

#include "common/Format.h"
#include "monitor/ZaznamZurnalu.h"

namespace vendrel {

std::string TextHlaseni(tStavSluzby aStav) {
  switch (aStav) {
    case tStavSluzby::Stopped:
      return "STATUS=Služba je zastavena";
    case tStavSluzby::StartPending:
      return "STATUS=Služba se spouští";
    case tStavSluzby::StopPending:
      return "STOPPING=1\nSTATUS=Služba se ukončuje";
    case tStavSluzby::Running:
      // Repeated after every continue; systemd takes a second READY=1 as a no-op.
      return "READY=1\nSTATUS=Služba běží";
    case tStavSluzby::ContinuePending:
      return "STATUS=Služba se obnovuje";
    case tStavSluzby::PausePending:
      return "STATUS=Služba se pozastavuje";
    case tStavSluzby::Paused:
      return "STATUS=Služba je pozastavena";
  }
  // A value outside the enum gives an empty text.
  return {};
}

void tHlaseniSystemd::Hlas(tStavSluzby aStav) noexcept {
  try {
    std::lock_guard lock(fZamek);
    fStav = aStav;
    Posli(TextHlaseni(aStav));
    // Sent after the generic running text, so the worker's text replaces it.
    if (aStav == tStavSluzby::Running && !fCinnost.empty()) Posli("STATUS=" + fCinnost);
  } catch (const std::exception& e) {
    ZapisDoZurnalu(tPriorita::Chyba, e.what());
  }
}

void tHlaseniSystemd::HlasText(const std::string& aText) noexcept {
  try {
    Posli("STATUS=" + aText);
  } catch (const std::exception& e) {
    ZapisDoZurnalu(tPriorita::Chyba, e.what());
  }
}

void tHlaseniSystemd::HlasCinnost(const std::string& aText) noexcept {
  try {
    std::lock_guard lock(fZamek);
    fCinnost = aText;
    // While the service is not running the text is only stored.
    if (fStav == tStavSluzby::Running) Posli("STATUS=" + aText);
  } catch (const std::exception& e) {
    ZapisDoZurnalu(tPriorita::Chyba, e.what());
  }
}

void tHlaseniSystemd::Posli(const std::string& aZprava) noexcept {
  try {
    // sd_notify returns zero when NOTIFY_SOCKET is unset, so outside systemd nothing is logged. A
    // negative result is a negated errno value.
    const int r = sd_notify(0, aZprava.c_str());
    if (r < 0) {
      ZapisDoZurnalu(tPriorita::Chyba,
                     Format("Stav služby nelze ohlásit systemd: %s", {std::strerror(-r)}));
    }
  } catch (const std::exception& e) {
    ZapisDoZurnalu(tPriorita::Chyba, e.what());
  }
}

}  // namespace vendrel
