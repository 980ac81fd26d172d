#include "creditcheck/RozbalKomprimovanaData.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <string>

#include "common/Chyba.h"
#include "common/CiziText.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/Utf8.h"
#include "creditcheck/Base64.h"
#include "creditcheck/Inflate.h"
#include "creditcheck/Xml.h"
#include "creditcheck/XmlUtil2.h"

namespace vendrel {
namespace {

constexpr const char* kNepodariloSe = "Nepodařilo se stáhnout data.";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::size_t kZnakuUkazky = 40;
constexpr std::size_t kKusXmlB = 256 * 1024;  // the string is handed to the parser in such pieces

struct tParserCtxtDeleter {
  void operator()(xmlParserCtxt* aCtxt) const { xmlFreeParserCtxt(aCtxt); }
};
using tParserCtxt = std::unique_ptr<xmlParserCtxt, tParserCtxtDeleter>;

// The wrapper is a few elements around one large text node: XML_PARSE_HUGE lifts the limit of
// 10 MB that libxml2's push parser puts on a CDATA section (plain text is streamed anyway). It
// also lifts libxml2's entity amplification guard, which is why an internal DTD subset is
// refused (OdmitniDtd): without one there is no entity that could expand, and the size of the
// whole string is bounded by the download. Nothing is fetched (no external subset, no network);
// entities are not substituted. The declared encoding is ignored because the string is UTF-8.
constexpr int kVolbyParseru = XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The string is UTF-8. Naming that encoding to libxml2 costs a conversion pass over the whole
// input, so it is named only where the parser's own detection (first bytes) would guess another.
const char* VynuceneKodovani(std::string_view aText) {
  if (aText.size() < 4) return nullptr;
  const int odhad = xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(aText.data()), 4);
  return odhad == XML_CHAR_ENCODING_NONE || odhad == XML_CHAR_ENCODING_UTF8 ? nullptr : "UTF-8";
}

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
  // Both quote the document: one line each, as any outside text in a message.
  const std::string ukazka = CiziText(Radek(aText, radek), kZnakuUkazky);
  throw tChyba(Format("%0:s\r\nLine: %1:d\r\n%2:s",
                      {CiziText(popis), radek, PrvniZnaky(ukazka, kZnakuUkazky)}));
}

// ---- the DATA text, decoded and inflated while the parser reads it ----
//
// The parser builds the document as usual, except for the text of the DATA element: that is
// passed through Base64 and zlib as it arrives, and the element gets an empty stand-in node of
// the same kind, so the checks on the finished document see the same nodes as without the
// streaming. This spares a copy of the text (tens of MB) and the decode pass over it.
// Only the first text or CDATA run of the element is streamed; any further content makes the
// element invalid anyway.

constexpr std::size_t kDavkaB = 64 * 1024;  // decoded bytes handed to zlib at once

struct tProud {
  explicit tProud(std::uint64_t aLimitB) : zlib(aLimitB) {}

  xmlNode* koren = nullptr;     // the root element, when it is named CREDITCHECK
  xmlNode* data = nullptr;      // the first DATA element among its children
  xmlNode* zastupce = nullptr;  // the stand-in for the streamed text in data
  std::size_t delkaTextu = 0;   // bytes of the streamed text
  tBase64Dekoder base64;
  std::string davka;  // decoded bytes not yet inflated
  tZlibRozbalovac zlib;
  std::exception_ptr chyba;  // the first failure of Base64 or zlib, reported after the checks
  bool zlibData = false;     // some decoded bytes have gone to zlib
  bool dtd = false;          // an internal DTD subset stopped the parser

  // Runs aPrace unless an earlier step failed; a failure is kept, never thrown through the
  // parser's C frames.
  template <class F>
  void Zkus(F&& aPrace) {
    if (chyba) return;
    try {
      aPrace();
    } catch (...) {
      chyba = std::current_exception();
    }
  }

  void Pridej(const xmlChar* aText, int aDelka) {
    delkaTextu += static_cast<std::size_t>(aDelka);
    Zkus([&] {
      base64.Pridej(
          std::string_view(reinterpret_cast<const char*>(aText), static_cast<std::size_t>(aDelka)),
          davka);
      Inflatuj();
    });
  }

  // Decodes and inflates the run at the start of aText that needs no parser (Base64 characters,
  // "=" and blanks), all but its last kOstatekB bytes: the parser reads those, so that whatever
  // ends the run meets the parser inside text, as it would have. Returns how much was decoded
  // and adds its LF bytes to aLf; stops early after a failure.
  std::size_t PridejCistyZacatek(std::string_view aText, std::size_t& aLf) {
    std::size_t precteno = 0;
    while (!chyba) {
      const std::string_view kus = aText.substr(precteno, kKusPrimoB);
      if (kus.empty()) break;
      const tBase64Dekoder predtim = base64;
      const std::size_t bylo = davka.size();
      std::size_t n = 0;
      std::size_t lf = 0;
      Zkus([&] { n = base64.PridejCistyZacatek(kus, davka, lf); });
      std::size_t konecBehu = precteno + n;
      if (n == kus.size()) {
        const std::size_t dal = DelkaCistehoZacatku(aText.substr(konecBehu, kOstatekB));
        if (dal == kOstatekB) {  // the run goes on past this piece and the bytes kept back
          Zkus([&] { Inflatuj(); });
          precteno += n;
          aLf += lf;
          continue;
        }
        konecBehu += dal;
      }
      // The run ends in this piece or just behind it: the piece again, without the last bytes.
      // Earlier pieces left at least kOstatekB bytes of the run behind them.
      base64 = predtim;
      davka.resize(bylo);
      const std::size_t n2 =
          konecBehu - precteno > kOstatekB ? konecBehu - precteno - kOstatekB : 0;
      Zkus([&] {
        base64.PridejCistyZacatek(kus.substr(0, n2), davka, aLf);
        Inflatuj();
      });
      precteno += n2;
      break;
    }
    delkaTextu += precteno;
    return precteno;
  }

 private:
  static constexpr std::size_t kKusPrimoB = 256 * 1024;
  static constexpr std::size_t kOstatekB = 64;

  void Inflatuj() {
    if (davka.size() < kDavkaB) return;
    zlibData = true;
    zlib.Pridej(davka);
    davka.clear();
  }
};

tProud& Stav(void* aCtx) {
  return *static_cast<tProud*>(static_cast<xmlParserCtxt*>(aCtx)->_private);
}

// As in a SOAP message: a bare document type declaration passes, an internal subset stops the
// parser before any entity is declared.
void OdmitniDtd(void* aCtx, const xmlChar* aJmeno, const xmlChar* aExternalId,
                const xmlChar* aSystemId) {
  auto* ctxt = static_cast<xmlParserCtxt*>(aCtx);
  if (MaVnitrniDtd(ctxt)) {
    Stav(aCtx).dtd = true;
    xmlStopParser(ctxt);
    return;
  }
  xmlSAX2InternalSubset(aCtx, aJmeno, aExternalId, aSystemId);
}

void ZacatekElementu(void* aCtx, const xmlChar* aJmeno, const xmlChar* aPrefix, const xmlChar* aUri,
                     int aNs, const xmlChar** aNamespaces, int aAtributu, int aVychozich,
                     const xmlChar** aAtributy) {
  xmlSAX2StartElementNs(aCtx, aJmeno, aPrefix, aUri, aNs, aNamespaces, aAtributu, aVychozich,
                        aAtributy);
  xmlNode* uzel = static_cast<xmlParserCtxt*>(aCtx)->node;
  if (uzel == nullptr || uzel->parent == nullptr) return;
  tProud& stav = Stav(aCtx);
  if (uzel->parent->type == XML_DOCUMENT_NODE) {
    if (VelkaAscii(KvalifikovaneJmeno(uzel)) == "CREDITCHECK") stav.koren = uzel;
  } else if (stav.data == nullptr && stav.koren != nullptr && uzel->parent == stav.koren &&
             StejneBezVelikostiAscii(XmlLocalName(uzel), "DATA")) {
    stav.data = uzel;
  }
}

// True when a text run of kind aDruh in the current element belongs to the streamed text:
// the first child of DATA, or more of that same run (the parser joins adjacent runs of one kind).
bool Streamovat(xmlParserCtxt* aCtxt, tProud& aStav, xmlElementType aDruh) {
  xmlNode* data = aStav.data;
  if (data == nullptr || aCtxt->node != data) return false;
  if (data->children == nullptr) {
    const xmlChar* const kPrazdny = reinterpret_cast<const xmlChar*>("");
    xmlNode* zastupce = aDruh == XML_TEXT_NODE ? xmlNewDocText(aCtxt->myDoc, kPrazdny)
                                               : xmlNewCDataBlock(aCtxt->myDoc, kPrazdny, 0);
    if (zastupce == nullptr) {
      aStav.Zkus([] { throw tChyba("insufficient memory"); });
      return false;
    }
    xmlAddChild(data, zastupce);
    aStav.zastupce = zastupce;
    return true;
  }
  return data->children == aStav.zastupce && data->last == aStav.zastupce &&
         aStav.zastupce->type == aDruh;
}

// Text (kDruh XML_TEXT_NODE) or CDATA content: streamed, or built as usual by aVychozi.
template <xmlElementType kDruh, void (*kVychozi)(void*, const xmlChar*, int)>
void Obsah(void* aCtx, const xmlChar* aText, int aDelka) {
  tProud& stav = Stav(aCtx);
  if (Streamovat(static_cast<xmlParserCtxt*>(aCtx), stav, kDruh)) {
    stav.Pridej(aText, aDelka);
  } else {
    kVychozi(aCtx, aText, aDelka);
  }
}

// ---- the bulk of the DATA text, read past the parser ----
//
// A payload is megabytes of Base64 in lines of 76 characters, and the parser hands text on line
// by line: reading it through the parser cost a quarter more than the Base64 decode and inflate
// themselves. Base64 characters, "=" and blanks stand for themselves in XML character data, so
// a run of them right behind the DATA start tag can go straight to Base64 and zlib; the parser
// gets the rest of the string behind the run, as if the run were the text it had streamed. This
// is done only where the parser's state shows that it has read exactly the string up to that
// start tag and nothing after it, without an encoding conversion.

// DATA must begin within so many bytes and pieces: the parser looks through what it holds again
// at every piece, and a wrapper has a handful of tags in front of DATA.
constexpr std::ptrdiff_t kPrimoDoB = 64 * 1024;
constexpr int kPrimoKusu = 64;

// When the parser stands right behind the start tag of the streamed DATA element, has read all
// of aZdroj in front of aZbytek and nothing more, and has found no fault: decodes the run at the
// start of aZbytek and puts the stand-in text node in place, as for the first text the parser
// would have streamed. Returns the run, empty when there is none or the parser stands elsewhere.
std::string_view CtiPrimo(xmlParserCtxt* aCtxt, tProud& aStav, std::string_view aZdroj,
                          std::string_view aZbytek) {
  const auto podano = static_cast<std::size_t>(aZbytek.data() - aZdroj.data());
  if (aStav.data == nullptr || aCtxt->node != aStav.data || aStav.data->children != nullptr ||
      aCtxt->instate != XML_PARSER_CONTENT || !aCtxt->wellFormed || aCtxt->disableSAX != 0 ||
      aStav.chyba || podano == 0 || aZdroj[podano - 1] != '>' ||
      xmlByteConsumed(aCtxt) != static_cast<long>(podano)) {
    return {};
  }
  std::size_t lf = 0;
  const std::string_view beh = aZbytek.substr(0, aStav.PridejCistyZacatek(aZbytek, lf));
  if (beh.empty()) return beh;
  Streamovat(aCtxt, aStav, XML_TEXT_NODE);  // a failure is kept in aStav
  // The parser's line count goes on as if it had read the run (it counts LF bytes in text).
  aCtxt->input->line += static_cast<int>(
      std::min<std::size_t>(lf, static_cast<std::size_t>(INT_MAX - aCtxt->input->line)));
  return beh;
}

}  // namespace

void RozbalKomprimovanaData(std::string_view aZdroj, tPametovyProud& aCil,
                            std::uint64_t aMaxRozbalenoB) {
  if (aZdroj.starts_with(kBomUtf8)) aZdroj.remove_prefix(kBomUtf8.size());
  // An answer without a payload is no list, not even an empty one: importing it would delete
  // every subject of the kind. An empty list comes as a zlib stream of an empty text.
  if (OrizniRidici(aZdroj).empty()) throw tChyba(kNepodariloSe);
  OverTvarXml(aZdroj);

  XmlInicializuj();
  tProud stav(aMaxRozbalenoB);
  // The push parser takes the string in pieces and keeps only what it has not read yet; reading
  // the whole string at once would first copy it (tens of MB) into the parser.
  tParserCtxt ctxt(xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr));
  if (!ctxt || ctxt->sax == nullptr) throw tChyba("insufficient memory");
  const char* const kodovani = VynuceneKodovani(aZdroj);
  if (kodovani != nullptr && xmlCtxtResetPush(ctxt.get(), nullptr, 0, nullptr, kodovani) != 0) {
    throw tChyba("insufficient memory");
  }
  if (xmlCtxtUseOptions(ctxt.get(), kVolbyParseru) != 0) {
    throw tChyba("libxml2 does not support the parser options");
  }
  ctxt->_private = &stav;
  ctxt->sax->startElementNs = ZacatekElementu;
  ctxt->sax->internalSubset = OdmitniDtd;
  // Blank text goes the same way as other text, as it does when both handlers are the same.
  ctxt->sax->characters = Obsah<XML_TEXT_NODE, xmlSAX2Characters>;
  ctxt->sax->ignorableWhitespace = ctxt->sax->characters;
  ctxt->sax->cdataBlock = Obsah<XML_CDATA_SECTION_NODE, xmlSAX2CDataBlock>;
  // Inside a CDATA section the push parser (libxml2 2.9) keeps the section until its end
  // and looks through all it holds again at every piece: with fixed pieces a 30 MB section took
  // seconds. There the piece doubles, so the section costs a few passes; text is handed on as
  // it comes, so the pieces stay small there and so does the parser's buffer.
  //
  // The bulk of the DATA text is read past the parser (CtiPrimo): until DATA has begun,
  // the parser gets the string up to each ">", so that a piece ends right behind its start tag.
  std::size_t kus = kKusXmlB;
  bool primo = kodovani == nullptr;
  int kusu = 0;
  for (std::string_view zbytek = aZdroj;;) {
    std::size_t n = std::min({kus, zbytek.size(), std::size_t{INT_MAX}});
    if (primo) {
      if (const std::size_t gt = zbytek.substr(0, n).find('>'); gt != zbytek.npos) n = gt + 1;
    }
    const bool posledni = n == zbytek.size();
    // The result code is the last error, which the context keeps; wellFormed decides below.
    (void)xmlParseChunk(ctxt.get(), zbytek.data(), static_cast<int>(n), posledni ? 1 : 0);
    zbytek.remove_prefix(n);
    if (posledni || ctxt->instate == XML_PARSER_EOF) break;  // the end, or a fatal error
    if (primo && (stav.data != nullptr || ++kusu == kPrimoKusu ||
                  zbytek.data() - aZdroj.data() >= kPrimoDoB)) {
      primo = false;
      zbytek.remove_prefix(CtiPrimo(ctxt.get(), stav, aZdroj, zbytek).size());
    }
    kus = ctxt->instate == XML_PARSER_CDATA_SECTION ? std::min(kus * 2, std::size_t{INT_MAX})
                                                    : kKusXmlB;
  }
  tXmlDoc doc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  if (stav.dtd) throw tChyba("DTD is not allowed in the payload");
  if (!ctxt->wellFormed || !doc) ChybaParseru(ctxt.get(), aZdroj);
  ctxt.reset();

  xmlNode* koren = xmlDocGetRootElement(doc.get());
  if (koren == nullptr) throw tChyba(kNepodariloSe);
  if (VelkaAscii(KvalifikovaneJmeno(koren)) != "CREDITCHECK") throw tChyba(kNepodariloSe);

  xmlNode* data = NajdiPodrizenyUzel(koren, "DATA");
  if (data == nullptr) throw tChyba(kNepodariloSe);
  if (data != stav.data) throw tChyba("the DATA element was not recognised while parsing");

  if (xmlNode* dite = data->children; dite != nullptr) {
    if (dite->next != nullptr ||
        (dite->type != XML_TEXT_NODE && dite->type != XML_CDATA_SECTION_NODE)) {
      throw tChyba(
          Format("Element \"%s\" does not contain a single text node", {KvalifikovaneJmeno(data)}));
    }
  }
  // The single child is the stand-in; its text went through Base64 and zlib already.
  if (stav.delkaTextu == 0) throw tChyba(kNepodariloSe);
  doc.reset();

  stav.Zkus([&] { stav.zlib.Pridej(stav.davka); });
  if (stav.chyba) std::rethrow_exception(stav.chyba);
  // Text without a single Base64 character holds no zlib stream at all: no payload either.
  if (!stav.zlibData && stav.davka.empty()) throw tChyba(kNepodariloSe);
  stav.zlib.Dokonci(aCil);
}

}  // namespace vendrel
