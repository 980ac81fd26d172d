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

}  // namespace vendrel
