#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "common/Chyba.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/RozbalKomprimovanaData.h"
#include "creditcheck/Xml.h"
#include "tests/creditcheck/PayloadFixture.h"

namespace vendrel {
namespace {

using test::Deflate;
using test::Obal;

constexpr const char* kText = "1;00012345;2\r\n2;87654321;0\r\n";
constexpr const char* kNepodariloSe = "Nepodařilo se stáhnout data.";

// Every "@" in aSablona becomes the Base64 of the zlib stream of kText.
std::string Dosad(std::string aSablona, std::size_t aZalomit = 76) {
  const std::string b64 = KodujBase64(Deflate(kText), aZalomit);
  for (std::size_t i; (i = aSablona.find('@')) != std::string::npos;) aSablona.replace(i, 1, b64);
  return aSablona;
}

// The Base64 split across two adjacent CDATA sections, which the parser joins into one node.
std::string SplitCdata() {
  const std::string b64 = KodujBase64(Deflate(kText));
  return "<CREDITCHECK><DATA><![CDATA[" + b64.substr(0, 7) + "]]><![CDATA[" + b64.substr(7) +
         "]]></DATA></CREDITCHECK>";
}

// The bytes written, or the error text prefixed with "!".
std::string Vysledek(std::string_view aZdroj,
                     std::uint64_t aMaxB = tCreditCheckNastaveni{}.MaxRozbalenoB) {
  tPametovyProud cil;
  try {
    RozbalKomprimovanaData(aZdroj, cil, aMaxB);
  } catch (const tChyba& e) {
    EXPECT_EQ(cil.Size(), 0) << "written before the error";
    return std::string("!") + e.what();
  }
  EXPECT_EQ(cil.Position(), cil.Size());
  return std::string(cil.Data());
}

struct tPripad {
  const char* nazev;
  std::string zdroj;
  std::string ocekavano;  // the unpacked text, or "!" and the message
};

TEST(RozbalKomprimovanaData, WrapperRules) {
  const std::string chyba = std::string("!") + kNepodariloSe;
  const tPripad pripady[] = {
      {"plain", Dosad(Obal("@")), kText},
      {"lower-case root", Dosad("<creditcheck><DATA>@</DATA></creditcheck>"), kText},
      {"mixed-case data", Dosad("<CreditCheck><Data>@</Data></CreditCheck>"), kText},
      {"prefixed data", Dosad("<CREDITCHECK xmlns:d='urn:d'><d:DATA>@</d:DATA></CREDITCHECK>"),
       kText},
      {"prefixed root", Dosad("<c:CREDITCHECK xmlns:c='urn:c'><DATA>@</DATA></c:CREDITCHECK>"),
       chyba},
      {"other root", Dosad("<RESULT><DATA>@</DATA></RESULT>"), chyba},
      {"no data", "<CREDITCHECK><INFO>x</INFO></CREDITCHECK>", chyba},
      {"data one level deeper", Dosad("<CREDITCHECK><X><DATA>@</DATA></X></CREDITCHECK>"), chyba},
      {"first of two data", Dosad("<CREDITCHECK><DATA>@</DATA><DATA>xx</DATA></CREDITCHECK>"),
       kText},
      {"attributes, other elements and text ignored",
       Dosad("<CREDITCHECK a='1'>t<INFO>i</INFO><!--c--><DATA b='2'>@</DATA>u</CREDITCHECK>"),
       kText},
      {"cdata", Dosad("<CREDITCHECK><DATA><![CDATA[@]]></DATA></CREDITCHECK>"), kText},
      {"no line breaks", Dosad(Obal("@"), 0), kText},
      {"blanks around the text", Dosad("<CREDITCHECK><DATA>\n  @\n</DATA></CREDITCHECK>"), kText},
      {"empty data", "<CREDITCHECK><DATA></DATA></CREDITCHECK>", chyba},
      {"self-closed data", "<CREDITCHECK><DATA/></CREDITCHECK>", chyba},
      {"empty cdata", "<CREDITCHECK><DATA><![CDATA[]]></DATA></CREDITCHECK>", chyba},
      {"element in data", "<CREDITCHECK><DATA><X/></DATA></CREDITCHECK>",
       "!Element \"DATA\" does not contain a single text node"},
      {"text and element", Dosad("<CREDITCHECK><DATA>@<X/></DATA></CREDITCHECK>"),
       "!Element \"DATA\" does not contain a single text node"},
      {"text and cdata", Dosad("<CREDITCHECK><DATA>@<![CDATA[]]></DATA></CREDITCHECK>"),
       "!Element \"DATA\" does not contain a single text node"},
      {"comment", "<CREDITCHECK><d:Data xmlns:d='urn:d'><!--x--></d:Data></CREDITCHECK>",
       "!Element \"d:Data\" does not contain a single text node"},
      {"processing instruction", "<CREDITCHECK><DATA><?pi x?></DATA></CREDITCHECK>",
       "!Element \"DATA\" does not contain a single text node"},
      // An answer without a payload is refused; an empty list is a zlib stream of no text.
      {"no Base64 character", "<CREDITCHECK><DATA>.,;:-!==</DATA></CREDITCHECK>", chyba},
      {"empty text compressed", test::Payload(""), ""},
      {"gzip", Obal(KodujBase64(Deflate(kText, 31))), "!data error"},
      {"stream cut short", Obal(KodujBase64(Deflate(kText).substr(0, 10))),
       "!unexpected end of compressed data"},
      {"bytes after the stream", Obal(KodujBase64(Deflate(kText) + "tail")), kText},
      // The text of DATA is unpacked while the parser reads on: what comes later still counts.
      {"split cdata sections", SplitCdata(), kText},
      {"character references",
       Dosad("<CREDITCHECK><DATA>&#x20;@&#13;&#10;&amp;</DATA></CREDITCHECK>"), kText},
      {"corrupt stream, then another node in data", Obal(KodujBase64(Deflate(kText, 31)) + "<X/>"),
       "!Element \"DATA\" does not contain a single text node"},
      {"corrupt stream, then a second text run",
       "<CREDITCHECK><DATA>" + KodujBase64(Deflate(kText, 31)) +
           "<!--c-->AAAA</DATA></CREDITCHECK>",
       "!Element \"DATA\" does not contain a single text node"},
      {"empty string", "", chyba},
      {"byte-order mark only", "\xEF\xBB\xBF", chyba},
      {"byte-order mark", Dosad("\xEF\xBB\xBF" + Obal("@")), kText},
      // Until DATA begins the parser gets pieces up to each ">"; their number is bounded.
      {"many > in a cdata section before data",
       Dosad("<CREDITCHECK><![CDATA[" + std::string(200, '>') + "]]><DATA>@</DATA></CREDITCHECK>"),
       kText},
      {"many > in an attribute before data",
       Dosad("<CREDITCHECK a='" + std::string(100000, '>') + "'><DATA>@</DATA></CREDITCHECK>"),
       kText},
  };
  for (const auto& p : pripady) EXPECT_EQ(Vysledek(p.zdroj), p.ocekavano) << p.nazev;
}

// A list of aRadku lines with random ICOs, which zlib cannot shrink much.
std::string Seznam(int aRadku) {
  std::string text;
  std::uint32_t x = 2463534242u;
  for (int i = 1; i <= aRadku; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    char radek[40];
    std::snprintf(radek, sizeof radek, "%d;%08u;%u\r\n", i, x % 100000000u, x % 5u);
    text += radek;
  }
  return text;
}

TEST(RozbalKomprimovanaData, CdataSectionOverSeveralPiecesOfTheParser) {
  // Base64 of over 1 MB in one CDATA section: the parser gets it in pieces of growing size,
  // the section's end falls inside one of them, and what follows the section still counts.
  const std::string text = Seznam(150000);
  const std::string b64 = KodujBase64(Deflate(text), 76);
  ASSERT_GT(b64.size(), 1000000u);
  const std::string cdata = "<CREDITCHECK><DATA><![CDATA[" + b64 + "]]>";
  EXPECT_EQ(Vysledek(cdata + "</DATA></CREDITCHECK>"), text);
  EXPECT_EQ(Vysledek(cdata + "<X/></DATA></CREDITCHECK>"),
            "!Element \"DATA\" does not contain a single text node");
}

TEST(RozbalKomprimovanaData, TextReadPastTheParserAgreesWithTheParser) {
  // The Base64 right behind the DATA start tag is decoded without the parser, which reads on
  // behind it. A character reference in front ends that run at once, so the parser reads all:
  // both ways must give the same list, and the same message with the same line number.
  const std::string text = Seznam(3000);
  const std::string b64 = KodujBase64(Deflate(text), 76);
  const std::string kratky = KodujBase64(Deflate(kText), 76);
  const std::string b64Cr = [&] {
    std::string s = b64;
    for (std::size_t i; (i = s.find("\r\n")) != std::string::npos;) s.replace(i, 2, "\r");
    return s;
  }();
  const std::string chybny = KodujBase64(Deflate(text, 31), 76);
  const std::string pulka = b64.substr(0, b64.size() / 2);
  const std::string zbytek = b64.substr(b64.size() / 2);
  struct tTvar {
    const char* nazev;
    std::string data;       // the DATA text and what follows it, behind the start tag
    std::string ocekavano;  // "!" for any error
  };
  const tTvar tvary[] = {
      {"closed", b64 + "</DATA></CREDITCHECK>", text},
      {"blanks and = around", "\n \t==" + b64 + "\n  </DATA>\n</CREDITCHECK>\n", text},
      {"reference in the middle", pulka + "&#x20;" + zbytek + "</DATA></CREDITCHECK>", text},
      {"non-ASCII in the middle", pulka + "\u010D" + zbytek + "</DATA></CREDITCHECK>", text},
      {"fault behind the data", b64 + "</DATA>\n\n<X></CREDITCHECK>", "!"},
      {"fault behind CR line ends", b64Cr + "</DATA>\n<X></CREDITCHECK>", "!"},
      {"invalid byte in the text", pulka + "\xFF" + zbytek + "</DATA></CREDITCHECK>", "!"},
      {"NUL in the text", pulka + std::string(1, '\0') + zbytek + "</DATA></CREDITCHECK>", "!"},
      {"]]> in the text", pulka + "]]>" + zbytek + "</DATA></CREDITCHECK>", "!"},
      {"string ends in the text", b64, "!"},
      {"element behind the text", kratky + "<X/></DATA></CREDITCHECK>", "!"},
      {"cdata behind the text", kratky + "<![CDATA[]]></DATA></CREDITCHECK>", "!"},
      {"corrupt stream, then more text", chybny + "&amp;AAAA</DATA></CREDITCHECK>", "!"},
      {"no Base64 character", "\r\n==\r\n</DATA></CREDITCHECK>", "!"},
  };
  for (const auto& t : tvary) {
    const std::string hlavicka = "<?xml version='1.0'?>\r\n<CREDITCHECK>\r\n<DATA a='>'>";
    const std::string primo = Vysledek(hlavicka + t.data);
    EXPECT_EQ(t.ocekavano == "!" ? primo.substr(0, 1) : primo, t.ocekavano) << t.nazev;
    EXPECT_EQ(primo, Vysledek(hlavicka + "&#x20;" + t.data)) << t.nazev;
  }
}

TEST(RozbalKomprimovanaData, EqualSignInTheMiddleIsSkipped) {
  const std::string b64 = KodujBase64(Deflate(kText));
  const std::string rozdeleny = b64.substr(0, 8) + "==" + b64.substr(8);
  EXPECT_EQ(Vysledek(Obal(rozdeleny)), kText);
}

TEST(RozbalKomprimovanaData, MalformedXmlAfterTheDataWins) {
  // The payload is read before the parser meets the fault; the fault still decides.
  for (const std::string& data : {KodujBase64(Deflate(kText)), KodujBase64(Deflate(kText, 31))}) {
    const std::string v = Vysledek("<CREDITCHECK><DATA>" + data + "</DATA>\n<X></CREDITCHECK>");
    EXPECT_NE(v.find("\r\nLine: 2\r\n<X></CREDITCHECK>"), std::string::npos) << v;
  }
}

TEST(RozbalKomprimovanaData, DeclaredEncodingIsDisregarded) {
  // The string is UTF-8 whatever the declaration says; "č" read as Windows-1250 would differ,
  // and a UTF-16 label on UTF-8 bytes would not parse at all.
  for (const char* kodovani : {"utf-8", "windows-1250", "ISO-8859-2", "UTF-16", "UCS-2"}) {
    const std::string xml = Dosad(std::string("<?xml version='1.0' encoding='") + kodovani +
                                  "'?><CREDITCHECK note='čšř'><DATA>@</DATA></CREDITCHECK>");
    EXPECT_EQ(Vysledek(xml), kText) << kodovani;
  }
  // Bytes that look like UTF-16 are still read as UTF-8 (and are no well-formed XML then).
  std::string utf16;
  for (char c : Dosad(Obal("@"))) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(Vysledek(utf16).substr(0, 1), "!");
}

TEST(RozbalKomprimovanaData, MalformedXmlNamesTheLine) {
  const std::string radek2 = "<DATA>abc</DTA> and a long tail of text behind the error";
  const std::string vysledek = Vysledek("<CREDITCHECK>\r\n" + radek2 + "\r\n</CREDITCHECK>");
  ASSERT_EQ(vysledek.substr(0, 1), "!");
  const std::size_t radek = vysledek.find("\r\nLine: 2\r\n");
  ASSERT_NE(radek, std::string::npos) << vysledek;
  EXPECT_GT(radek, 1u);  // a description stands in front
  EXPECT_EQ(vysledek.substr(radek + 11), radek2.substr(0, 40));

  // 40 characters, not bytes: a multi-byte character is never cut.
  std::string ceske;
  for (int i = 0; i < 30; ++i) ceske += "č";
  const std::string v2 = Vysledek("<A>\n" + ceske + "</B>xxxxxxxxxx\n</A>");
  ASSERT_NE(v2.find("\r\nLine: 2\r\n"), std::string::npos) << v2;
  EXPECT_EQ(v2.substr(v2.find("Line: 2\r\n") + 9), ceske + "</B>xxxxxx");
  // Bytes that are not UTF-8 do not make the message invalid UTF-8.
  const std::string v3 = Vysledek("<a>\xFF</a>");
  EXPECT_EQ(v3.substr(v3.find("Line: 1\r\n") + 9), "<a>\uFFFD</a>");
  EXPECT_EQ(Vysledek("just text").substr(0, 1), "!");
  EXPECT_EQ(Vysledek("<CREDITCHECK>").substr(0, 1), "!");
}

// Laughs: each level holds ten references to the one below.
std::string Smich(int aUrovni) {
  std::string dtd = "<!DOCTYPE CREDITCHECK [<!ENTITY a0 'AAAAAAAAAA'>";
  for (int i = 1; i <= aUrovni; ++i) {
    dtd += "<!ENTITY a" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) dtd += "&a" + std::to_string(i - 1) + ";";
    dtd += "'>";
  }
  return dtd + "]>";
}

TEST(RozbalKomprimovanaData, DtdIsRefused) {
  const std::string soubor = testing::TempDir() + "payload_entity.txt";
  std::ofstream(soubor) << KodujBase64(Deflate(kText));
  const std::string dtd = "!DTD is not allowed in the payload";
  const tPripad pripady[] = {
      // Entities in attribute values are expanded by libxml2 whatever the options: seven levels
      // took 350 MB.
      {"laughs in an attribute",
       Smich(7) + Dosad("<CREDITCHECK a='&a7;'><DATA>@</DATA></CREDITCHECK>"), dtd},
      {"laughs in data", Smich(12) + "<CREDITCHECK><DATA>&a12;</DATA></CREDITCHECK>", dtd},
      {"external entity",
       "<!DOCTYPE CREDITCHECK [<!ENTITY e SYSTEM 'file://" + soubor +
           "'>]><CREDITCHECK><DATA>&e;</DATA></CREDITCHECK>",
       dtd},
      // A bare declaration declares nothing; an undeclared entity is a well-formedness error.
      {"bare declaration", Dosad("<!DOCTYPE CREDITCHECK>" + Obal("@").substr(40)), kText},
      {"undeclared entity in an attribute",
       Dosad("<CREDITCHECK a='&x;'><DATA>@</DATA></CREDITCHECK>"), "!"},
  };
  for (const auto& p : pripady) {
    const std::string v = Vysledek(p.zdroj);
    EXPECT_EQ(p.ocekavano == "!" ? v.substr(0, 1) : v, p.ocekavano) << p.nazev;
  }
  std::remove(soubor.c_str());
}

// libxml2 2.9 needs time quadratic in the attributes of one element; the shape is checked first.
TEST(RozbalKomprimovanaData, ShapeOfTheMarkupIsBounded) {
  const auto atributy = [](int aPocet) {
    std::string s = "<CREDITCHECK";
    for (int i = 0; i < aPocet; ++i) s += " a" + std::to_string(i) + "='x'";
    return Dosad(s + "><DATA>@</DATA></CREDITCHECK>");
  };
  const auto vnoreni = [](int aUrovni) {
    std::string s = "<CREDITCHECK><DATA>@</DATA>";
    for (int i = 0; i < aUrovni; ++i) s += "<X a='>'>";
    for (int i = 0; i < aUrovni; ++i) s += "</X>";
    return Dosad(s + "</CREDITCHECK>");
  };
  EXPECT_EQ(Vysledek(atributy(kMaxAtributuXml)), kText);
  EXPECT_EQ(Vysledek(atributy(kMaxAtributuXml + 1)), "!XML element with more than 256 attributes");
  // The measured case: 100,000 attributes in about 1 MB (minutes of parsing before).
  EXPECT_EQ(Vysledek(atributy(100000)), "!XML element with more than 256 attributes");
  EXPECT_EQ(Vysledek(vnoreni(kMaxHloubkaXml - 1)), kText);
  EXPECT_EQ(Vysledek(vnoreni(kMaxHloubkaXml)), "!XML elements nested deeper than 256 levels");
  // Markup in comments, CDATA, processing instructions and quoted values does not count.
  std::string skryte = "<!--";
  for (int i = 0; i < 300; ++i) skryte += "<X a='1' b='2'>";
  skryte += "--><?pi <X a='1'>?>";
  EXPECT_EQ(Vysledek(Dosad(skryte + "<CREDITCHECK v='a=b c=d>'><DATA>@</DATA></CREDITCHECK>")),
            kText);
}

TEST(RozbalKomprimovanaData, WritesAtThePosition) {
  tPametovyProud cil;
  cil.Write("head:");
  RozbalKomprimovanaData(test::Payload(kText), cil, tCreditCheckNastaveni{}.MaxRozbalenoB);
  EXPECT_EQ(cil.Data(), std::string("head:") + kText);
  EXPECT_EQ(cil.Position(), cil.Size());
}

TEST(RozbalKomprimovanaData, UnpackedSizeIsLimited) {
  const std::string vysledek = Vysledek(test::Payload(kText), std::string_view(kText).size() - 1);
  const std::string presne = Vysledek(test::Payload(kText), std::string_view(kText).size());
  EXPECT_EQ(vysledek, "!uncompressed data exceed the limit of 27 bytes");
  EXPECT_EQ(presne, kText);
}

}  // namespace
}  // namespace vendrel
