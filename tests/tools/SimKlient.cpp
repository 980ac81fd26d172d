/*
 * Provides the test-side client and decoders for the credit-check simulator. tSimKlient opens a
 * new HTTPS client for each call, verifying the server against a given CA file, and turns every
 * result into a tOdpovedHttp. Soap builds a SOAP 1.1 request envelope for a country and an
 * operation. The free functions parse answers with libxml2 and decode Base64 and zlib on their
 * own, so tests compare them with the simulator's encoders.
 */
#include "SimKlient.h"

#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace vendrel::sim::test {

namespace {

// The SOAP 1.1 envelope namespace, which Telo requires on both Envelope and Body and ChybaSoap
// requires on Fault.
constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// A failed transfer sets Prenos to false with the library's error text and leaves the other fields
// at their defaults. For a reply, headers that are absent come back as empty strings.
tOdpovedHttp Prevezmi(const httplib::Result& aVysledek) {
  tOdpovedHttp o;
  if (!aVysledek) {
    o.Prenos = false;
    o.Chyba = httplib::to_string(aVysledek.error());
    return o;
  }
  o.Status = aVysledek->status;
  o.Typ = aVysledek->get_header_value("Content-Type");
  o.Location = aVysledek->get_header_value("Location");
  o.SetCookie = aVysledek->get_header_value("Set-Cookie");
  o.Telo = aVysledek->body;
  return o;
}

// Escapes only & and <, which is enough for element text, the only place Soap puts these values.
std::string Escapuj(std::string_view aText) {
  std::string s;
  for (char c : aText) {
    if (c == '&')
      s += "&amp;";
    else if (c == '<')
      s += "&lt;";
    else
      s += c;
  }
  return s;
}

struct tDokument {
  // XML_PARSE_NONET forbids network fetches, and XML_PARSE_HUGE lifts libxml2's size limits for
  // large answers. The two NO flags keep parser messages off the output. On failure the
  // constructor throws with up to the first 200 characters of the text; otherwise the object owns
  // doc and frees it.
  explicit tDokument(const std::string& aText)
      : doc(xmlReadMemory(
            aText.data(), static_cast<int>(aText.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {
    if (!doc) throw std::runtime_error("not well-formed XML: " + aText.substr(0, 200));
  }
  ~tDokument() { xmlFreeDoc(doc); }
  tDokument(const tDokument&) = delete;
  tDokument& operator=(const tDokument&) = delete;
  xmlDoc* doc;
};

// A null libxml string becomes an empty view, so name and href comparisons need no null checks.
std::string_view Text(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The first element child named aJmeno (in aNs when given).
xmlNode* Potomek(xmlNode* aRodic, std::string_view aJmeno,
                 std::optional<std::string_view> aNs = std::nullopt) {
  // Only direct children are searched, and non-element nodes are skipped. Without aNs any
  // namespace matches, including none; with aNs the element must carry exactly that URI. If
  // nothing matches, the function throws instead of returning null.
  for (xmlNode* n = aRodic ? aRodic->children : nullptr; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || Text(n->name) != aJmeno) continue;
    if (aNs && (!n->ns || Text(n->ns->href) != *aNs)) continue;
    return n;
  }
  throw std::runtime_error("element " + std::string(aJmeno) + " not found");
}

std::string Obsah(xmlNode* aUzel) {
  // xmlNodeGetContent joins the text of all descendants; the result is copied before the libxml
  // buffer is freed.
  xmlChar* c = xmlNodeGetContent(aUzel);
  std::string s(Text(c));
  xmlFree(c);
  return s;
}

xmlNode* Telo(const tDokument& aDokument) {
  // The root must be Envelope in the SOAP 1.1 namespace, so an unqualified or differently
  // qualified envelope throws.
  xmlNode* obalka = xmlDocGetRootElement(aDokument.doc);
  if (!obalka || Text(obalka->name) != "Envelope" || !obalka->ns ||
      Text(obalka->ns->href) != kSoap11) {
    throw std::runtime_error("no SOAP 1.1 Envelope");
  }
  return Potomek(obalka, "Body", kSoap11);
}

}  // namespace

std::string NamespaceZeme(std::string_view aZeme) {
  return "https://ws.creditcheck-" + std::string(aZeme) + ".invalid/";
}

tSimKlient::tSimKlient(int aPort, std::filesystem::path aCaSoubor)
    : port_(aPort), ca_(std::move(aCaSoubor)) {}

std::unique_ptr<httplib::SSLClient> tSimKlient::Klient() const {
  // Making a new client per call keeps the methods const and gives every request its own
  // connection.
  auto klient = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
  klient->set_ca_cert_path(ca_.c_str());
  klient->enable_server_certificate_verification(true);
  klient->set_read_timeout(limitCteni_, 0);
  // Decompression is off, so tests see the body bytes exactly as the server sent them.
  klient->set_decompress(false);
  return klient;
}

tOdpovedHttp tSimKlient::Soap(const tSoapZadost& aZadost) const {
  const std::string ns = NamespaceZeme(aZadost.Zeme);
  // The request as the import service writes it.
  std::string telo =
      R"(<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)";
  // Hlavicka, Login and Heslo are independent, so a request can carry a header with no credentials
  // or with only one of them.
  if (aZadost.Hlavicka) {
    telo += "<SOAP-ENV:Header><NS1:CreditCheckHeader xmlns:NS1=\"" + ns + "\">";
    if (aZadost.Login)
      telo += "<Login xmlns=\"" + ns + "\">" + Escapuj(*aZadost.Login) + "</Login>";
    if (aZadost.Heslo) {
      telo += "<Password xmlns=\"" + ns + "\">" + Escapuj(*aZadost.Heslo) + "</Password>";
    }
    telo += "</NS1:CreditCheckHeader></SOAP-ENV:Header>";
  }
  telo += "<SOAP-ENV:Body><" + aZadost.Operace + " xmlns=\"" + ns +
          "\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // Without an explicit SoapAction the header is the country namespace followed by the operation
  // name.
  httplib::Headers hlavicky{
      {"SOAPAction", aZadost.SoapAction.value_or(ns + aZadost.Operace)},
      {"Accept", "*/*"},
      {"User-Agent", "VendrelTest SOAP 1.4"},
  };
  if (!aZadost.Cookie.empty()) hlavicky.emplace("Cookie", aZadost.Cookie);
  // Dotaz is appended to the path directly after .asmx, with no separator added.
  return Prevezmi(
      Klient()->Post(("/" + aZadost.Zeme + "/CreditCheckAktualizace.asmx" + aZadost.Dotaz).c_str(),
                     hlavicky, telo, "text/xml; charset=utf-8"));
}

tOdpovedHttp tSimKlient::Get(const std::string& aCesta) const {
  return Prevezmi(Klient()->Get(aCesta.c_str()));
}

tOdpovedHttp tSimKlient::Post(const std::string& aCesta, const std::string& aTelo,
                              const std::string& aTyp) const {
  return Prevezmi(Klient()->Post(aCesta.c_str(), aTelo, aTyp.c_str()));
}

tOdpovedHttp tSimKlient::Ovladej(const std::string& aFormular) const {
  return Post("/control", aFormular, "application/x-www-form-urlencoded");
}

// Reads the body as key=value lines. Lines without = are skipped, a last line without a newline
// still counts, and a later duplicate key overwrites an earlier one. A non-200 status throws.
std::map<std::string, std::string> tSimKlient::Statistika() const {
  const tOdpovedHttp o = Get("/stats");
  if (o.Status != 200) throw std::runtime_error("GET /stats failed: " + o.Chyba);
  std::map<std::string, std::string> hodnoty;
  std::size_t zacatek = 0;
  while (zacatek < o.Telo.size()) {
    std::size_t konec = o.Telo.find('\n', zacatek);
    if (konec == std::string::npos) konec = o.Telo.size();
    const std::string radek = o.Telo.substr(zacatek, konec - zacatek);
    const auto rovnitko = radek.find('=');
    if (rovnitko != std::string::npos)
      hodnoty[radek.substr(0, rovnitko)] = radek.substr(rovnitko + 1);
    zacatek = konec + 1;
  }
  return hodnoty;
}

std::string VysledekOperace(const std::string& aTelo, const std::string& aNs,
                            const std::string& aOperace) {
  tDokument dokument(aTelo);
  // The answer must be Body, then <operation>Response, then <operation>Result, both of the last
  // two in aNs; the text of the result element is returned.
  xmlNode* obal = Potomek(Telo(dokument), aOperace + "Response", aNs);
  return Obsah(Potomek(obal, aOperace + "Result", aNs));
}

tChybaSoap ChybaSoap(const std::string& aTelo) {
  tDokument dokument(aTelo);
  xmlNode* chyba = Potomek(Telo(dokument), "Fault", kSoap11);
  // faultcode and faultstring are looked up without a namespace check, since they may be
  // unqualified under SOAP 1.1.
  return {Obsah(Potomek(chyba, "faultcode")), Obsah(Potomek(chyba, "faultstring"))};
}

std::string DataDokumentu(const std::string& aDokument) {
  tDokument dokument(aDokument);
  xmlNode* koren = xmlDocGetRootElement(dokument.doc);
  // The document's root must be named CREDITCHECK, and the text of its first DATA child is
  // returned.
  if (!koren || Text(koren->name) != "CREDITCHECK") throw std::runtime_error("no CREDITCHECK");
  return Obsah(Potomek(koren, "DATA"));
}

std::string DekodujBase64(std::string_view aText) {
  std::string vystup;
  // bity takes 6 bits per character, and a byte is emitted once 8 are pending. For Zg==, Z=25 and
  // g=32 give 1632 with 12 bits pending; 1632>>4 is 102, which is f, and the remaining 4 bits are
  // dropped. Padding, line breaks and any other character are skipped, and bits shifted past 32 do
  // no harm because only the low pending bits are read.
  std::uint32_t bity = 0;
  int pocet = 0;
  for (char c : aText) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    bity = (bity << 6) | static_cast<std::uint32_t>(v);
    pocet += 6;
    if (pocet >= 8) {
      pocet -= 8;
      vystup += static_cast<char>((bity >> pocet) & 0xFF);
    }
  }
  return vystup;
}

tRozbaleni Rozbal(std::string_view aZlib, std::uint64_t aUchovat) {
  tRozbaleni r;
  z_stream z{};
  // uklid calls inflateEnd on every way out of the function.
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit failed");
  std::unique_ptr<z_stream, int (*)(z_stream*)> uklid(&z, inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aZlib.data()));
  z.avail_in = static_cast<uInt>(aZlib.size());
  // Output goes through a 1 MiB buffer. Only the first aUchovat bytes are kept while Celkem counts
  // all of them, so large streams are measured without being held.
  std::string buf(1 << 20, '\0');
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buf.data());
    z.avail_out = static_cast<uInt>(buf.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t ziskano = buf.size() - z.avail_out;
    r.Celkem += ziskano;
    if (r.Data.size() < aUchovat) {
      r.Data.append(buf.data(), std::min<std::uint64_t>(ziskano, aUchovat - r.Data.size()));
    }
    // Z_STREAM_END means the stream is complete and its checksum has been checked.
    if (rc == Z_STREAM_END) {
      r.Konec = true;
      break;
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
      r.ChybaDat = true;
      break;
    }
    // Stops when no more progress is possible: on Z_BUF_ERROR, or when the input is used up and
    // the buffer was not filled. A truncated stream therefore ends with both Konec and ChybaDat
    // false. A full buffer loops again because more output may be waiting.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && ziskano < buf.size())) break;
  }
  return r;
}

// Splits only on CRLF, so a bare LF stays inside its line. A final CRLF adds no empty line and an
// empty text gives no lines, which is why 5000 terminated lines give 5000 entries.
std::vector<std::string> Radky(const std::string& aText) {
  std::vector<std::string> radky;
  std::size_t zacatek = 0;
  while (zacatek < aText.size()) {
    std::size_t konec = aText.find("\r\n", zacatek);
    if (konec == std::string::npos) konec = aText.size();
    radky.push_back(aText.substr(zacatek, konec - zacatek));
    zacatek = konec + 2;
  }
  return radky;
}

}  // namespace vendrel::sim::test
