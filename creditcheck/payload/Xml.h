// Small RAII and helper layer over libxml2 shared by the SOAP reader and the payload unpacker.
// libxml2 is initialised once per process (XmlInicializuj); documents are owned by tXmlDoc and
// freed with it. Thread-safe as libxml2 is after initialisation: one document per thread.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace vendrel {

struct tXmlDocDeleter {
  void operator()(xmlDoc* aDoc) const { xmlFreeDoc(aDoc); }
};
using tXmlDoc = std::unique_ptr<xmlDoc, tXmlDocDeleter>;

// Initialises libxml2 once per process; cheap to call again.
void XmlInicializuj();

// The XML markup of a node (element with its content, text escaped), as libxml2 writes it.
std::string XmlMarkup(xmlNode* aUzel);

// The local name of a node ("" for nodes without a name, such as text and comments).
std::string XmlLocalName(const xmlNode* aUzel);

}  // namespace vendrel
