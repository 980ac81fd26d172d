#include "creditcheck/XmlUtil2.h"

#include "common/Kodovani.h"
#include "creditcheck/Xml.h"

namespace vendrel {

xmlNode* NajdiPodrizenyUzel(xmlNode* aUzel, std::string_view aCesta) {
  // Iterative descent: a long path cannot deepen the call stack.
  while (aUzel != nullptr) {
    const std::size_t lomitko = aCesta.find('\\');
    const std::string_view hlava = aCesta.substr(0, lomitko);
    xmlNode* shoda = nullptr;
    for (xmlNode* dite = aUzel->children; dite != nullptr; dite = dite->next) {
      if (StejneBezVelikostiAscii(XmlLocalName(dite), hlava)) {
        shoda = dite;
        break;
      }
    }
    // Nothing after the separator names no further level: "A\\" is "A".
    if (shoda == nullptr || lomitko == std::string_view::npos || lomitko + 1 == aCesta.size()) {
      return shoda;
    }
    aUzel = shoda;
    aCesta.remove_prefix(lomitko + 1);
  }
  return nullptr;
}

}  // namespace vendrel
