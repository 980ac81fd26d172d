// Reading the database connection settings from an INI file, and the scrambling of the stored
// password. The scrambled form is the password's UTF-8 bytes, each XORed with one byte of a
// linear congruential key stream started from a seed, written as two hexadecimal digits.
// Thread-safe: pure functions; the generator state is local to every call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/IniSoubor.h"

namespace vendrel {

// The server part used when the settings name none: the database server on this machine,
// reached over the network protocol.
inline constexpr const char* kVychoziDatabaseServer = "localhost:";

// Reads, from section aSekce of aIni ("Main" when empty), in this order: Server (default
// "localhost:"), Database, LoginName (default "SYSDBA"), PasswordNr and Password (unscrambled
// with DecodePassword), Role. Every output is cleared first. Throws only what DecodePassword
// throws; the outputs read before the password keep their values then.
void IbReadConnectionConfig(const tIniSoubor& aIni, std::string_view aSekce, std::string& aServer,
                            std::string& aDatabase, std::string& aUser, std::string& aPassword,
                            std::string& aRole);

// The password of a scrambled text: pairs of hexadecimal digits, an odd last character ignored.
// Throws tChyba when a pair is not two hexadecimal digits. Byte sequences that are not valid
// UTF-8 become U+FFFD.
std::string DecodePassword(std::int32_t aSeed, std::string_view aText);

// The inverse of DecodePassword: the scrambled text of a UTF-8 password, upper-case digits.
std::string EncodePassword(std::int32_t aSeed, std::string_view aPassword);

}  // namespace vendrel
