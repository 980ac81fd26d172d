// The generic SOAP header base: an element of a service namespace that a proxy writes into the
// Header of a request (CreditCheckAktualizaceSoap::SendHeader) or reads from a response.
// The optional mustUnderstand flag and actor are written only when set.
// Not thread-safe; a header object belongs to its creator, a proxy only borrows it for a call.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

namespace vendrel {

class tSoapHeader {
 public:
  virtual ~tSoapHeader() = default;

  std::optional<bool> MustUnderstand;
  std::optional<std::string> Actor;

  // The header element's namespace and local name.
  virtual std::string_view Namespace() const = 0;
  virtual std::string_view ElementName() const = 0;

  // Appends the element's children as XML markup. The element declares nothing that a child
  // could inherit except its own prefix, so children state their namespace themselves.
  virtual void ZapisObsah(std::string& aXml) const = 0;
  // Reads the element's children from a response header element.
  virtual void NactiObsah(const xmlNode* aPrvek) = 0;
};

}  // namespace vendrel
