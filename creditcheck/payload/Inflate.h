// Inflation of a zlib stream (RFC 1950: two-byte header, deflate data, Adler-32 check value)
// into a memory stream, all or nothing: the destination receives bytes only after the whole
// stream has inflated and checked out. Thread-safe: no shared state; each object is used by
// one thread.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "common/MapovanaPamet.h"
#include "common/PametovyProud.h"

namespace vendrel {

// Owns one zlib inflate state set up for a zlib header and check value (window bits 15).
// Not copyable; inflateEnd runs in the destructor.
class tZlibInflate {
 public:
  tZlibInflate();  // throws tChyba when zlib cannot set up the state
  ~tZlibInflate();
  tZlibInflate(const tZlibInflate&) = delete;
  tZlibInflate& operator=(const tZlibInflate&) = delete;

  z_stream& Stream() { return fStrm; }

 private:
  z_stream fStrm{};
};

// Inflates a zlib stream that arrives in parts and keeps the result until Dokonci writes it
// out. The result is held in one growing mapped block (tMapovanaPamet): its address space is
// at most twice the result (4 MiB at least), only what is written becomes resident, and it never
// grows much past aLimitB.
// After Pridej or Dokonci has thrown, the object must not be used again.
class tZlibRozbalovac {
 public:
  explicit tZlibRozbalovac(std::uint64_t aLimitB);

  // Inflates the next compressed bytes; bytes after the end of the stream are ignored. Throws
  // tChyba when the header or the data are invalid or the check value is wrong ("data error"),
  // when memory runs out ("insufficient memory"), when the header asks for a preset dictionary
  // or when the result would exceed the limit.
  void Pridej(std::string_view aKomprimovana);

  // Writes the result into aCil at its position and leaves the position after it (an empty aCil
  // takes over the result's block; the object is spent then). No bytes
  // given at all make an empty result; bytes that end before the stream does throw tChyba
  // ("unexpected end of compressed data") and write nothing.
  void Dokonci(tPametovyProud& aCil);

 private:
  tZlibInflate fInflate;
  tMapovanaPamet fVysledek;  // the result so far: fCelkemB bytes
  std::uint64_t fLimitB;
  std::uint64_t fCelkemB = 0;
  bool fNeco = false;   // some compressed bytes have come
  bool fKonec = false;  // the stream's end has been reached
};

// Inflates the whole zlib stream in aZlib into aCil: tZlibRozbalovac's Pridej and Dokonci in one.
void RozbalZlib(std::string_view aZlib, std::uint64_t aLimitB, tPametovyProud& aCil);

}  // namespace vendrel
