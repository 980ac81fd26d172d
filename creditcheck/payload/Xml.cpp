/*
 * Guards XML from outside before libxml2 parses it, and wraps a few libxml2 calls. OverTvarXml
 * walks the text once, from one "<" to the next. Comments, CDATA and processing instructions are
 * skipped to their closing sequence with Za; any other markup is skipped to its ">" with
 * ZaZnackou, which also counts the "=" signs of a start tag. A start tag that is not self-closing
 * raises the depth, and an end tag lowers it. The other functions initialise libxml2 once, dump a
 * node to text, read a node's local name and detect an internal DTD subset.
 */
#include "creditcheck/Xml.h"

#include <mutex>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {
namespace {

// The position behind aKonec found at or after aOd, or npos.
std::size_t Za(std::string_view aXml, std::size_t aOd, std::string_view aKonec) {
  // A missing aKonec gives npos, which OverTvarXml takes as the end of its scan.
  const std::size_t i = aXml.find(aKonec, aOd);
  return i == std::string_view::npos ? i : i + aKonec.size();
}

// The position behind the ">" that ends the markup at aOd; quoted text is skipped, and so is
// a bracketed part (the internal subset of a document type declaration).
std::size_t ZaZnackou(std::string_view aXml, std::size_t aOd, int& aRovnitek) {
  int zavorky = 0;
  for (std::size_t i = aOd; i < aXml.size(); ++i) {
    switch (aXml[i]) {
      case '"':
      case '\'':
        // Jumps to the matching closing quote, and the loop's ++i then steps past it, so ">", "="
        // and brackets inside quoted values are not counted. An unclosed quote gives npos.
        i = aXml.find(aXml[i], i + 1);
        if (i == std::string_view::npos) return i;
        break;
      case '=':
        ++aRovnitek;
        break;
      case '[':
        ++zavorky;
        break;
      case ']':
        --zavorky;
        break;
      case '>':
        // Inside "[...]", a ">" ends only a declaration of the internal subset, not the markup
        // itself.
        if (zavorky <= 0) return i + 1;
        break;
      default:
        break;
    }
  }
  return std::string_view::npos;
}

}  // namespace

void OverTvarXml(std::string_view aXml) {
  int hloubka = 0;
  for (std::size_t i = aXml.find('<'); i != std::string_view::npos; i = aXml.find('<', i)) {
    const std::string_view zbytek = aXml.substr(i + 1);
    int rovnitek = 0;
    if (zbytek.starts_with("!--")) {
      // aXml[i] is "<", so i + 4 is the first position after "<!--"; likewise i + 9 is after
      // "<![CDATA[" and i + 2 is after "<?".
      i = Za(aXml, i + 4, "-->");
    } else if (zbytek.starts_with("![CDATA[")) {
      i = Za(aXml, i + 9, "]]>");
    } else if (zbytek.starts_with("?")) {
      i = Za(aXml, i + 2, "?>");
    } else if (zbytek.starts_with("!") || zbytek.starts_with("/")) {
      if (zbytek.starts_with("/")) --hloubka;
      i = ZaZnackou(aXml, i + 1, rovnitek);
    } else {
      // A start tag: in it, every "=" outside quotes belongs to one attribute.
      i = ZaZnackou(aXml, i + 1, rovnitek);
      if (rovnitek > kMaxAtributuXml) {
        throw tChyba(Format("XML element with more than %d attributes", {kMaxAtributuXml}));
      }
      // i stands just behind ">", so aXml[i - 2] is the character before it. In "<a/>" that
      // character is "/", and the depth is not raised.
      if (i != std::string_view::npos && aXml[i - 2] != '/' && ++hloubka > kMaxHloubkaXml) {
        throw tChyba(Format("XML elements nested deeper than %d levels", {kMaxHloubkaXml}));
      }
    }
    if (i == std::string_view::npos) return;
  }
}

bool MaVnitrniDtd(const xmlParserCtxt* aCtxt) {
  // Looks at the next unread character of the parser's current input; a null input or cursor gives
  // false.
  return aCtxt->input != nullptr && aCtxt->input->cur != nullptr && *aCtxt->input->cur == '[';
}

void XmlInicializuj() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string XmlMarkup(xmlNode* aUzel) {
  if (aUzel == nullptr) return {};
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), &xmlBufferFree);
  if (!buf) return {};
  // Level 0 and format 0 write the node without added indentation or line breaks.
  xmlNodeDump(buf.get(), aUzel->doc, aUzel, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf.get())),
                     static_cast<std::size_t>(xmlBufferLength(buf.get())));
}

std::string XmlLocalName(const xmlNode* aUzel) {
  if (aUzel == nullptr || aUzel->name == nullptr) return {};
  if (aUzel->type != XML_ELEMENT_NODE && aUzel->type != XML_ATTRIBUTE_NODE) return {};
  return reinterpret_cast<const char*>(aUzel->name);
}

}  // namespace vendrel
