#include "db/IbReadConnectionConfig.h"

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Utf8.h"

namespace vendrel {
namespace {

// The key stream: one byte per pair, bits 16 to 23 of the generator state after each step.
class tKlic {
 public:
  explicit tKlic(std::int32_t aSeed) : fStav(static_cast<std::uint32_t>(aSeed)) {}
  unsigned char Dalsi() {
    fStav = fStav * 134775813u + 1u;  // modulo 2^32 by unsigned arithmetic
    return static_cast<unsigned char>(fStav >> 16);
  }

 private:
  std::uint32_t fStav;
};

int HexCislice(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DecodePassword(std::int32_t aSeed, std::string_view aText) {
  tKlic klic(aSeed);
  std::string bajty;
  // Pairs are counted in characters: an odd last character is ignored even when it takes
  // several bytes. Every character before it must be a hexadecimal digit (one byte) or the
  // loop throws before reaching it, so pair i starts at byte 2i.
  const std::size_t dvojic = PocetZnakuUtf8(aText) / 2;
  bajty.reserve(dvojic);
  for (std::size_t i = 0; i < dvojic; ++i) {
    const int h = HexCislice(aText[2 * i]);
    const int l = HexCislice(aText[2 * i + 1]);
    if (h < 0 || l < 0) {
      // The pair itself is not shown: it is a piece of the stored password.
      throw tChyba(Format("Heslo v konfiguraci není platné: dvojice %d není šestnáctkové číslo",
                          {static_cast<int>(i + 1)}));
    }
    bajty += static_cast<char>((h << 4 | l) ^ klic.Dalsi());
  }
  return OpravUtf8(bajty);
}

std::string EncodePassword(std::int32_t aSeed, std::string_view aPassword) {
  static constexpr char kCislice[] = "0123456789ABCDEF";
  tKlic klic(aSeed);
  std::string out;
  out.reserve(aPassword.size() * 2);
  for (const char c : aPassword) {
    const unsigned char b = static_cast<unsigned char>(c) ^ klic.Dalsi();
    out += kCislice[b >> 4];
    out += kCislice[b & 0x0F];
  }
  return out;
}

void IbReadConnectionConfig(const tIniSoubor& aIni, std::string_view aSekce, std::string& aServer,
                            std::string& aDatabase, std::string& aUser, std::string& aPassword,
                            std::string& aRole) {
  aServer.clear();
  aDatabase.clear();
  aUser.clear();
  aPassword.clear();
  aRole.clear();
  const std::string_view s = aSekce.empty() ? std::string_view("Main") : aSekce;
  aServer = aIni.ReadString(s, "Server", kVychoziDatabaseServer);
  aDatabase = aIni.ReadString(s, "Database", "");
  aUser = aIni.ReadString(s, "LoginName", "SYSDBA");
  const std::int32_t seed = aIni.ReadInteger(s, "PasswordNr", 0);
  const std::string scrambled = aIni.ReadString(s, "Password", "");
  aPassword = DecodePassword(seed, scrambled);
  aRole = aIni.ReadString(s, "Role", "");
}

}  // namespace vendrel
