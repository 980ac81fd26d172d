// The definition of a SOAP service as data: namespace, endpoint, SOAPAction rule, the header
// element it registers, the XML-content type names and the operation table with parameter and
// result types. A generic call (CreditCheckAktualizaceSoap::Volej) drives any operation of the
// table, so no operation needs hand-written marshalling.
// Thread-safe: the definitions are constant data, complete before main() and only read.
// Definitions live for the whole process; spans and views in them point to static storage.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/DatumCas.h"

namespace vendrel {

class tSoapHeader;

// Namespaces of the SOAP envelopes and of XML Schema.
inline constexpr std::string_view kSoap11EnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSoap12EnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

// Value types of the operation tables.
enum class tSoapTyp { String, Integer, Boolean, DateTime, ArrayOfString, XmlContent };

// An XML Schema dateTime value, written without a time zone (local wall-clock time).
struct tSoapDateTime {
  tDatumCas Hodnota = 0;
};

// A fragment of XML markup carried as is (the XML-content type).
struct tSoapXml {
  std::string Markup;
};

// A parameter or result value; the alternative matches the tSoapTyp of the table in the order
// of the enumeration.
using tSoapHodnota = std::variant<std::string, std::int32_t, bool, tSoapDateTime,
                                  std::vector<std::string>, tSoapXml>;

struct tSoapParametr {
  std::string_view Nazev;
  tSoapTyp Typ;
};

struct tSoapOperace {
  std::string_view Nazev;
  std::span<const tSoapParametr> Parametry;
  tSoapTyp Vysledek;

  // The result element of the wrapped response: the operation's name followed by "Result".
  std::string NazevVysledku() const { return std::string(Nazev) + "Result"; }
};

// A registered XML-content type: its type name and its XML name in the service namespace.
struct tSoapXmlTyp {
  std::string_view Nazev;
  std::string_view XmlNazev;
};

struct tSoapSluzba {
  std::string_view Modul;           // defining module, e.g. CreditCheckAktualizaceCZ
  std::string_view PortType;        // CreditCheckAktualizaceSoap
  std::string_view Service;         // CreditCheckAktualizace
  std::string_view Namespace;       // N, ends with "/"
  std::string_view Endpoint;        // built-in endpoint address: N + "CreditCheckAktualizace.asmx"
  std::string_view SoapActionVzor;  // N + "%operationName%"
  std::string_view HeaderElement;   // registered header element (in Namespace)
  std::span<const tSoapOperace* const> Operace;  // in the order of the port type
  std::span<const tSoapXmlTyp> XmlTypy;
  // Makes an empty object of the registered header type (for headers found in responses).
  std::unique_ptr<tSoapHeader> (*VytvorHeader)();

  // The operation of this port type with exactly this name, or nullptr.
  const tSoapOperace* NajdiOperaci(std::string_view aNazev) const;
  // The SOAPAction value of an operation: the placeholder of the rule replaced by its name.
  std::string SoapAction(const tSoapOperace& aOperace) const;
};

}  // namespace vendrel
