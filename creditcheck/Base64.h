// Base64 with the standard alphabet "A-Z a-z 0-9 + /". Decoding is lenient as the CreditCheck
// payload needs it: every byte outside the alphabet ("=" included, wherever it stands) is
// skipped, the alphabet characters form one continuous sequence, and bits left over at the end
// are dropped, so decoding never fails. Encoding writes padded Base64 (tests and benchmarks
// build payloads with it). Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

// Decodes aText leniently and appends the bytes to aCil.
void DekodujBase64(std::string_view aText, std::string& aCil);
std::string DekodujBase64(std::string_view aText);

// Encodes aBajty; aZalomit > 0 inserts CR LF after every aZalomit output characters.
std::string KodujBase64(std::string_view aBajty, std::size_t aZalomit = 0);

}  // namespace vendrel
