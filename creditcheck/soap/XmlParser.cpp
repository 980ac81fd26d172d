#include "creditcheck/XmlParser.h"

#include <libxml/SAX2.h>

#include <climits>
#include <memory>
#include <string>

#include "common/Chyba.h"
#include "common/CiziText.h"

namespace vendrel {
namespace {

struct tParserCtxtDeleter {
  void operator()(xmlParserCtxt* aCtxt) const { xmlFreeParserCtxt(aCtxt); }
};

struct tStavParseru {
  std::string PrvniChyba;
  bool Dtd = false;
};

// Structured error handler: keeps the first fatal error for the message; having a handler also
// keeps libxml2 from printing to standard error.
void ZachytChybu(void* aCtxt, xmlError* aChyba) {
  auto* stav = static_cast<tStavParseru*>(static_cast<xmlParserCtxt*>(aCtxt)->_private);
  if (aChyba == nullptr || aChyba->level != XML_ERR_FATAL || !stav->PrvniChyba.empty()) return;
  stav->PrvniChyba = aChyba->message != nullptr ? aChyba->message : "";
  while (!stav->PrvniChyba.empty() &&
         (stav->PrvniChyba.back() == '\n' || stav->PrvniChyba.back() == '\r')) {
    stav->PrvniChyba.pop_back();
  }
}

// A document type declaration alone is harmless (no external subset is ever loaded); an
// internal subset could declare entities, so parsing stops before it is read.
void OdmitniDtd(void* aCtxt, const xmlChar* aJmeno, const xmlChar* aExternalId,
                const xmlChar* aSystemId) {
  auto* ctxt = static_cast<xmlParserCtxt*>(aCtxt);
  if (MaVnitrniDtd(ctxt)) {
    static_cast<tStavParseru*>(ctxt->_private)->Dtd = true;
    xmlStopParser(ctxt);
    return;
  }
  xmlSAX2InternalSubset(aCtxt, aJmeno, aExternalId, aSystemId);
}

}  // namespace

tXmlDoc ParsujXml(std::string_view aData) {
  XmlInicializuj();
  if (aData.size() > static_cast<std::size_t>(INT_MAX)) {
    throw tChyba("XML document is too large to be parsed");
  }
  OverTvarXml(aData);
  std::unique_ptr<xmlParserCtxt, tParserCtxtDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt || ctxt->sax == nullptr) throw tChyba("Cannot create the XML parser");
  tStavParseru stav;
  ctxt->_private = &stav;
  ctxt->sax->serror = ZachytChybu;
  ctxt->sax->internalSubset = OdmitniDtd;
  tXmlDoc doc(xmlCtxtReadMemory(ctxt.get(), aData.data(), static_cast<int>(aData.size()), nullptr,
                                nullptr, XML_PARSE_HUGE | XML_PARSE_NONET));
  if (stav.Dtd) throw tChyba("DTD is not allowed in a SOAP message");
  if (!doc || !ctxt->wellFormed) {
    // libxml2 quotes names and text of the document in its messages.
    throw tChyba(stav.PrvniChyba.empty() ? std::string("The XML document is not well-formed")
                                         : CiziText(stav.PrvniChyba));
  }
  return doc;
}

}  // namespace vendrel
