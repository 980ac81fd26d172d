// Reading the body of a SOAP response (1.1 or 1.2 envelope) into the result of one operation,
// or into the error the response carries: a SOAP fault becomes tSoapFault, every other fault
// of the document tChyba with the protocol's English message. The body is parsed once with
// libxml2 (text nodes beyond 10 MB allowed); an internal DTD subset is refused, so entity
// definitions from the service never reach the parser's expansion.
// Thread-safe: every call parses its own document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "creditcheck/SoapHeader.h"
#include "creditcheck/SoapSluzba.h"

namespace vendrel {

// Returns the result of aOperace (a default value when the Body is empty or missing). Headers of
// the response that match aSluzba's registered header element are read into new objects
// appended to aPrijateHeadery. aTelo is taken by value and released right after parsing, so a
// large payload is not held twice while the result is extracted.
tSoapHodnota PrectiSoapOdpoved(std::string aTelo, const tSoapSluzba& aSluzba,
                               const tSoapOperace& aOperace,
                               std::vector<std::unique_ptr<tSoapHeader>>& aPrijateHeadery);

}  // namespace vendrel
