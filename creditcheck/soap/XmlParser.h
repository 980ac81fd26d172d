// Parsing outside XML (SOAP responses, XML-content values) into a libxml2 document: text nodes
// beyond 10 MB allowed, no network access and no external subset, an internal DTD subset
// refused (so no entity expansion can be triggered from outside), nothing printed to standard
// error. A document that
// is not well-formed fails with the parser's first fatal message. The character encoding comes
// from the document itself (byte-order mark, XML declaration, else UTF-8).
// Thread-safe: every call has its own parser context.
#pragma once

#include <string_view>

#include "creditcheck/Xml.h"

namespace vendrel {

// Throws tChyba; never returns an empty document.
tXmlDoc ParsujXml(std::string_view aData);

}  // namespace vendrel
