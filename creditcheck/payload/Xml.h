// Small RAII and helper layer over libxml2 shared by the SOAP reader and the payload unpacker.
// libxml2 is initialised once per process (XmlInicializuj); documents are owned by tXmlDoc and
// freed with it. Thread-safe as libxml2 is after initialisation: one document per thread.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace vendrel {

struct tXmlDocDeleter {
  void operator()(xmlDoc* aDoc) const { xmlFreeDoc(aDoc); }
};
using tXmlDoc = std::unique_ptr<xmlDoc, tXmlDocDeleter>;

// Initialises libxml2 once per process; cheap to call again.
void XmlInicializuj();

// The XML markup of a node (element with its content, text escaped), as libxml2 writes it.
std::string XmlMarkup(xmlNode* aUzel);

// The most attributes (namespace declarations included) of one element, and the deepest nesting
// of elements, in XML from outside. The services' documents have a handful of each.
inline constexpr int kMaxAtributuXml = 256;
inline constexpr int kMaxHloubkaXml = 256;

// Checks the markup of XML from outside in one linear pass before libxml2 reads it, because
// libxml2 spends time quadratic in the attributes of one element (its duplicate check and its
// attribute list): 100,000 attributes in 1 MB take minutes. Throws tChyba "XML element with
// more than N attributes" or "XML elements nested deeper than N levels". For a well-formed
// document the counts are exact; other documents fail in the parser anyway.
void OverTvarXml(std::string_view aXml);

// For an internalSubset handler: true when the document type declaration being read has an
// internal subset, which could declare entities; the handler then stops the parser.
bool MaVnitrniDtd(const xmlParserCtxt* aCtxt);

// The local name of a node ("" for nodes without a name, such as text and comments).
std::string XmlLocalName(const xmlNode* aUzel);

}  // namespace vendrel
