// Base64 with the standard alphabet "A-Z a-z 0-9 + /". Decoding is lenient as the CreditCheck
// payload needs it: every byte outside the alphabet ("=" included, wherever it stands) is
// skipped, the alphabet characters form one continuous sequence, and bits left over at the end
// are dropped, so decoding never fails. Encoding writes padded Base64 (tests and benchmarks
// build payloads with it). Thread-safe: pure functions; a tBase64Dekoder belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

// Decodes a text that arrives in parts: the parts form one continuous sequence.
class tBase64Dekoder {
 public:
  // Decodes aText after everything given before and appends the completed bytes to aCil.
  void Pridej(std::string_view aText, std::string& aCil);

  // As Pridej, but only for the run at the start of aText that holds nothing but alphabet
  // characters, "=" and blanks (space, tab, CR, LF), which in XML character data stand for
  // themselves; returns the run's length and adds its LF bytes to aLf. The unpacking reads the
  // bulk of a payload this way.
  std::size_t PridejCistyZacatek(std::string_view aText, std::string& aCil, std::size_t& aLf);

 private:
  template <bool kJenCisty>
  std::size_t Dekoduj(std::string_view aText, std::string& aCil, std::size_t& aLf);

  std::uint32_t fBity = 0;  // bits that do not yet make a byte, in the low fPocetBitu bits
  int fPocetBitu = 0;       // 0, 2, 4 or 6
};

// The length of the run at the start of aText that tBase64Dekoder::PridejCistyZacatek takes.
std::size_t DelkaCistehoZacatku(std::string_view aText);

// Decodes aText leniently in one go.
std::string DekodujBase64(std::string_view aText);

// Encodes aBajty; aZalomit > 0 inserts CR LF after every aZalomit output characters.
std::string KodujBase64(std::string_view aBajty, std::size_t aZalomit = 0);

}  // namespace vendrel
