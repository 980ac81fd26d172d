// The documents the substitute CreditCheck service sends: the compressed payload document,
// the SOAP 1.1 response envelope of an operation, the SOAP fault, and plain HTML error pages.
// Built as text, since they are fixed shapes and can be tens of megabytes.
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace vendrel::sim {

// XML text escaping for element content and attribute values; CR becomes "&#13;" so that it
// survives line-end normalisation of the reader.
std::string EscapujXml(std::string_view aText);

// <?xml ...?><CREDITCHECK><DATA>Base64 of aZlib, 76-character lines</DATA></CREDITCHECK>
std::string DokumentDat(std::string_view aZlib);

// HTTP 200 body: Body/<aOperace>Response xmlns=aNamespace/<aOperace>Result holding aVysledek
// as escaped text.
std::string OdpovedOperace(std::string_view aNamespace, std::string_view aOperace,
                           std::string_view aVysledek);

// HTTP 500 body: a SOAP 1.1 Fault with faultcode aKod (e.g. "soap:Client") and faultstring.
std::string SoapChyba(std::string_view aKod, std::string_view aText);

// A small HTML error page such as a web server or proxy sends.
std::string HtmlStranka(int aStatus, std::string_view aNadpis, std::string_view aText);

}  // namespace vendrel::sim
