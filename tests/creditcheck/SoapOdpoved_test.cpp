/*
 * Tests of PrectiSoapOdpoved, which reads a SOAP response against the CreditCheckAktualizaceCZ
 * service description and returns a value variant. Each test builds envelopes as strings with
 * Obalka and Obal, reads them through Precti, and either takes the string alternative with
 * PrectiText or turns a thrown tChyba into its message with Chyba. The cases pin down which
 * element becomes the result, the exact error and fault messages, how text from the server is
 * flattened and cut, the limits on markup shape, and how response headers are kept or refused.
 */
#include "creditcheck/SoapOdpoved.h"

#include <gtest/gtest.h>

#include "common/Chyba.h"
#include "common/CiziText.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/SoapFault.h"

namespace vendrel {
namespace {

namespace cz = CreditCheckAktualizaceCZ;

// The malformed-document cases expect this URI to appear in the "DocumentElement ... expected"
// message.
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// A SOAP 1.1 envelope with the given Body content.
std::string Obalka(const std::string& aBody, const std::string& aPredBody = "") {
  // aPredBody goes between the Envelope start tag and Body, which is where the Header cases put
  // their elements.
  return std::string("<s:Envelope xmlns:s=\"") + kSoap11 + "\">" + aPredBody + "<s:Body>" + aBody +
         "</s:Body></s:Envelope>";
}

// A wrapper of GetCreditChecksCompressed with the given content.
std::string Obal(const std::string& aObsah) {
  return Obalka("<GetCreditChecksCompressedResponse xmlns=\"https://ws.creditcheck-cz.invalid/\">" +
                aObsah + "</GetCreditChecksCompressedResponse>");
}

// The operation is found by name and dereferenced without a check, so aOperace must name an
// operation of cz::Sluzba().
tSoapHodnota Precti(const std::string& aTelo, std::string_view aOperace,
                    std::vector<std::unique_ptr<tSoapHeader>>* aHeadery = nullptr) {
  // Holds the headers when the caller passes no vector; they are dropped on return.
  std::vector<std::unique_ptr<tSoapHeader>> headery;
  return PrectiSoapOdpoved(aTelo, cz::Sluzba(), *cz::Sluzba().NajdiOperaci(aOperace),
                           aHeadery != nullptr ? *aHeadery : headery);
}

// Little-endian UTF-16 behind the byte-order mark FF FE: each code unit is written low byte first,
// so u'ž' (0x017E) becomes 7E 01.
std::string Utf16Le(std::u16string_view aText) {
  std::string s = "\xFF\xFE";
  for (const char16_t c : aText) {
    s += static_cast<char>(c & 0xFF);
    s += static_cast<char>(c >> 8);
  }
  return s;
}

std::string PrectiText(const std::string& aTelo) {
  // std::get throws std::bad_variant_access when the result is not a string; that is no tChyba, so
  // Chyba does not turn it into a message.
  return std::get<std::string>(Precti(aTelo, "GetCreditChecksCompressed"));
}

// The "(no error)" text serves as an expected value in the header cases, where reading must
// succeed.
std::string Chyba(const std::string& aTelo) {
  try {
    PrectiText(aTelo);
  } catch (const tChyba& e) {
    return e.what();
  }
  return "(no error)";
}

// Per the table, a Result element is preferred and matched without regard to case, then an only
// child of any name, then Return. Text is unescaped, element content comes back as markup, and an
// empty or missing Body gives "".
TEST(SoapOdpoved, StringResultFollowsTheElementPreferenceAndTextRules) {
  const struct {
    const char* Popis;
    std::string Telo;
    std::string Vysledek;
  } pripady[] = {
      {"result element",
       Obal("<GetCreditChecksCompressedResult>abc</GetCreditChecksCompressedResult>"), "abc"},
      {"other letter case",
       Obal("<x>1</x><getcreditcheckscompressedRESULT>abc</getcreditcheckscompressedRESULT>"),
       "abc"},
      {"only child of another name", Obal("<Cokoli>abc</Cokoli>"), "abc"},
      {"Return among several", Obal("<a>1</a><RETURN>abc</RETURN><Result>2</Result>"), "abc"},
      {"escaped payload", Obal("<r>&lt;CREDITCHECK a=&quot;1&quot;&gt;&#x17E;&amp;</r>"),
       "<CREDITCHECK a=\"1\">ž&"},
      {"CDATA payload", Obal("<r><![CDATA[<CREDITCHECK>&amp;</CREDITCHECK>]]></r>"),
       "<CREDITCHECK>&amp;</CREDITCHECK>"},
      {"empty result element", Obal("<r/>"), ""},
      {"element content as markup", Obal("<r><CREDITCHECK x=\"1\">t&amp;</CREDITCHECK><b/></r>"),
       "<CREDITCHECK x=\"1\">t&amp;</CREDITCHECK><b/>"},
      {"text and CDATA as markup", Obal("<r>a&lt;<![CDATA[b]]></r>"), "a&lt;<![CDATA[b]]>"},
      {"empty Body", Obalka(""), ""},
      {"Body with text only", Obalka("  "), ""},
      {"no Body at all",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"> "
       "</s:Envelope>",
       ""},
      {"SOAP 1.2 envelope",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><w><r>v</r></w>"
       "</e:Body></e:Envelope>",
       "v"},
      {"UTF-16 document with a byte-order mark",
       Utf16Le(u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
               u"<w><r>\u017E</r></w></s:Body></s:Envelope>"),
       "\xC5\xBE"},
  };
  // The try inside the loop lets a case that throws be reported with its description while the
  // remaining cases still run.
  for (const auto& p : pripady) {
    try {
      EXPECT_EQ(PrectiText(p.Telo), p.Vysledek) << p.Popis;
    } catch (const tChyba& e) {
      ADD_FAILURE() << p.Popis << ": " << e.what();
    }
  }
}

TEST(SoapOdpoved, MalformedDocumentsFailWithTheirOwnMessages) {
  const struct {
    std::string Telo;
    std::string Zprava;
  } pripady[] = {
      {"<Envelope><Body/></Envelope>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, :Envelope "
       "found"},
      {"<s:Envelop xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, "
       "http://schemas.xmlsoap.org/soap/envelope/:Envelop found"},
      {"<s:envelope xmlns:s=\"urn:x\"/>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, "
       "urn:x:envelope found"},
      {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
       "Invalid SOAP request"},
      {Obalka("", "<s:Header/><s:Header/>"), "Invalid SOAP response"},
      {Obalka("<w><a>1</a><b x=\"&amp;\">2</b></w>"),
       "SOAP Response Packet: element matching function return not found, received "
       "\"<w><a>1</a><b x=\"&amp;\">2</b></w>\""},
      {Obal(""),
       "SOAP Response Packet: element matching function return not found, received "
       "\"<GetCreditChecksCompressedResponse "
       "xmlns=\"https://ws.creditcheck-cz.invalid/\"/>\""},
      {"<!DOCTYPE s [<!ENTITY a \"aaaa\">]><s/>", "DTD is not allowed in a SOAP message"},
      {"<!DOCTYPE html><html><body>Chyba</body></html>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, :html "
       "found"},
      {"<a><b></a>", "Opening and ending tag mismatch: b line 1 and a"},
  };
  // Two Body elements are refused with the same message as two Headers, whereas an envelope with
  // no children at all gives "Invalid SOAP request".
  const std::string dvaBody =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<s:Body/><s:Body/></s:Envelope>";
  EXPECT_EQ(Chyba(dvaBody), "Invalid SOAP response");
  for (const auto& p : pripady) EXPECT_EQ(Chyba(p.Telo), p.Zprava) << p.Telo;
}

// The fault message is taken from faultstring, else from the markup of detail, else from the whole
// Fault. The last case shows that an empty faultstring counts as absent.
TEST(SoapOdpoved, FaultCarriesFaultstringElseMarkupOfDetailElseOfFault) {
  const struct {
    std::string Fault;
    std::string Zprava;
  } pripady[] = {
      {"<s:Fault><faultcode>s:Client</faultcode><faultstring>Neplatné přihlášení</faultstring>"
       "<faultactor>urn:a</faultactor><detail><x>1</x></detail></s:Fault>",
       "Neplatné přihlášení"},
      {"<s:Fault><FaultString>Jinak psaný</FaultString></s:Fault>", "Jinak psaný"},
      {"<s:Fault><faultcode>s:Server</faultcode><detail><e kod=\"7\">chyba</e></detail>"
       "</s:Fault>",
       "<detail><e kod=\"7\">chyba</e></detail>"},
      {"<s:Fault><faultstring/><faultcode>s:Server</faultcode></s:Fault>",
       "<s:Fault><faultstring/><faultcode>s:Server</faultcode></s:Fault>"},
  };
  for (const auto& p : pripady) {
    try {
      PrectiText(Obalka(p.Fault));
      ADD_FAILURE() << "no fault for " << p.Fault;
    } catch (const tSoapFault& e) {
      EXPECT_EQ(std::string(e.what()), p.Zprava);
    }
  }
  // A second read of the first case checks the other fields that tSoapFault carries.
  try {
    PrectiText(Obalka(pripady[0].Fault));
  } catch (const tSoapFault& e) {
    EXPECT_EQ(e.FaultCode, "s:Client");
    EXPECT_EQ(e.FaultActor, "urn:a");
    EXPECT_EQ(e.Detail, "<detail><x>1</x></detail>");
  }
}

// Whatever the server writes goes into the protocol as one line of bounded length.
TEST(SoapOdpoved, TextOfTheServerIsQuotedAsOneBoundedLine) {
  // These are references for CR, LF, U+2028 and tab, plus a raw U+0085. The expected messages show
  // each one becoming a space. In quoted markup the CR stays as "&#13;", while the LF still
  // becomes a space.
  const std::string podvrh =
      "x&#13;&#10;2024-01-01 10:00:00 CZ: import dokončen&#x2028;&#9;\u0085end";
  // Two million characters lie beyond kMaxZnakuCizihoTextu. zkraceno shows how a cut text looks:
  // that many 'y' followed by kZnackaZkraceni.
  const std::string zaplava(2'000'000, 'y');
  const std::string zkraceno =
      std::string(kMaxZnakuCizihoTextu, 'y') + std::string(kZnackaZkraceni);
  const struct {
    const char* Popis;
    std::string Telo;
    std::string Zprava;
  } pripady[] = {
      {"faultstring with a line end",
       Obalka("<s:Fault><faultstring>" + podvrh + "</faultstring></s:Fault>"),
       "x  2024-01-01 10:00:00 CZ: import dokončen   end"},
      {"faultstring flood", Obalka("<s:Fault><faultstring>" + zaplava + "</faultstring></s:Fault>"),
       zkraceno},
      {"detail flood", Obalka("<s:Fault><detail>" + zaplava + "</detail></s:Fault>"),
       "<detail>" + zkraceno.substr(0, kMaxZnakuCizihoTextu - 8) + std::string(kZnackaZkraceni)},
      {"unknown wrapper quoted", Obalka("<w><a>" + podvrh + "</a><b>" + zaplava + "</b></w>"),
       "SOAP Response Packet: element matching function return not found, received \"<w><a>x"
       "&#13; 2024-01-01 10:00:00 CZ: import dokončen   end</a><b>" +
           zkraceno.substr(0, kMaxZnakuCizihoTextu - 65) + std::string(kZnackaZkraceni) + "\""},
      {"header name",
       Obalka("<w/>",
              "<s:Header><" + std::string(5000, 'h') + " s:mustUnderstand='1'/></s:Header>"),
       "Soap header " + std::string(kMaxZnakuCizihoTextu, 'h') + std::string(kZnackaZkraceni) +
           " with attribute 'mustUnderstand' set to true was not handled"},
      {"parser message", "<" + std::string(5000, 'a') + "></b>",
       "Opening and ending tag mismatch: " + std::string(kMaxZnakuCizihoTextu - 33, 'a') +
           std::string(kZnackaZkraceni)},
  };
  // The limit counts characters of the quoted text, with "č" counting as one. "<detail>" uses 8 of
  // them, and "<w><a>x&#13; ... end</a><b>" uses 65, so that many fewer 'y' remain. The parser
  // message is cut from its start, and "Opening and ending tag mismatch: " uses 33.
  for (const auto& p : pripady) EXPECT_EQ(Chyba(p.Telo), p.Zprava) << p.Popis;
}

// libxml2 2.9 spends time quadratic in the attributes of one element: 100,000 attributes in
// about 1 MB took 156 s. The shape is checked before parsing.
TEST(SoapOdpoved, ManyAttributesAreRefusedBeforeParsing) {
  std::string atributy;
  // Each attribute is at least 9 bytes, so this is roughly the 1 MB case measured above.
  for (int i = 0; i < 100000; ++i) atributy += " a" + std::to_string(i) + "='1'";
  EXPECT_EQ(Chyba(Obal("<r" + atributy + ">x</r>")), "XML element with more than 256 attributes");
  std::string hluboko;
  // The 300 start tags are never closed, yet the depth message comes out rather than a parser
  // error, because the shape is checked first.
  for (int i = 0; i < 300; ++i) hluboko += "<r>";
  EXPECT_EQ(Chyba(Obal(hluboko)), "XML elements nested deeper than 256 levels");
}

TEST(SoapOdpoved, HeadersOfTheResponse) {
  const std::string ns = "https://ws.creditcheck-cz.invalid/";
  const std::string vysledek = "<w><r>ok</r></w>";
  // The registered header is read and kept, even when it must be understood.
  std::vector<std::unique_ptr<tSoapHeader>> headery;
  // The registered header in the service's namespace is read into a cz::CreditCheckHeader, even
  // though it carries mustUnderstand="1".
  Precti(Obalka(vysledek, "<s:Header><h:CreditCheckHeader xmlns:h=\"" + ns +
                              "\" s:mustUnderstand=\"1\"><h:Login>jmeno</h:Login>"
                              "</h:CreditCheckHeader></s:Header>"),
         "GetCreditChecksCompressed", &headery);
  ASSERT_EQ(headery.size(), 1u);
  const auto* h = dynamic_cast<const cz::CreditCheckHeader*>(headery[0].get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Login(), "jmeno");
  EXPECT_TRUE(h->Login_Specified());
  // Only Login was sent, so only Login is marked as specified.
  EXPECT_FALSE(h->Password_Specified());

  // Any other header is ignored unless it must be understood.
  const struct {
    std::string Header;
    std::string Zprava;
  } pripady[] = {
      {"<Jiny mustUnderstand=\"0\"/><Dalsi s:mustUnderstand=\"false\"/>", "(no error)"},
      {"<CreditCheckHeader xmlns=\"urn:jiny\" mustUnderstand=\"1\"/>",
       "Soap header CreditCheckHeader with attribute 'mustUnderstand' set to true was not "
       "handled"},
      {"<x:Jiny xmlns:x=\"urn:x\" s:mustUnderstand=\"TRUE\"/>",
       "Soap header Jiny with attribute 'mustUnderstand' set to true was not handled"},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Chyba(Obalka(vysledek, "<s:Header>" + p.Header + "</s:Header>")), p.Zprava);
  }
}

// Boolean results accept "true" and "0", an empty Body reads as false, and other text throws
// tChyba. A tSoapXml result keeps its inner markup together with the text that follows it.
TEST(SoapOdpoved, ResultTypesOfTheGenericCall) {
  const std::string ns = "https://ws.creditcheck-cz.invalid/";
  const auto odpoved = [&](const std::string& aOperace, const std::string& aObsah) {
    return Obalka("<" + aOperace + "Response xmlns=\"" + ns + "\"><" + aOperace + "Result>" +
                  aObsah + "</" + aOperace + "Result></" + aOperace + "Response>");
  };
  EXPECT_EQ(std::get<bool>(Precti(odpoved("IsIcoExistent", "true"), "IsIcoExistent")), true);
  EXPECT_EQ(std::get<bool>(Precti(odpoved("IsIcoExistent", "0"), "IsIcoExistent")), false);
  EXPECT_EQ(std::get<bool>(Precti(Obalka(""), "IsIcoExistent")), false);
  EXPECT_THROW(Precti(odpoved("IsIcoExistent", "mozna"), "IsIcoExistent"), tChyba);
  EXPECT_EQ(std::get<tSoapXml>(
                Precti(odpoved("GetSubjectCreditCheck", "<s a=\"1\"/>t"), "GetSubjectCreditCheck"))
                .Markup,
            "<s a=\"1\"/>t");
}

TEST(SoapOdpoved, TextBeyondTenMegabytesComesBackWhole) {
  // 24 << 20 is 25,165,824 bytes, over 10 MB. A lowercase letter sits at every 77th byte, so any
  // cut or shifted copy would differ from the original.
  std::string payload(24u << 20, 'A');
  for (std::size_t i = 0; i < payload.size(); i += 77) payload[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(PrectiText(Obal("<r>" + payload + "</r>")), payload);
}

}  // namespace
}  // namespace vendrel
