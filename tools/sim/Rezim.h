// The behaviours the substitute CreditCheck service can be told to show for one country and
// operation, from a correct answer to the ways a real service or its network fails.
// Thread-safe: a plain value; the functions are pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel::sim {

enum class tTypRezimu {
  Ok,            // the payload
  HttpStatus,    // status CODE with an HTML page, Content-Type "text/html; charset=utf-8"
  Html500,       // status 500, Content-Type exactly "text/html" (param "charset" adds one)
  Fault,         // status 500 with a SOAP fault whose faultstring is the parameter
  Slow,          // headers and half the body, a stall of the given seconds, then the rest
  Cut,           // full Content-Length announced, half the body sent, connection closed
  EmptyBody,     // status 200, text/xml, no body
  Redirect,      // a chain of N 307 redirects before the answer
  RedirectLoop,  // 307 redirects without end
  Corrupt,       // DATA holds Base64 of bytes that are not a zlib stream
  Truncated,     // DATA holds the first half of the zlib stream
  Bomb,          // DATA holds a zlib stream that inflates to the given size of zero bytes
};

struct tRezim {
  tTypRezimu Typ = tTypRezimu::Ok;
  std::string Parametr;                   // as given; empty when the mode's default applies
  int Status = 0;                         // HttpStatus
  bool SCharsetem = false;                // Html500
  std::string Text;                       // Fault
  std::chrono::milliseconds Prodleva{0};  // Slow
  int Presmerovani = 0;                   // Redirect
  std::uint64_t Velikost = 0;             // Bomb, in bytes
};

// aJmeno is a mode name ("ok", "http-status", "html-500", "fault", "slow", "cut",
// "empty-body", "redirect", "redirect-loop", "corrupt", "truncated", "bomb"); aParametr its
// parameter, empty for the default. Throws tChyba naming the fault of a bad name or
// parameter.
tRezim ParsujRezim(std::string_view aJmeno, std::string_view aParametr);

// "name" or "name:parameter", as /stats shows it.
std::string PopisRezimu(const tRezim& aRezim);

// Reads a byte count with an optional binary suffix K, M or G ("4G", "512M", "1000").
// Throws tChyba on anything else.
std::uint64_t ParsujVelikost(std::string_view aText);

}  // namespace vendrel::sim
