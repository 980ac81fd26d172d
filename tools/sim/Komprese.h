// zlib streams (RFC 1950) for the payloads of the substitute CreditCheck service: ordinary
// compression of an item text, and a decompression bomb that inflates to a chosen number of
// zero bytes without ever holding them (about 1 KiB of stream per MiB inflated, the limit of
// deflate).
// Thread-safe: pure functions; each call owns its own z_stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel::sim {

// A complete zlib stream of aData at zlib's fastest level. Throws tChyba on a zlib failure.
std::string Zkomprimuj(std::string_view aData);

// A complete, valid zlib stream (header, deflate blocks, Adler-32) of aVelikost zero bytes.
// Throws tChyba on a zlib failure.
std::string GenerujBombu(std::uint64_t aVelikost);

}  // namespace vendrel::sim
