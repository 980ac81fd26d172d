#include "db/IbReadConnectionConfig.h"

#include <gtest/gtest.h>

#include "common/Chyba.h"

namespace vendrel {
namespace {

// Vectors computed independently of this code from the generator's definition.
TEST(DecodePassword, KnownVectors) {
  const struct {
    std::int32_t seed;
    const char* text;
    const char* heslo;
  } pripady[] = {
      {0, "486D1EB0B1D150D5278D3B29", "Heslo žluť"},
      {12345, "EE761AD5575364F3242444AD", "Heslo žluť"},
      {-1, "bfc68db6a56d0535f186b4a2", "Heslo žluť"},  // lower-case digits, all seed bits
      {0, "41", "A"},                                  // seed 0: the first key byte is 0
      {0, "41x", "A"},                                 // an odd last character is ignored
      {0, "41é", "A"},                                 // ... also when it takes two bytes
      {0, "41€", "A"},                                 // ... or three
      {0, "41😀", "A"},                                 // ... or four
      {0, "", ""},
      {987, "", ""},
      {0, "4", ""},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(DecodePassword(p.seed, p.text), p.heslo) << p.seed << " " << p.text;
  }
}

TEST(DecodePassword, EncodeIsTheInverse) {
  for (std::int32_t seed : {0, 1, 12345, -1, INT32_MIN, INT32_MAX}) {
    for (const char* heslo : {"", "masterkey", "Heslo žluť", "€ and 日本"}) {
      const std::string s = EncodePassword(seed, heslo);
      EXPECT_EQ(s.size(), std::string_view(heslo).size() * 2);
      EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos);
      EXPECT_EQ(DecodePassword(seed, s), heslo);
    }
  }
  EXPECT_EQ(EncodePassword(12345, "Heslo žluť"), "EE761AD5575364F3242444AD");
}

TEST(DecodePassword, PairThatIsNotHexThrows) {
  // A non-ASCII character inside a pair is no digit, whatever its byte count.
  for (const char* text : {"4G", "G4", "41 4", "-1", "0x41", "41$1", "4é", "é4", "41€4"}) {
    EXPECT_THROW(DecodePassword(0, text), tChyba) << text;
  }
}

TEST(DecodePassword, InvalidUtf8BecomesReplacementCharacter) {
  // Seed 0 leaves the first byte unchanged: a lone continuation byte, then "A" XOR key 8.
  EXPECT_EQ(DecodePassword(0, "8049"),
            "\xEF\xBF\xBD"
            "A");
}

TEST(IbReadConnectionConfig, DefaultsAndSectionChoice) {
  const tIniSoubor ini = tIniSoubor::ZBajtu(
      "[Main]\nDatabase=/data/erp.fdb\n"
      "[Jina]\nServer=\nDatabase=erp\nLoginName=IMPORT\nPasswordNr=12345\n"
      "Password=EE761AD5575364F3242444AD\nRole=RDB$ADMIN\n");
  std::string server = "x", db = "x", user = "x", heslo = "x", role = "x";

  IbReadConnectionConfig(ini, "", server, db, user, heslo, role);
  EXPECT_EQ(server, "localhost:");
  EXPECT_EQ(db, "/data/erp.fdb");
  EXPECT_EQ(user, "SYSDBA");
  EXPECT_EQ(heslo, "");
  EXPECT_EQ(role, "");

  IbReadConnectionConfig(ini, "jina", server, db, user, heslo, role);
  EXPECT_EQ(server + db, "erp");  // an empty server leaves the database path alone
  EXPECT_EQ(user, "IMPORT");
  EXPECT_EQ(heslo, "Heslo žluť");
  EXPECT_EQ(role, "RDB$ADMIN");
}

TEST(IbReadConnectionConfig, BadPasswordThrowsAfterTheEarlierOutputs) {
  const tIniSoubor ini =
      tIniSoubor::ZBajtu("[Main]\nServer=db:\nDatabase=erp\nPassword=ZZ\nRole=R\n");
  std::string server, db, user, heslo = "old", role = "old";
  EXPECT_THROW(IbReadConnectionConfig(ini, "Main", server, db, user, heslo, role), tChyba);
  EXPECT_EQ(server, "db:");
  EXPECT_EQ(user, "SYSDBA");
  EXPECT_EQ(heslo, "");
  EXPECT_EQ(role, "");
}

}  // namespace
}  // namespace vendrel
