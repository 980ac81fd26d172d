// Text conversions between the service's internal UTF-8 strings and the code pages it meets
// outside: Windows-1250 (protocol file, item texts without a byte-order mark, the database
// connection) and UTF-16 (item texts with a byte-order mark). Built on glibc iconv.
// Thread-safe: every call uses its own conversion state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

// UTF-8 to Windows-1250; a character the code page cannot hold becomes one "?", and so does
// every byte that starts no valid UTF-8 character (as OpravUtf8 reads the text).
std::string Utf8NaCp1250(std::string_view aText);

// Windows-1250 to UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1250NaUtf8(std::string_view aText);

// UTF-16 (little- or big-endian bytes) to UTF-8; unpaired surrogates and an odd trailing
// byte become U+FFFD.
std::string Utf16NaUtf8(std::string_view aBajty, bool aBigEndian);

// The length of a UTF-8 text in UTF-16 code units (a character above U+FFFF counts twice).
std::size_t DelkaUtf16(std::string_view aUtf8);

// True when every byte is below 0x80, so all the code pages above agree on the text.
bool JeAscii(std::string_view aText);

// ASCII-only upper and lower casing (letters a-z / A-Z), other bytes unchanged.
std::string VelkaAscii(std::string_view aText);
std::string MalaAscii(std::string_view aText);
bool StejneBezVelikostiAscii(std::string_view a, std::string_view b);

// Removes every character of code 32 or less from both ends.
std::string_view OrizniRidici(std::string_view aText);

}  // namespace vendrel
