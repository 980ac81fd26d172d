/*
 * Checks that SestavSoapPozadavek produces byte-exact SOAP 1.1 request documents, and that it
 * refuses input it cannot write. Operace looks up an operation by name in a service's table.
 * Sestav forwards that operation, the header objects and the positional parameters to the builder.
 * Each test compares against a fixed prolog and envelope opening. The cases cover header elements
 * prefixed NS1, NS2, … in the order given, per-type parameter writing, escaping that libxml2 reads
 * back unchanged, and the exact tChyba messages for count, type, character and well-formedness
 * errors.
 */
#include "creditcheck/SoapPozadavek.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/Chyba.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/CreditCheckAktualizaceSK.h"
#include "creditcheck/Xml.h"

namespace vendrel {
namespace {

namespace cz = CreditCheckAktualizaceCZ;

// Throws std::logic_error rather than tChyba, so a misspelled operation name escapes the tChyba
// catch in RefusesValuesThatDoNotFitTheTableOrXml and fails the test instead of being compared as
// a message.
const tSoapOperace& Operace(const tSoapSluzba& aSluzba, std::string_view aNazev) {
  const tSoapOperace* o = aSluzba.NajdiOperaci(aNazev);
  if (o == nullptr) throw std::logic_error("unknown operation in test");
  return *o;
}

// Headers and parameters default to empty, giving a request with no header element and an
// operation that takes no arguments.
std::string Sestav(const tSoapSluzba& aSluzba, std::string_view aOperace,
                   std::vector<const tSoapHeader*> aHeadery = {},
                   std::vector<tSoapHodnota> aParametry = {}) {
  return SestavSoapPozadavek(aSluzba, Operace(aSluzba, aOperace), aHeadery, aParametry);
}

// Common prefix of every expected document; nothing separates the declaration from the envelope,
// so comparisons are exact byte for byte.
constexpr const char* kZacatek =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// Each header member repeats the service namespace as a default xmlns, while the header element
// declares its own NS1 prefix; an operation without parameters is written as a self-closing body
// element.
TEST(SoapPozadavek, WithHeaderIsExactlyTheDocumentTheServiceExpects) {
  cz::CreditCheckHeader h;
  h.SetLogin("icafhkwootw");
  h.SetPassword("m4QpzrEk");
  EXPECT_EQ(Sestav(cz::Sluzba(), "GetCreditChecksCompressed", {&h}),
            std::string(kZacatek) +
                "<SOAP-ENV:Header><NS1:CreditCheckHeader "
                "xmlns:NS1=\"https://ws.creditcheck-cz.invalid/\">"
                "<Login xmlns=\"https://ws.creditcheck-cz.invalid/\">icafhkwootw</Login>"
                "<Password xmlns=\"https://ws.creditcheck-cz.invalid/\">m4QpzrEk</Password>"
                "</NS1:CreditCheckHeader></SOAP-ENV:Header>"
                "<SOAP-ENV:Body><GetCreditChecksCompressed "
                "xmlns=\"https://ws.creditcheck-cz.invalid/\"/></SOAP-ENV:Body>"
                "</SOAP-ENV:Envelope>");
}

// With no header objects the SOAP-ENV:Header element is omitted entirely, and the body takes the
// SK service's namespace.
TEST(SoapPozadavek, WithoutHeaderHasNoHeaderElementAndUsesTheServiceNamespace) {
  EXPECT_EQ(Sestav(CreditCheckAktualizaceSK::Sluzba(), "GetZanikleSubjektyCompressed"),
            std::string(kZacatek) +
                "<SOAP-ENV:Body><GetZanikleSubjektyCompressed "
                "xmlns=\"https://ws.creditcheck-sk.invalid/\"/></SOAP-ENV:Body>"
                "</SOAP-ENV:Envelope>");
}

// Three headers: login set to "x", login set to "", nothing set. A set but empty member is written
// as a self-closing element, an unset member is left out, and a header with no members is
// self-closing; prefixes count 1, 2, 3 in vector order.
TEST(SoapPozadavek, WritesOnlySpecifiedMembersAndNumbersPrefixesPerHeader) {
  cz::CreditCheckHeader jenLogin;
  jenLogin.SetLogin("x");
  cz::CreditCheckHeader prazdnyLogin;
  prazdnyLogin.SetLogin("");
  cz::CreditCheckHeader nic;
  const std::string xml =
      Sestav(cz::Sluzba(), "GetCreditChecksCompressed", {&jenLogin, &prazdnyLogin, &nic});
  EXPECT_NE(xml.find("<SOAP-ENV:Header>"
                     "<NS1:CreditCheckHeader xmlns:NS1=\"https://ws.creditcheck-cz.invalid/\">"
                     "<Login xmlns=\"https://ws.creditcheck-cz.invalid/\">x</Login>"
                     "</NS1:CreditCheckHeader>"
                     "<NS2:CreditCheckHeader xmlns:NS2=\"https://ws.creditcheck-cz.invalid/\">"
                     "<Login xmlns=\"https://ws.creditcheck-cz.invalid/\"/>"
                     "</NS2:CreditCheckHeader>"
                     "<NS3:CreditCheckHeader xmlns:NS3=\"https://ws.creditcheck-cz.invalid/\"/>"
                     "</SOAP-ENV:Header>"),
            std::string::npos)
      << xml;
}

// The login mixes markup characters, "]]>", both quotes, CR, LF, tab and multi-byte UTF-8; since
// an XML parser turns a literal CR into LF, equality after parsing shows the CR was written in a
// form that survives.
TEST(SoapPozadavek, EscapedTextReadsBackUnchanged) {
  const std::string login = "a&b<c>]]>\"d'\r\n\tž€😀";
  cz::CreditCheckHeader h;
  h.SetLogin(login);
  const std::string xml = Sestav(cz::Sluzba(), "GetCreditChecksCompressed", {&h});

  // libxml2 is initialised before parsing; tXmlDoc owns the parsed document.
  XmlInicializuj();
  tXmlDoc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0));
  ASSERT_TRUE(doc);
  // The root's first child is the Header element, because the builder writes no whitespace nodes
  // between elements.
  xmlNode* header = xmlDocGetRootElement(doc.get())->children;
  xmlNode* prvek = header->children;
  ASSERT_STREQ(reinterpret_cast<const char*>(prvek->ns->href),
               "https://ws.creditcheck-cz.invalid/");
  // Login is the only member set, so it is the header element's first child.
  xmlNode* loginUzel = prvek->children;
  ASSERT_EQ(XmlLocalName(loginUzel), "Login");
  ASSERT_STREQ(reinterpret_cast<const char*>(loginUzel->ns->href),
               "https://ws.creditcheck-cz.invalid/");
  // xmlNodeGetContent returns a newly allocated string with entities resolved, released with
  // xmlFree.
  xmlChar* text = xmlNodeGetContent(loginUzel);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), login);
  xmlFree(text);
}

// Parameters are matched to the operation's table by position, and element names come from that
// table. An int32 is written in decimal (-7) and a string is escaped ("&" → "&amp;"). A string
// vector becomes <string> items, an empty item self-closing. A date-time prints milliseconds as
// three digits (7 → .007), and tSoapXml is inserted as markup unchanged.
TEST(SoapPozadavek, GenericCallWritesParametersOfEveryTypeInTableOrder) {
  const struct {
    const char* Operace;
    std::vector<tSoapHodnota> Parametry;
    const char* Telo;
  } pripady[] = {
      {"GetCreditCheckBatchIc",
       {std::int32_t{-7}, std::string("0012 & 3")},
       "<GetCreditCheckBatchIc xmlns=\"https://ws.creditcheck-cz.invalid/\">"
       "<lastBatchIndex>-7</lastBatchIndex><ic>0012 &amp; 3</ic></GetCreditCheckBatchIc>"},
      {"GetStatusPlatcuDaneIc",
       {std::vector<std::string>{"1", ""}},
       "<GetStatusPlatcuDaneIc xmlns=\"https://ws.creditcheck-cz.invalid/\">"
       "<ica><string>1</string><string/></ica></GetStatusPlatcuDaneIc>"},
      {"GetZanikleSubjektyByParam",
       {tSoapDateTime{EncodeDateTime({2024, 3, 1, 12, 30, 5, 7})}},
       "<GetZanikleSubjektyByParam xmlns=\"https://ws.creditcheck-cz.invalid/\">"
       "<od>2024-03-01T12:30:05.007</od></GetZanikleSubjektyByParam>"},
      {"GetSubjectBasicReport",
       {tSoapXml{"<subject ic=\"1\">a<b/></subject>"}},
       "<GetSubjectBasicReport xmlns=\"https://ws.creditcheck-cz.invalid/\">"
       "<subjectData><subject ic=\"1\">a<b/></subject></subjectData></GetSubjectBasicReport>"},
  };
  for (const auto& p : pripady) {
    const std::string xml = Sestav(cz::Sluzba(), p.Operace, {}, p.Parametry);
    EXPECT_NE(xml.find(std::string("<SOAP-ENV:Body>") + p.Telo + "</SOAP-ENV:Body>"),
              std::string::npos)
        << xml;
  }
}

// Byte 2 is the zero-based offset of the lone lead byte 0xC3 in "ab\xC3". The last message carries
// libxml2's own text, which names the enclosing subjectData element as the tag the fragment failed
// to match.
TEST(SoapPozadavek, RefusesValuesThatDoNotFitTheTableOrXml) {
  cz::CreditCheckHeader ridici;
  ridici.SetLogin("a\x01");
  cz::CreditCheckHeader utf8;
  utf8.SetLogin("ab\xC3");
  const struct {
    const char* Operace;
    std::vector<const tSoapHeader*> Headery;
    std::vector<tSoapHodnota> Parametry;
    const char* Zprava;
  } pripady[] = {
      {"GetCreditCheckIc", {}, {}, "Operation GetCreditCheckIc takes 1 parameter(s), 0 given"},
      {"GetCreditCheckIc",
       {},
       {std::int32_t{1}},
       "Parameter ic of operation GetCreditCheckIc must be of type string"},
      {"GetCreditChecks", {&ridici}, {}, "Character U+0001 cannot be written in XML text"},
      {"GetCreditChecks", {&utf8}, {}, "Invalid UTF-8 sequence in XML text at byte 2"},
      {"GetSubjectBasicReport",
       {},
       {tSoapXml{"<a>"}},
       "XML content is not well-formed: Opening and ending tag mismatch: a line 1 and "
       "subjectData"},
  };
  for (const auto& p : pripady) {
    try {
      Sestav(cz::Sluzba(), p.Operace, p.Headery, p.Parametry);
      // Reached only when no exception was thrown, so a case that should fail cannot pass
      // silently.
      ADD_FAILURE() << "no error for " << p.Zprava;
    } catch (const tChyba& e) {
      EXPECT_EQ(std::string(e.what()), p.Zprava);
    }
  }
}

}  // namespace
}  // namespace vendrel
