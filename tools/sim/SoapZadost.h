// Reads the SOAP 1.1 request of a CreditCheck client: the operation named by the Body's
// first element and the credentials of the CreditCheckHeader in the Header.
// Thread-safe: each call parses into its own libxml2 document (xmlInitParser must have run
// once before threads use it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vendrel::sim {

struct tZadost {
  std::string Operace;               // local name of the Body's first element child
  std::string NsOperace;             // its namespace, empty when it has none
  bool MaHlavicku = false;           // a CreditCheckHeader in the service's namespace was found
  std::optional<std::string> Login;  // absent when the header has no Login in the namespace
  std::optional<std::string> Heslo;
};

// aNamespace is the service's namespace N, in which the header and its members must lie.
// Throws tChyba with a reason when the body is not well-formed XML, is no SOAP 1.1 Envelope
// or has no Body with an element in it.
tZadost RozeberZadost(std::string_view aTelo, std::string_view aNamespace);

}  // namespace vendrel::sim
