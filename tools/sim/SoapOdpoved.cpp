/*
 * Builds each outgoing document by plain string concatenation. Every SOAP body starts with the
 * shared envelope opening, adds its own elements and ends with the fixed envelope close. All
 * caller text passes through EscapujXml, so payloads and fault messages cannot break the markup. A
 * DokumentDat result handed to OdpovedOperace is therefore escaped once more and travels as text
 * inside the Result element.
 */
#include "tools/sim/SoapOdpoved.h"

#include "tools/sim/Base64.h"
#include "tools/sim/Sluzba.h"

namespace vendrel::sim {

namespace {

constexpr std::string_view kXmlDeklarace = R"(<?xml version="1.0" encoding="utf-8"?>)";

// The root declares the soap, xsi and xsd prefixes, so the Body content and Fault can use soap:
// without declaring it again.
std::string ZacatekObalky() {
  std::string s(kXmlDeklarace);
  s += "<soap:Envelope xmlns:soap=\"";
  s += kSoap11Ns;
  s += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
  return s;
}

constexpr std::string_view kKonecObalky = "</soap:Body></soap:Envelope>";

}  // namespace

// Works byte by byte, so UTF-8 sequences pass unchanged because none of their bytes match a case.
// The reserve allows one sixteenth for entity growth: 1600 input bytes reserve 1700, and heavier
// escaping only costs a reallocation.
std::string EscapujXml(std::string_view aText) {
  std::string s;
  s.reserve(aText.size() + aText.size() / 16);
  for (char c : aText) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\r':
        s += "&#13;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

std::string DokumentDat(std::string_view aZlib) {
  std::string s(kXmlDeklarace);
  s += "<CREDITCHECK><DATA>";
  s += KodujBase64(aZlib);
  s += "</DATA></CREDITCHECK>";
  return s;
}

std::string OdpovedOperace(std::string_view aNamespace, std::string_view aOperace,
                           std::string_view aVysledek) {
  std::string s = ZacatekObalky();
  // Reserves the escaped result with the same one-sixteenth allowance plus 256 bytes for the
  // element names and namespace, so a payload of tens of megabytes is appended without repeated
  // regrowth.
  s.reserve(s.size() + aVysledek.size() + aVysledek.size() / 16 + 256);
  s += '<';
  s += aOperace;
  s += "Response xmlns=\"";
  s += EscapujXml(aNamespace);
  s += "\"><";
  s += aOperace;
  s += "Result>";
  s += EscapujXml(aVysledek);
  s += "</";
  s += aOperace;
  s += "Result></";
  s += aOperace;
  s += "Response>";
  s += kKonecObalky;
  return s;
}

std::string SoapChyba(std::string_view aKod, std::string_view aText) {
  std::string s = ZacatekObalky();
  s += "<soap:Fault><faultcode>";
  s += EscapujXml(aKod);
  s += "</faultcode><faultstring>";
  s += EscapujXml(aText);
  s += "</faultstring><detail /></soap:Fault>";
  s += kKonecObalky;
  return s;
}

std::string HtmlStranka(int aStatus, std::string_view aNadpis, std::string_view aText) {
  // The title is built once and used for both title and h1; status 404 with "Not Found" gives "404
  // Not Found".
  const std::string nadpis = std::to_string(aStatus) + " " + EscapujXml(aNadpis);
  return "<!DOCTYPE html>\r\n<html><head><title>" + nadpis + "</title></head><body><h1>" + nadpis +
         "</h1><p>" + EscapujXml(aText) + "</p></body></html>\r\n";
}

}  // namespace vendrel::sim
