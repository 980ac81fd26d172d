// Inflation of a zlib stream (RFC 1950: two-byte header, deflate data, Adler-32 check value)
// into a memory stream, all or nothing: the destination receives bytes only after the whole
// stream has inflated and checked out. Thread-safe: no shared state; each call and each
// tZlibInflate object is used by one thread.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string_view>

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

  z_stream& Stream() { return strm_; }

 private:
  z_stream strm_{};
};

// Inflates the zlib stream in aZlib and writes the result into aCil at its position, leaving
// the position after the last byte. Bytes after the end of the stream are ignored; no bytes at
// all give an empty result. Throws tChyba, with nothing written to aCil, when the header or the
// data are invalid or the check value is wrong ("data error"), when memory runs out
// ("insufficient memory"), when the header asks for a preset dictionary, when the bytes end
// before the stream does, or when the result would exceed aLimitB bytes. Memory held at once
// stays below the result's size plus 1 MiB (and aLimitB plus 1 MiB for a stream that exceeds
// the limit).
void RozbalZlib(std::string_view aZlib, std::uint64_t aLimitB, tPametovyProud& aCil);

}  // namespace vendrel
