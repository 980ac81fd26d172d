// Repair of text that should be UTF-8 but comes from outside: every byte that does not belong
// to a valid UTF-8 sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF,
// cut-off sequence) becomes U+FFFD, so that the service's strings stay valid UTF-8.
// Thread-safe: pure function.
#pragma once

#include <string>
#include <string_view>

namespace vendrel {

std::string OpravUtf8(std::string_view aText);

// True when the text is valid UTF-8 as a whole.
bool JePlatneUtf8(std::string_view aText);

}  // namespace vendrel
