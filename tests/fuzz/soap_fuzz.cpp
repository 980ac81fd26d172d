// Feeds arbitrary bytes to the SOAP response reader as the body of a response. The first byte
// picks the operation, so string, Boolean and XML-content results are all read. Every outcome
// must be a result or a tChyba; nothing may crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Chyba.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/SoapOdpoved.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace vendrel;
  static const char* const kOperace[] = {"GetCreditChecksCompressed", "IsIcoExistent",
                                         "GetSubjectCreditCheck"};
  if (aSize == 0) return 0;
  const tSoapSluzba& sluzba = CreditCheckAktualizaceCZ::Sluzba();
  const tSoapOperace& operace = *sluzba.NajdiOperaci(kOperace[aData[0] % 3]);
  std::vector<std::unique_ptr<tSoapHeader>> headery;
  try {
    PrectiSoapOdpoved(std::string(reinterpret_cast<const char*>(aData) + 1, aSize - 1), sluzba,
                      operace, headery);
  } catch (const tChyba&) {
  }
  return 0;
}
