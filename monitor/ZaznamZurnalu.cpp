/*
 * Formats and writes system-journal records, with every line prefixed by the priority's "<N>" and
 * carriage returns removed. Example: Chyba with "a\r\nb" gives "<3>a\n<3>b\n". ZapisDoZurnalu
 * writes the record to standard error, repeating after partial writes and EINTR, and gives up
 * quietly on any other failure.
 */
#include "monitor/ZaznamZurnalu.h"

#include <unistd.h>

#include <cerrno>

namespace vendrel {

std::string TextZaznamu(tPriorita aPriorita, std::string_view aText) {
  const std::string predpona = "<" + std::to_string(static_cast<int>(aPriorita)) + ">";
  std::string zprava = predpona;
  for (const char c : aText) {
    if (c == '\r') continue;
    zprava += c;
    if (c == '\n') zprava += predpona;
  }
  zprava += '\n';
  return zprava;
}

void ZapisDoZurnalu(tPriorita aPriorita, std::string_view aText) noexcept {
  try {
    const std::string zprava = TextZaznamu(aPriorita, aText);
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
