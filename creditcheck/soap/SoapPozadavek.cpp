/*
 * Builds a SOAP 1.1 request as one string. SestavSoapPozadavek first checks the values against the
 * operation's parameter list. It then writes the Envelope with its namespace declarations, a
 * Header only when headers are given, and a Body holding the operation element in the service
 * namespace with one child per parameter. Every text and attribute value passes through
 * PripojEscapovane, which validates UTF-8 and XML characters and throws tChyba on the first bad
 * one. XmlContent values are checked for well-formedness before they are inserted.
 */
#include "creditcheck/SoapPozadavek.h"

#include <cstdio>

#include "common/Chyba.h"
#include "common/Format.h"
#include "creditcheck/XmlParser.h"

namespace vendrel {
namespace {

// Decodes one UTF-8 sequence at aText[i]; returns its length, or 0 for an invalid sequence.
std::size_t DelkaZnaku(std::string_view aText, std::size_t i, char32_t& aZnak) {
  // Callers keep i inside aText; bytes past the first are read only after the length check below.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(aText[i + k]); };
  const unsigned char c = b(0);
  std::size_t n;
  char32_t min;
  if (c < 0x80) {
    aZnak = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    // Example: bytes C3 A9 give n 2 and a start value of 0x03; the loop makes (0x03 << 6) | 0x29 =
    // 0xE9, which is at least min 0x80, so 2 is returned.
    n = 2, min = 0x80, aZnak = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800, aZnak = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, aZnak = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > aText.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    aZnak = (aZnak << 6) | (b(k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and the
  // surrogate range.
  if (aZnak < min || aZnak > 0x10FFFF || (aZnak >= 0xD800 && aZnak <= 0xDFFF)) return 0;
  return n;
}

bool JeXmlZnak(char32_t c) {
  // These are the characters XML 1.0 allows; U+FFFE, U+FFFF and all control characters other than
  // tab, line feed and carriage return are refused.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Escapes text for character data (aAtribut false) or a double-quoted attribute value.
void PripojEscapovane(std::string& aXml, std::string_view aText, bool aAtribut) {
  std::size_t i = 0;
  while (i < aText.size()) {
    char32_t z = 0;
    const std::size_t n = DelkaZnaku(aText, i, z);
    if (n == 0) {
      throw tChyba(Format("Invalid UTF-8 sequence in XML text at byte %d", {i}));
    }
    if (!JeXmlZnak(z)) {
      char kod[16];
      std::snprintf(kod, sizeof kod, "U+%04X", static_cast<unsigned>(z));
      throw tChyba(Format("Character %s cannot be written in XML text", {kod}));
    }
    switch (z) {
      case '&':
        aXml += "&amp;";
        break;
      case '<':
        aXml += "&lt;";
        break;
      case '>':
        aXml += "&gt;";
        break;
      // A carriage return is always written as a reference, so the parser's line-end handling
      // cannot turn it into a line feed.
      case '\r':
        aXml += "&#13;";
        break;
      case '"':
        aXml += aAtribut ? "&quot;" : "\"";
        break;
      // Inside an attribute, a raw line feed or tab would be normalised to a blank when read, so
      // both are written as references there.
      case '\n':
        aXml += aAtribut ? "&#10;" : "\n";
        break;
      case '\t':
        aXml += aAtribut ? "&#9;" : "\t";
        break;
      default:
        aXml.append(aText.data() + i, n);
    }
    i += n;
  }
}

void PripojAtribut(std::string& aXml, std::string_view aNazev, std::string_view aHodnota) {
  aXml += ' ';
  aXml += aNazev;
  aXml += "=\"";
  PripojEscapovane(aXml, aHodnota, true);
  aXml += '"';
}

// Appends <aNazev aAtributy>aMarkup</aNazev>, or the empty-element tag when aMarkup is empty.
// aAtributy is markup as PripojAtribut writes it (with its leading blank).
void PripojObal(std::string& aXml, std::string_view aNazev, std::string_view aAtributy,
                std::string_view aMarkup) {
  aXml += '<';
  aXml += aNazev;
  aXml += aAtributy;
  // Example: the name ic with empty markup gives <ic/>, so an empty string, an empty array or
  // empty XML content is written as an empty-element tag.
  if (aMarkup.empty()) {
    aXml += "/>";
    return;
  }
  aXml += '>';
  aXml += aMarkup;
  aXml += "</";
  aXml += aNazev;
  aXml += '>';
}

const char* NazevTypu(tSoapTyp aTyp) {
  switch (aTyp) {
    case tSoapTyp::String:
      return "string";
    case tSoapTyp::Integer:
      return "int";
    case tSoapTyp::Boolean:
      return "boolean";
    case tSoapTyp::DateTime:
      return "dateTime";
    case tSoapTyp::ArrayOfString:
      return "ArrayOfString";
    case tSoapTyp::XmlContent:
      return "XML content";
  }
  return "?";
}

std::string TextDateTime(tDatumCas aCas) {
  const tRozlozenyCas c = DecodeDateTime(aCas);
  char s[40];
  // Written as year-month-dayThour:minute:second.milliseconds, with no time-zone designator.
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", c.Rok, c.Mesic, c.Den, c.Hodina,
                c.Minuta, c.Sekunda, c.Milisekunda);
  return s;
}

// An XML-content value is inserted as it stands; it must at least be well-formed content, so
// that a bad fragment fails here with the parser's reason instead of at the service. It is
// checked inside the element that will carry it, so the reason names that element.
void OverXmlObsah(std::string_view aNamespace, std::string_view aNazev,
                  const std::string& aMarkup) {
  std::string obal = "<";
  obal += aNazev;
  obal += " xmlns=\"";
  obal += aNamespace;
  obal += "\">" + aMarkup + "</";
  obal += aNazev;
  obal += ">";
  try {
    // The parsed document is discarded; only the exception matters, and it is rethrown with the
    // parser's reason.
    ParsujXml(obal);
  } catch (const tChyba& e) {
    throw tChyba(Format("XML content is not well-formed: %s", {e.what()}));
  }
}

void PripojParametr(std::string& aXml, const tSoapSluzba& aSluzba, const tSoapParametr& aParametr,
                    const tSoapHodnota& aHodnota) {
  switch (aParametr.Typ) {
    case tSoapTyp::String:
      // The std::get calls cannot throw here, because SestavSoapPozadavek has already matched each
      // value's variant index to the parameter's type.
      PripojXmlPrvek(aXml, aParametr.Nazev, {}, std::get<std::string>(aHodnota));
      break;
    case tSoapTyp::Integer:
      PripojXmlPrvek(aXml, aParametr.Nazev, {}, std::to_string(std::get<std::int32_t>(aHodnota)));
      break;
    case tSoapTyp::Boolean:
      PripojXmlPrvek(aXml, aParametr.Nazev, {}, std::get<bool>(aHodnota) ? "true" : "false");
      break;
    case tSoapTyp::DateTime:
      PripojXmlPrvek(aXml, aParametr.Nazev, {},
                     TextDateTime(std::get<tSoapDateTime>(aHodnota).Hodnota));
      break;
    case tSoapTyp::ArrayOfString: {
      std::string polozky;
      for (const std::string& p : std::get<std::vector<std::string>>(aHodnota)) {
        PripojXmlPrvek(polozky, "string", {}, p);
      }
      // Item elements carry no namespace of their own and inherit the default one from the
      // operation element.
      PripojObal(aXml, aParametr.Nazev, {}, polozky);
      break;
    }
    case tSoapTyp::XmlContent: {
      const std::string& markup = std::get<tSoapXml>(aHodnota).Markup;
      OverXmlObsah(aSluzba.Namespace, aParametr.Nazev, markup);
      PripojObal(aXml, aParametr.Nazev, {}, markup);
      break;
    }
  }
}

}  // namespace

void PripojXmlText(std::string& aXml, std::string_view aText) {
  PripojEscapovane(aXml, aText, false);
}

void PripojXmlPrvek(std::string& aXml, std::string_view aNazev, std::string_view aNamespace,
                    std::string_view aText) {
  std::string atributy;
  // An empty aNamespace writes no xmlns, so the element stays in the enclosing default namespace.
  if (!aNamespace.empty()) PripojAtribut(atributy, "xmlns", aNamespace);
  std::string text;
  PripojXmlText(text, aText);
  PripojObal(aXml, aNazev, atributy, text);
}

std::string SestavSoapPozadavek(const tSoapSluzba& aSluzba, const tSoapOperace& aOperace,
                                std::span<const tSoapHeader* const> aHeadery,
                                std::span<const tSoapHodnota> aParametry) {
  if (aParametry.size() != aOperace.Parametry.size()) {
    throw tChyba(Format("Operation %s takes %d parameter(s), %d given",
                        {aOperace.Nazev, aOperace.Parametry.size(), aParametry.size()}));
  }
  for (std::size_t i = 0; i < aParametry.size(); ++i) {
    // Relies on tSoapHodnota listing its alternatives in the same order as tSoapTyp's enumerators,
    // so that a variant index equals the enum value.
    if (aParametry[i].index() != static_cast<std::size_t>(aOperace.Parametry[i].Typ)) {
      throw tChyba(Format(
          "Parameter %s of operation %s must be of type %s",
          {aOperace.Parametry[i].Nazev, aOperace.Nazev, NazevTypu(aOperace.Parametry[i].Typ)}));
    }
  }

  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope";
  PripojAtribut(xml, "xmlns:SOAP-ENV", kSoap11EnvelopeNs);
  PripojAtribut(xml, "xmlns:xsd", kXsdNs);
  PripojAtribut(xml, "xmlns:xsi", kXsiNs);
  xml += '>';

  if (!aHeadery.empty()) {
    xml += "<SOAP-ENV:Header>";
    // Generated prefixes NS1, NS2, ... never meet the three fixed ones, so none is skipped.
    int citac = 0;
    for (const tSoapHeader* h : aHeadery) {
      // Each header gets its own prefix, declared on its own element: the first is NS1, the second
      // NS2.
      const std::string prefix = "NS" + std::to_string(++citac);
      std::string atributy;
      PripojAtribut(atributy, "xmlns:" + prefix, h->Namespace());
      if (h->MustUnderstand) {
        PripojAtribut(atributy, "SOAP-ENV:mustUnderstand", *h->MustUnderstand ? "1" : "0");
      }
      if (h->Actor) PripojAtribut(atributy, "SOAP-ENV:actor", *h->Actor);
      std::string obsah;
      h->ZapisObsah(obsah);
      // Content is collected first because PripojObal needs it whole to choose between an
      // empty-element tag and a start and end tag.
      PripojObal(xml, prefix + ":" + std::string(h->ElementName()), atributy, obsah);
    }
    xml += "</SOAP-ENV:Header>";
  }

  std::string atributy;
  PripojAtribut(atributy, "xmlns", aSluzba.Namespace);
  std::string parametry;
  for (std::size_t i = 0; i < aParametry.size(); ++i) {
    PripojParametr(parametry, aSluzba, aOperace.Parametry[i], aParametry[i]);
  }
  xml += "<SOAP-ENV:Body>";
  // Example: GetCreditCheckIc with "12345678" gives <GetCreditCheckIc xmlns="(service
  // namespace)"><ic>12345678</ic></GetCreditCheckIc>.
  PripojObal(xml, aOperace.Nazev, atributy, parametry);
  xml += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return xml;
}

}  // namespace vendrel
