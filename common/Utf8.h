// Repair of text that should be UTF-8 but comes from outside: every byte that does not belong
// to a valid UTF-8 sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF,
// cut-off sequence) becomes U+FFFD, so that the service's strings stay valid UTF-8.
// Thread-safe: pure function.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

std::string OpravUtf8(std::string_view aText);

// True when the text is valid UTF-8 as a whole.
bool JePlatneUtf8(std::string_view aText);

// The length in bytes of the valid UTF-8 character that starts at aText[aPozice], 0 when none
// starts there (a stray or cut-off byte, which OpravUtf8 turns into one U+FFFD).
// REQUIRES: aPozice < aText.size().
std::size_t DelkaZnakuUtf8(std::string_view aText, std::size_t aPozice);

// The number of characters as OpravUtf8 would read them: a valid sequence counts once, every
// byte outside one counts once.
std::size_t PocetZnakuUtf8(std::string_view aText);

}  // namespace vendrel
