// The system's common error type: a thrown object that carries a message text (UTF-8).
// Handlers write that text to the protocol. Every module throws this type or a subclass
// of it; no routine returns an error code.
#pragma once

#include <stdexcept>
#include <string>

namespace vendrel {

class tChyba : public std::runtime_error {
 public:
  explicit tChyba(const std::string& aZprava) : std::runtime_error(aZprava) {}
};

// The abort error thrown when termination is requested in the middle of a run.
inline constexpr const char* kZpravaPrerusenoOperace = "Operace se nezdařila";

// The abort error: a stop was requested (service stop, SIGTERM) while work was in progress.
// A separate type so that the run can tell a stop from a failure of the work itself.
class tPreruseni : public tChyba {
 public:
  tPreruseni() : tChyba(kZpravaPrerusenoOperace) {}
};

// Throws tPreruseni; the one place that raises the abort error.
[[noreturn]] inline void Preruseni() {
  throw tPreruseni();
}

}  // namespace vendrel
