#include "creditcheck/Xml.h"

#include <mutex>

namespace vendrel {

void XmlInicializuj() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string XmlMarkup(xmlNode* aUzel) {
  if (aUzel == nullptr) return {};
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), &xmlBufferFree);
  if (!buf) return {};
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
