/*
 * Parses a response body with ParsujXml, checks the Envelope, then walks its children in document
 * order. A Header goes to ZpracujHeader, which builds service header objects and rejects unknown
 * headers marked mustUnderstand. In a Body, the first element is either a Fault, thrown by
 * VyhodFault, or the operation's wrapper, in which NajdiVysledek picks the result element and
 * PrevedVysledek converts it by the operation's result type. Headers read before a Body fault stay
 * in aPrijateHeadery when the fault is thrown.
 */
#include "creditcheck/SoapOdpoved.h"

#include <cstring>

#include "common/Chyba.h"
#include "common/CiziText.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "creditcheck/SoapFault.h"
#include "creditcheck/Xml.h"
#include "creditcheck/XmlParser.h"

namespace vendrel {
namespace {

// Empty when the node has no namespace, so a comparison with a service namespace then fails.
std::string_view Namespace(const xmlNode* aUzel) {
  if (aUzel->ns == nullptr || aUzel->ns->href == nullptr) return {};
  return reinterpret_cast<const char*>(aUzel->ns->href);
}

// Concatenates the text of all descendants; a null from libxml2 gives an empty string.
std::string TextUzlu(const xmlNode* aUzel) {
  std::string s;
  if (xmlChar* t = xmlNodeGetContent(aUzel)) {
    s = reinterpret_cast<const char*>(t);
    xmlFree(t);
  }
  return s;
}

// Accepts "1" or "true" in any letter case, without trimming; "0", "false" and anything else count
// as false.
bool JePravda(std::string_view aHodnota) {
  return aHodnota == "1" || StejneBezVelikostiAscii(aHodnota, "true");
}

// Matches the attribute by its local name only, whatever its namespace; aNalezen tells an absent
// attribute apart from one with an empty value.
std::string HodnotaAtributu(const xmlNode* aUzel, std::string_view aNazev, bool& aNalezen) {
  for (const xmlAttr* a = aUzel->properties; a != nullptr; a = a->next) {
    if (a->name == nullptr || aNazev != reinterpret_cast<const char*>(a->name)) continue;
    aNalezen = true;
    std::string s;
    if (xmlChar* t = xmlNodeListGetString(aUzel->doc, a->children, 1)) {
      s = reinterpret_cast<const char*>(t);
      xmlFree(t);
    }
    return s;
  }
  aNalezen = false;
  return {};
}

xmlNode* PrvniPrvek(xmlNode* aRodic) {
  for (xmlNode* n = aRodic->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return n;
  }
  return nullptr;
}

void ZpracujHeader(xmlNode* aHeader, const tSoapSluzba& aSluzba,
                   std::vector<std::unique_ptr<tSoapHeader>>& aPrijateHeadery) {
  for (xmlNode* h = aHeader->children; h != nullptr; h = h->next) {
    if (h->type != XML_ELEMENT_NODE) continue;
    const std::string jmeno = XmlLocalName(h);
    // Local name and namespace must both match exactly; headers matched here are never checked for
    // mustUnderstand.
    if (jmeno == aSluzba.HeaderElement && Namespace(h) == aSluzba.Namespace) {
      std::unique_ptr<tSoapHeader> header = aSluzba.VytvorHeader();
      header->NactiObsah(h);
      aPrijateHeadery.push_back(std::move(header));
      continue;
    }
    bool ma = false;
    const std::string mu = HodnotaAtributu(h, "mustUnderstand", ma);
    // Example: mustUnderstand="1" on an unknown header throws, while "0" or a missing attribute
    // lets the header be skipped.
    if (ma && JePravda(mu)) {
      throw tChyba(
          Format("Soap header %s with attribute 'mustUnderstand' set to true was not handled",
                 {CiziText(jmeno)}));
    }
  }
}

[[noreturn]] void VyhodFault(xmlNode* aFault) {
  xmlNode* kod = nullptr;
  xmlNode* text = nullptr;
  xmlNode* detail = nullptr;
  xmlNode* aktor = nullptr;
  for (xmlNode* n = aFault->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string jmeno = XmlLocalName(n);
    xmlNode** cil = StejneBezVelikostiAscii(jmeno, "faultcode")     ? &kod
                    : StejneBezVelikostiAscii(jmeno, "faultstring") ? &text
                    : StejneBezVelikostiAscii(jmeno, "detail")      ? &detail
                    : StejneBezVelikostiAscii(jmeno, "faultactor")  ? &aktor
                                                                    : nullptr;
    // Only the first child of each kind counts; names are compared without regard to letter case.
    if (cil != nullptr && *cil == nullptr) *cil = n;
  }
  const std::string markupDetailu = detail != nullptr ? XmlMarkup(detail) : std::string();
  std::string zprava = text != nullptr ? TextUzlu(text) : std::string();
  // Example: with an empty or missing faultstring but a detail element, the message is the
  // detail's markup; with neither, it is the markup of the whole Fault.
  if (zprava.empty()) zprava = detail != nullptr ? markupDetailu : XmlMarkup(aFault);
  // The message goes into the protocol; the other parts travel as received.
  throw tSoapFault(CiziText(zprava), kod != nullptr ? TextUzlu(kod) : std::string(),
                   aktor != nullptr ? TextUzlu(aktor) : std::string(), markupDetailu);
}

xmlNode* NajdiVysledek(xmlNode* aObal, const std::string& aNazevVysledku) {
  int pocet = 0;
  xmlNode* jediny = nullptr;
  for (xmlNode* n = aObal->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // A child named like the expected result, in any letter case, is returned at once.
    if (StejneBezVelikostiAscii(XmlLocalName(n), aNazevVysledku)) return n;
    ++pocet;
    jediny = n;
  }
  // Otherwise a wrapper with exactly one element child yields that child, whatever its name. With
  // two or more children, the first one named Result or Return is taken.
  if (pocet == 1) return jediny;
  for (xmlNode* n = aObal->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string jmeno = XmlLocalName(n);
    if (StejneBezVelikostiAscii(jmeno, "Result") || StejneBezVelikostiAscii(jmeno, "Return")) {
      return n;
    }
  }
  return nullptr;
}

std::string MarkupObsahu(xmlNode* aPrvek) {
  std::string s;
  for (xmlNode* n = aPrvek->children; n != nullptr; n = n->next) s += XmlMarkup(n);
  return s;
}

std::string TextovyVysledek(xmlNode* aPrvek) {
  xmlNode* n = aPrvek->children;
  if (n == nullptr) return {};
  // Anything but a lone text or CDATA child, such as mixed content or child elements, comes back
  // as the markup of all children.
  if (n->next == nullptr && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)) {
    // The payload of the compressed lists: one copy out of the tree, nothing more.
    const char* t = reinterpret_cast<const char*>(n->content);
    return t != nullptr ? std::string(t, std::strlen(t)) : std::string();
  }
  return MarkupObsahu(aPrvek);
}

tSoapHodnota VychoziHodnota(tSoapTyp aTyp) {
  switch (aTyp) {
    case tSoapTyp::String:
      return std::string();
    case tSoapTyp::Integer:
      return std::int32_t{0};
    case tSoapTyp::Boolean:
      return false;
    case tSoapTyp::DateTime:
      return tSoapDateTime{};
    case tSoapTyp::ArrayOfString:
      return std::vector<std::string>();
    case tSoapTyp::XmlContent:
      return tSoapXml{};
  }
  // Reached only for a value outside the enumerators.
  return std::string();
}

tSoapHodnota PrevedVysledek(xmlNode* aPrvek, tSoapTyp aTyp) {
  switch (aTyp) {
    case tSoapTyp::String:
      return TextovyVysledek(aPrvek);
    case tSoapTyp::XmlContent:
      return tSoapXml{MarkupObsahu(aPrvek)};
    case tSoapTyp::Boolean: {
      const std::string text = TextovyVysledek(aPrvek);
      const std::string_view t = OrizniRidici(text);
      if (t == "1" || StejneBezVelikostiAscii(t, "true")) return true;
      if (t == "0" || StejneBezVelikostiAscii(t, "false")) return false;
      throw tChyba(Format("'%s' is not a valid Boolean value", {CiziText(text)}));
    }
    // Integer, DateTime and ArrayOfString results fall through to the error below.
    default:
      break;
  }
  throw tChyba("Result type of the operation is not supported");
}

}  // namespace

tSoapHodnota PrectiSoapOdpoved(std::string aTelo, const tSoapSluzba& aSluzba,
                               const tSoapOperace& aOperace,
                               std::vector<std::unique_ptr<tSoapHeader>>& aPrijateHeadery) {
  tXmlDoc doc = ParsujXml(aTelo);
  // Swapping with an empty string releases the buffer itself, which clear() need not do.
  std::string().swap(aTelo);

  xmlNode* envelope = xmlDocGetRootElement(doc.get());
  if (envelope == nullptr) throw tChyba("Invalid SOAP Response");
  const std::string_view ns = Namespace(envelope);
  const std::string jmeno = XmlLocalName(envelope);
  if (jmeno != "Envelope" || (ns != kSoap11EnvelopeNs && ns != kSoap12EnvelopeNs)) {
    throw tChyba(Format("DocumentElement %s:%s expected, %s:%s found",
                        {kSoap11EnvelopeNs, "Envelope", CiziText(ns), CiziText(jmeno)}));
  }
  if (envelope->children == nullptr) throw tChyba("Invalid SOAP request");

  // The default remains the result when the Body has no element child or there is no Body at all.
  tSoapHodnota vysledek = VychoziHodnota(aOperace.Vysledek);
  bool header = false;
  bool body = false;
  for (xmlNode* n = envelope->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string prvek = XmlLocalName(n);
    if (prvek == "Header") {
      // A second Header or Body anywhere in the Envelope fails the whole response.
      if (header) throw tChyba("Invalid SOAP response");
      header = true;
      ZpracujHeader(n, aSluzba, aPrijateHeadery);
    } else if (prvek == "Body") {
      if (body) throw tChyba("Invalid SOAP response");
      body = true;
      xmlNode* obal = PrvniPrvek(n);
      if (obal == nullptr) continue;
      // A Fault ends the call by throwing, so no result is produced.
      if (XmlLocalName(obal) == "Fault") VyhodFault(obal);
      xmlNode* v = NajdiVysledek(obal, aOperace.NazevVysledku());
      if (v == nullptr) {
        throw tChyba(Format(
            "SOAP Response Packet: element matching function return not found, received \"%s\"",
            {CiziText(XmlMarkup(obal))}));
      }
      vysledek = PrevedVysledek(v, aOperace.Vysledek);
    }
  }
  return vysledek;
}

}  // namespace vendrel
