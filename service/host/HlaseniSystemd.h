// Status reports to systemd through sd_notify (the notification socket named by NOTIFY_SOCKET):
// READY=1 when running, a Czech STATUS= text for every status, STOPPING=1 when stopping.
// The worker's own text (the last run and the next start, or the progress of a run) is shown
// while the service runs: sent at once then, kept otherwise and sent after the next report of
// running. Outside systemd (no NOTIFY_SOCKET) a report does nothing. A refused report is
// written to the journal. Thread-safe: every report is one datagram of its own, and reports
// are sent in the order the status changes.
#pragma once

#include <mutex>
#include <string>

#include "service/HlaseniStavu.h"

namespace vendrel {

// The notification text of a status, e.g. "READY=1\nSTATUS=Služba běží".
std::string TextHlaseni(tStavSluzby aStav);

class tHlaseniSystemd : public tHlaseniStavu {
 public:
  void Hlas(tStavSluzby aStav) noexcept override;
  // Sends "STATUS=" followed by aText, e.g. why the service does not start.
  void HlasText(const std::string& aText) noexcept;
  // The worker's text, from the worker's thread.
  void HlasCinnost(const std::string& aText) noexcept;

 private:
  static void Posli(const std::string& aZprava) noexcept;

  std::mutex fZamek;  // orders the datagrams of the control and the worker thread
  tStavSluzby fStav = tStavSluzby::StartPending;
  std::string fCinnost;  // the worker's last text, empty before the first
};

}  // namespace vendrel
