/*
 * Carries out one call of the port type. Volej looks the operation up in the service definition
 * and builds the request from it, the borrowed headers and the parameters. It then sends the
 * request to the proxy's address with the current settings and stop token, and reads the response,
 * passing along the list for received headers. The named operations call Volej without parameters
 * and take the text alternative of the result.
 */
#include "creditcheck/CreditCheckAktualizaceSoap.h"

#include "common/Chyba.h"
#include "common/Format.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/SoapOdpoved.h"
#include "creditcheck/SoapPozadavek.h"
#include "creditcheck/SoapTransport.h"

namespace vendrel {

CreditCheckAktualizaceSoap::CreditCheckAktualizaceSoap(const tSoapSluzba& aSluzba,
                                                       std::string_view aAdresa)
    : fSluzba(aSluzba), fAdresa(aAdresa.empty() ? aSluzba.Endpoint : aAdresa) {}

void CreditCheckAktualizaceSoap::SendHeader(const tSoapHeader& aHeader) {
  fHeaderyKOdeslani.push_back(&aHeader);
}

tSoapHodnota CreditCheckAktualizaceSoap::Volej(std::string_view aOperace,
                                               std::span<const tSoapHodnota> aParametry) {
  // The headers go with this call only, whatever its outcome.
  struct tVyprazdni {
    // The destructor clears this list on return and on every throw, including the throw for an
    // unknown operation.
    std::vector<const tSoapHeader*>& Seznam;
    ~tVyprazdni() { Seznam.clear(); }
  } vyprazdni{fHeaderyKOdeslani};

  const tSoapOperace* operace = fSluzba.NajdiOperaci(aOperace);
  if (operace == nullptr) {
    throw tChyba(Format("Operation %s is not part of port type %s of %s",
                        {aOperace, fSluzba.PortType, fSluzba.Namespace}));
  }
  const std::string pozadavek =
      SestavSoapPozadavek(fSluzba, *operace, fHeaderyKOdeslani, aParametry);
  std::string odpoved = PosliSoapPozadavek(fAdresa, fSluzba.SoapAction(*operace), pozadavek,
                                           CreditCheckNastaveni(), fStop);
  return PrectiSoapOdpoved(std::move(odpoved), fSluzba, *operace, fPrijateHeadery);
}

std::string CreditCheckAktualizaceSoap::GetCreditChecksCompressed() {
  // std::get throws std::bad_variant_access if the result holds another alternative.
  return std::get<std::string>(Volej("GetCreditChecksCompressed"));
}

std::string CreditCheckAktualizaceSoap::GetZanikleSubjektyCompressed() {
  return std::get<std::string>(Volej("GetZanikleSubjektyCompressed"));
}

}  // namespace vendrel
