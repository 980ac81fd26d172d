/*
 * Checks the INI reader: how lines split into sections, keys and values, which integer forms it
 * accepts, how the byte order mark picks the encoding, and that a path that is not a readable
 * regular file throws tChyba.
 */
#include "common/IniSoubor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/Chyba.h"

namespace vendrel {
namespace {

TEST(IniSoubor, LineRules) {
  // Keys and values are trimmed, and names match in any letter case. A repeated section merges
  // into the first, and the first of two equal keys wins. Lines before any section, lines without
  // '=', lines with an empty key, and lines starting with ';' give no key. Quotes stay part of the
  // value.
  const tIniSoubor ini = tIniSoubor::ZBajtu(
      "Orphan=before any section\r\n"
      "[Main]\r\n"
      "; Log=commented.log\r\n"
      "  Log  =  protokol.log  \r\n"
      "\tServer=\t\r\n"
      "Quoted=\"a b\"\r\n"
      "Url=https://h/p?a=b\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "log=second value is ignored\r\n"
      "[ Import ]\r"  // a lone CR also ends a line
      "Time=06:00\n"
      "[main]\n"
      "Role=merged into Main\n");
  EXPECT_EQ(ini.ReadString("Main", "Log", "x"), "protokol.log");
  EXPECT_EQ(ini.ReadString("MAIN", "lOG", "x"), "protokol.log");
  EXPECT_EQ(ini.ReadString("Main", "Server", "localhost:"), "");  // present and empty
  EXPECT_EQ(ini.ReadString("Main", "Database", "dflt"), "dflt");  // absent
  EXPECT_EQ(ini.ReadString("Main", "Quoted", ""), "\"a b\"");
  EXPECT_EQ(ini.ReadString("Main", "Url", ""), "https://h/p?a=b");
  EXPECT_EQ(ini.ReadString("Main", "Role", ""), "merged into Main");
  EXPECT_EQ(ini.ReadString("import", "time", ""), "06:00");
  EXPECT_FALSE(ini.ValueExists("Main", "; Log"));
  EXPECT_FALSE(ini.ValueExists("Main", "no equals sign"));
  EXPECT_FALSE(ini.ValueExists("", "Orphan"));
  EXPECT_FALSE(ini.ValueExists("Import", "Log"));
}

TEST(IniSoubor, IntegerForms) {
  const struct {
    const char* text;
    std::optional<std::int32_t> hodnota;
  } pripady[] = {
      {"600", 600},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"0x3C", 60},
      {"0X3c", 60},
      {"$3c", 60},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12abc", std::nullopt},
      {"1e3", std::nullopt},
      {"0x3G", std::nullopt},
  };
  // Decimal with a sign is accepted, and so is hex with 0x or $, optionally after a sign. Hex is
  // read as 32 bits, so $FFFFFFFF is -1 and 0x80000000 is INT32_MIN. Decimal beyond int32, blanks,
  // trailing text and exponents give no value.
  for (const auto& p : pripady) EXPECT_EQ(CtiCeleCislo(p.text), p.hodnota) << p.text;

  const tIniSoubor ini = tIniSoubor::ZBajtu("[Import]\nA=0x3C\nB=abc\nC=\nD=-1\n");
  // ReadInteger falls back to the default for unreadable or empty text, but -1 is a valid value
  // and is returned as it is.
  EXPECT_EQ(ini.ReadInteger("Import", "A", 600), 60);
  EXPECT_EQ(ini.ReadInteger("Import", "B", 600), 600);
  EXPECT_EQ(ini.ReadInteger("Import", "C", 600), 600);
  EXPECT_EQ(ini.ReadInteger("Import", "D", 600), -1);
  EXPECT_EQ(ini.ReadInteger("Import", "Missing", 43200), 43200);
}

TEST(IniSoubor, ByteOrderMarkDecidesTheEncoding) {
  const std::string ocekavano = "Žluťoučký kůň.log";
  // The same text in Windows-1250 (no mark), UTF-8, UTF-16 little- and big-endian.
  const std::string cp1250 = "[Main]\r\nLog=\x8elu\x9dou\xe8k\xfd k\xf9\xf2.log\r\n";
  const std::string utf8 = "\xEF\xBB\xBF[Main]\r\nLog=" + ocekavano + "\r\n";
  // Builds the UTF-16 bytes by hand: the mark first, then each code unit's two bytes in the chosen
  // order.
  auto utf16 = [&](bool be) {
    const std::u16string t = u"[Main]\r\nLog=Žluťoučký kůň.log\r\n";
    std::string b = be ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : t) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      b += be ? hi : lo;
      b += be ? lo : hi;
    }
    return b;
  };
  for (const std::string& bajty : {cp1250, utf8, utf16(false), utf16(true)}) {
    EXPECT_EQ(tIniSoubor::ZBajtu(bajty).ReadString("main", "log", ""), ocekavano);
  }
}

class IniSouborFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; each test
    // gets its own folder, removed with all its contents in TearDown.
    char sablona[] = "/tmp/ini_test.XXXXXX";
    ASSERT_NE(::mkdtemp(sablona), nullptr);
    adresar_ = sablona;
  }
  void TearDown() override { std::filesystem::remove_all(adresar_); }
  std::string Cesta(const char* aJmeno) const { return (adresar_ / aJmeno).string(); }
  std::filesystem::path adresar_;
};

TEST_F(IniSouborFile, ReadsAFileFromDisk) {
  std::ofstream(Cesta("Config.ini")) << "[Main]\nDatabase=/data/erp.fdb\n";
  EXPECT_EQ(tIniSoubor(Cesta("Config.ini")).ReadString("Main", "Database", ""), "/data/erp.fdb");
}

TEST_F(IniSouborFile, WhatCannotBeReadThrows) {
  ASSERT_EQ(::mkfifo(Cesta("fifo").c_str(), 0600), 0);  // must fail at once, not block
  // A missing file, a directory and a FIFO each make the constructor throw tChyba.
  for (const std::string& cesta : {Cesta("missing.ini"), adresar_.string(), Cesta("fifo")}) {
    EXPECT_THROW(tIniSoubor{cesta}, tChyba) << cesta;
  }
}

}  // namespace
}  // namespace vendrel
