// CreditCheckAktualizaceSoap: the proxy of the port type of one CreditCheck service (Czech or
// Slovak, by its definition). Every call builds its request, makes one HTTP exchange and reads
// the response; nothing but the headers received is carried to the next call.
// Headers: SendHeader borrows a header object for the next call only; the list to send is
// emptied after that call, whether it succeeded or failed. The caller owns the header and keeps
// it alive until the call has returned. Headers found in responses are kept by the proxy.
// Settings (certificates, limits) are read from CreditCheckNastaveni() at each call.
// Not thread-safe: a proxy belongs to one thread; it owns no network state between calls.
#pragma once

#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "creditcheck/SoapHeader.h"
#include "creditcheck/SoapSluzba.h"

namespace vendrel {

class CreditCheckAktualizaceSoap {
 public:
  // aAdresa: the endpoint address; empty means the built-in endpoint of aSluzba.
  // REQUIRES: aSluzba outlives the proxy (the definitions are static).
  CreditCheckAktualizaceSoap(const tSoapSluzba& aSluzba, std::string_view aAdresa);
  CreditCheckAktualizaceSoap(const CreditCheckAktualizaceSoap&) = delete;
  CreditCheckAktualizaceSoap& operator=(const CreditCheckAktualizaceSoap&) = delete;

  // Attaches aHeader to the next call. REQUIRES: aHeader lives until that call has returned.
  void SendHeader(const tSoapHeader& aHeader);

  // A stop requested through aStop ends the calls of this proxy, also one in progress, with
  // tPreruseni.
  void NastavStop(std::stop_token aStop) { fStop = std::move(aStop); }

  // The generic call: any operation of the port type by name, parameters in the order of the
  // operation table. Returns the result in the alternative of the table's result type. Throws
  // tSoapFault for a SOAP fault and tChyba for every other failure.
  tSoapHodnota Volej(std::string_view aOperace, std::span<const tSoapHodnota> aParametry = {});

  // The two operations the service uses: no parameters, string result.
  std::string GetCreditChecksCompressed();
  std::string GetZanikleSubjektyCompressed();

  const tSoapSluzba& Sluzba() const { return fSluzba; }
  const std::string& Adresa() const { return fAdresa; }
  // Header objects read from responses; nothing in the service uses them.
  const std::vector<std::unique_ptr<tSoapHeader>>& PrijateHeadery() const {
    return fPrijateHeadery;
  }

 private:
  const tSoapSluzba& fSluzba;
  std::string fAdresa;
  std::vector<const tSoapHeader*> fHeaderyKOdeslani;
  std::vector<std::unique_ptr<tSoapHeader>> fPrijateHeadery;
  std::stop_token fStop;
};

}  // namespace vendrel
