// Lines for the system journal: standard error with the sd-daemon priority prefix "<N>", which
// systemd stores as the line's priority. Thread-safe: one write(2) per record, so records of
// different threads do not interleave.
#pragma once

#include <string>
#include <string_view>

namespace vendrel {

// syslog priorities as journalctl -p names them.
enum class tPriorita {
  Chyba = 3,       // err
  Varovani = 4,    // warning
  Upozorneni = 5,  // notice
  Informace = 6,   // info
};

// The bytes of one record: every line of aText with the prefix, CR dropped, ended by LF.
std::string TextZaznamu(tPriorita aPriorita, std::string_view aText);

// Writes aText to standard error as TextZaznamu gives it. Never throws.
void ZapisDoZurnalu(tPriorita aPriorita, std::string_view aText) noexcept;

}  // namespace vendrel
