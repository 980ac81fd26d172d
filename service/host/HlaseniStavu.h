// The service's status as it is reported to the service manager, and the interface through
// which the control thread reports it. The manager is the one seam of the host: in the service
// it is systemd (tHlaseniSystemd); tests record the reports instead.
// Implementations must be callable from the control thread and the main thread.
#pragma once

#include <string_view>

namespace vendrel {

// Values as the manager numbers them.
enum class tStavSluzby {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

class tHlaseniStavu {
 public:
  virtual ~tHlaseniStavu() = default;
  // Reports aStav. Never throws: a report that the manager refuses is written to the journal.
  virtual void Hlas(tStavSluzby aStav) noexcept = 0;
};

}  // namespace vendrel
