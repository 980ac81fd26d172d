/*
 * Finds a service operation by exact name and builds its SOAPAction by substituting the
 * operation's name into the rule.
 */
#include "creditcheck/SoapSluzba.h"

namespace vendrel {

const tSoapOperace* tSoapSluzba::NajdiOperaci(std::string_view aNazev) const {
  for (const tSoapOperace* o : Operace) {
    if (o->Nazev == aNazev) return o;
  }
  return nullptr;
}

std::string tSoapSluzba::SoapAction(const tSoapOperace& aOperace) const {
  static constexpr std::string_view kMisto = "%operationName%";
  std::string s(SoapActionVzor);
  const std::size_t i = s.find(kMisto);
  // Only the first placeholder is replaced; a rule without one is returned unchanged.
  if (i != std::string::npos) s.replace(i, kMisto.size(), aOperace.Nazev);
  return s;
}

}  // namespace vendrel
