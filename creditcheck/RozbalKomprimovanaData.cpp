// tCreditCheck::RozbalKomprimovanaData: XML wrapper, then Base64, then zlib.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>
#include <string>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "creditcheck/Base64.h"
#include "creditcheck/CreditCheck.h"
#include "creditcheck/Inflate.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/Utf8.h"
#include "creditcheck/Xml.h"
#include "creditcheck/XmlUtil2.h"

namespace vendrel {
namespace {

constexpr const char* kNepodariloSe = "Nepodařilo se stáhnout data.";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::size_t kZnakuUkazky = 40;

struct tParserCtxtDeleter {
  void operator()(xmlParserCtxt* aCtxt) const { xmlFreeParserCtxt(aCtxt); }
};
using tParserCtxt = std::unique_ptr<xmlParserCtxt, tParserCtxtDeleter>;

// The wrapper is a few elements around one large text node: XML_PARSE_HUGE lifts the text
// size limit. Nothing is fetched (no DTD, no external entity, no network); entities are not
// substituted. The declared encoding is ignored because the string is UTF-8 already.
constexpr int kVolbyParseru = XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::string KvalifikovaneJmeno(const xmlNode* aUzel) {
  std::string jmeno;
  if (aUzel->ns != nullptr && aUzel->ns->prefix != nullptr) {
    jmeno = reinterpret_cast<const char*>(aUzel->ns->prefix);
    jmeno += ':';
  }
  if (aUzel->name != nullptr) jmeno += reinterpret_cast<const char*>(aUzel->name);
  return jmeno;
}

// Line aCislo (from 1) of aText, lines ending with CR LF, LF or CR as the XML parser counts
// them; empty when there is no such line.
std::string_view Radek(std::string_view aText, int aCislo) {
  std::size_t zacatek = 0;
  for (int i = 1; i < aCislo; ++i) {
    const std::size_t konec = aText.find_first_of("\r\n", zacatek);
    if (konec == std::string_view::npos) return {};
    zacatek = konec + 1;
    if (aText[konec] == '\r' && zacatek < aText.size() && aText[zacatek] == '\n') ++zacatek;
  }
  const std::string_view zbytek = aText.substr(zacatek);
  return zbytek.substr(0, zbytek.find_first_of("\r\n"));
}

// The first aZnaku characters of aText (valid UTF-8), never cutting a character in two.
std::string_view PrvniZnaky(std::string_view aText, std::size_t aZnaku) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < aText.size() && n < aZnaku; ++n) {
    ++i;
    while (i < aText.size() && (static_cast<unsigned char>(aText[i]) & 0xC0) == 0x80) ++i;
  }
  return aText.substr(0, i);
}

// The parser's complaint: description, CR LF, "Line: n", CR LF, the start of that line.
[[noreturn]] void ChybaParseru(xmlParserCtxt* aCtxt, std::string_view aText) {
  const xmlError* chyba = xmlCtxtGetLastError(aCtxt);
  std::string popis = chyba != nullptr && chyba->message != nullptr
                          ? std::string(chyba->message)
                          : std::string("the XML document could not be parsed");
  while (!popis.empty() && (popis.back() == '\n' || popis.back() == '\r')) popis.pop_back();
  const int radek = chyba != nullptr ? chyba->line : 0;
  // The line may hold the very bytes that are not UTF-8; the message must stay UTF-8.
  const std::string ukazka = OpravUtf8(Radek(aText, radek).substr(0, 4 * kZnakuUkazky));
  throw tChyba(Format("%0:s\r\nLine: %1:d\r\n%2:s",
                      {OpravUtf8(popis), radek, PrvniZnaky(ukazka, kZnakuUkazky)}));
}

}  // namespace

void tCreditCheck::RozbalKomprimovanaData(std::string_view aZdroj, tPametovyProud& aCil) {
  if (aZdroj.starts_with(kBomUtf8)) aZdroj.remove_prefix(kBomUtf8.size());
  if (aZdroj.empty()) return;  // nothing to parse: no root element, nothing written
  if (aZdroj.size() > static_cast<std::size_t>(INT_MAX)) {
    throw tChyba("the XML document is too large to be parsed");
  }

  XmlInicializuj();
  tParserCtxt ctxt(xmlNewParserCtxt());
  if (!ctxt) throw tChyba("insufficient memory");
  tXmlDoc doc(xmlCtxtReadMemory(ctxt.get(), aZdroj.data(), static_cast<int>(aZdroj.size()), nullptr,
                                "UTF-8", kVolbyParseru));
  if (!doc) ChybaParseru(ctxt.get(), aZdroj);
  ctxt.reset();

  xmlNode* koren = xmlDocGetRootElement(doc.get());
  if (koren == nullptr) return;
  if (VelkaAscii(KvalifikovaneJmeno(koren)) != "CREDITCHECK") throw tChyba(kNepodariloSe);

  xmlNode* data = NajdiPodrizenyUzel(koren, "DATA");
  if (data == nullptr) throw tChyba(kNepodariloSe);

  std::string_view text;
  if (xmlNode* dite = data->children; dite != nullptr) {
    if (dite->next != nullptr ||
        (dite->type != XML_TEXT_NODE && dite->type != XML_CDATA_SECTION_NODE)) {
      throw tChyba(
          Format("Element \"%s\" does not contain a single text node", {KvalifikovaneJmeno(data)}));
    }
    if (dite->content != nullptr) text = reinterpret_cast<const char*>(dite->content);
  }
  if (text.empty()) throw tChyba(kNepodariloSe);

  std::string komprimovana = DekodujBase64(text);
  doc.reset();  // the text is no longer needed; free it before the result is built
  RozbalZlib(komprimovana, CreditCheckNastaveni().MaxRozbalenoB, aCil);
}

}  // namespace vendrel
