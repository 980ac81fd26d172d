#include "log/Zurnal.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vendrel {

void ZapisChybuDoZurnalu(std::string_view aText) noexcept {
  try {
    std::string zprava = "<3>";
    for (const char c : aText) {
      if (c == '\r') continue;
      zprava += c;
      if (c == '\n') zprava += "<3>";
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

}  // namespace vendrel
