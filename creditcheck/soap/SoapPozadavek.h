// The SOAP 1.1 request document of one call, written out as UTF-8 text with XML escaping:
//   <?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope (SOAP-ENV, xsd, xsi declared)>
//   [<SOAP-ENV:Header> one element per header, prefix NS1, NS2... bound on itself]
//   <SOAP-ENV:Body><operation xmlns="N">parameters</operation></SOAP-ENV:Body></SOAP-ENV:Envelope>
// with no whitespace between elements. Text that XML 1.0 cannot carry (invalid UTF-8, control
// characters other than tab, line feed and carriage return) is refused with tChyba rather than
// sent as a broken document. Thread-safe (pure functions).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "creditcheck/SoapHeader.h"
#include "creditcheck/SoapSluzba.h"

namespace vendrel {

// Builds the request of aOperace of aSluzba with the headers in the order given and the
// parameter values in the order of the table. Throws tChyba when the values do not match the
// table (count or type) or hold text XML cannot carry.
std::string SestavSoapPozadavek(const tSoapSluzba& aSluzba, const tSoapOperace& aOperace,
                                std::span<const tSoapHeader* const> aHeadery,
                                std::span<const tSoapHodnota> aParametry);

// Appends aText as XML character data (&, <, > and carriage return escaped).
void PripojXmlText(std::string& aXml, std::string_view aText);

// Appends an element without prefix: <aNazev[ xmlns="aNamespace"]>escaped text</aNazev>, written
// as an empty-element tag when the text is empty. An empty aNamespace declares nothing.
void PripojXmlPrvek(std::string& aXml, std::string_view aNazev, std::string_view aNamespace,
                    std::string_view aText);

}  // namespace vendrel
