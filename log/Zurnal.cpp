#include "log/Zurnal.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vendrel {
namespace {

void Zapis(std::string_view aPriorita, std::string_view aText) noexcept {
  try {
    std::string zprava(aPriorita);
    for (const char c : aText) {
      if (c == '\r') continue;
      zprava += c;
      if (c == '\n') zprava += aPriorita;
    }
    zprava += '\n';
    const char* p = zprava.data();
    std::size_t zbyva = zprava.size();
    while (zbyva > 0) {
      const ssize_t n = ::write(STDERR_FILENO, p, zbyva);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere else to report to
      p += n;
      zbyva -= static_cast<std::size_t>(n);
    }
  } catch (...) {
    // Out of memory while reporting: nothing sensible is left to do.
  }
}

}  // namespace

void ZapisChybuDoZurnalu(std::string_view aText) noexcept {
  Zapis("<3>", aText);
}

void ZapisVarovaniDoZurnalu(std::string_view aText) noexcept {
  Zapis("<4>", aText);
}

}  // namespace vendrel
