// Builders of payload fixtures for the tests: zlib, gzip, raw deflate and preset-dictionary
// streams made with zlib itself, and the XML wrapper the service receives.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "creditcheck/Base64.h"

namespace vendrel::test {

// Deflates aText; aOkno is zlib's windowBits (15 zlib, 31 gzip, -15 raw deflate). A non-empty
// aSlovnik is set as preset dictionary (zlib format only).
inline std::string Deflate(std::string_view aText, int aOkno = 15, int aUroven = 6,
                           std::string_view aSlovnik = {}) {
  z_stream s{};
  if (deflateInit2(&s, aUroven, Z_DEFLATED, aOkno, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  if (!aSlovnik.empty() && deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(aSlovnik.data()),
                                                static_cast<uInt>(aSlovnik.size())) != Z_OK) {
    deflateEnd(&s);
    throw std::runtime_error("deflateSetDictionary");
  }
  std::string out(deflateBound(&s, aText.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aText.data()));
  s.avail_in = static_cast<uInt>(aText.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int kod = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  if (kod != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// The wrapper as the service receives it: root CREDITCHECK, the Base64 in DATA.
inline std::string Obal(std::string_view aBase64) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CREDITCHECK><DATA>" +
         std::string(aBase64) + "</DATA></CREDITCHECK>";
}

inline std::string Payload(std::string_view aText) {
  return Obal(KodujBase64(Deflate(aText), 76));
}

}  // namespace vendrel::test
