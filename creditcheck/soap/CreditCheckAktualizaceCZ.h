// CreditCheckAktualizaceCZ: the Czech CreditCheck service: its definition (namespace,
// endpoint, operations, registered types), its header types bound to its namespace and the
// factory of its proxies. The definition is constant data, safe to read from any thread; header
// objects and proxies belong to their creator and to one thread.
#pragma once

#include <memory>
#include <string_view>

#include "creditcheck/CreditCheckAktualizaceSoap.h"
#include "creditcheck/CreditCheckHeader.h"
#include "creditcheck/SoapSluzba.h"

namespace vendrel::CreditCheckAktualizaceCZ {

const tSoapSluzba& Sluzba();

// The header content type (XML type CreditCheckHeader in the service namespace).
class CreditCheckHeader2 : public tCreditCheckHeaderZaklad {
 public:
  CreditCheckHeader2();
};

// The header element type, registered as the port type's one header.
class CreditCheckHeader : public CreditCheckHeader2 {};

// A proxy that sends every call to aAdresa; empty means the built-in endpoint.
std::unique_ptr<CreditCheckAktualizaceSoap> CreateCreditCheckProxy(std::string_view aAdresa = {});

}  // namespace vendrel::CreditCheckAktualizaceCZ
