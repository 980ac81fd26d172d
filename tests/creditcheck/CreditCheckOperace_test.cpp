/*
 * Checks the SOAP operation tables of the Czech and Slovak services and the service definitions
 * built on them. The Czech table holds 30 operations. The Slovak table is a fixed, ordered list of
 * 14 names, each of which also appears in the Czech table, and a Czech-only name is not found in
 * it. For both services, the second test checks that the namespace, port type, service name and
 * built-in proxy address agree. It also checks that one operation's SOAP action, result element,
 * parameters and result type follow from the namespace and the operation name.
 */
#include "creditcheck/CreditCheckOperace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/CreditCheckAktualizaceSK.h"

namespace vendrel {
namespace {

// Copies each operation's Nazev in table order, so whole tables compare as plain string lists and
// gtest prints them readably on failure.
std::vector<std::string> Nazvy(std::span<const tSoapOperace* const> aOperace) {
  std::vector<std::string> v;
  for (const tSoapOperace* o : aOperace) v.emplace_back(o->Nazev);
  return v;
}

TEST(CreditCheckOperace, SlovakPortTypeIsItsOwnSubsetInItsOwnOrder) {
  EXPECT_EQ(OperaceCreditCheckCZ().size(), 30u);
  EXPECT_EQ(Nazvy(OperaceCreditCheckSK()),
            (std::vector<std::string>{"GetCreditChecks", "GetCreditChecksIcs",
                                      "GetCreditChecksCompressed", "GetZanikleSubjektyByParam",
                                      "GetGreenSubjekty", "GetCreditCheckIc", "GetZanikleSubjekty",
                                      "GetZanikleSubjektyCompressed", "GetSubjectBasicReport",
                                      "GetSubjectFullReport", "IsIcoExistent", "ImportMonitoring",
                                      "SearchingServicesType01", "GetSubjectsBasicInfoByName"}));
  const auto cz = Nazvy(OperaceCreditCheckCZ());
  // Each Slovak name must be found among the Czech ones; streaming the name shows which one is
  // missing.
  for (const std::string& o : Nazvy(OperaceCreditCheckSK())) {
    EXPECT_NE(std::find(cz.begin(), cz.end(), o), cz.end()) << o;
  }
  // A name that is outside the Slovak subset must give nullptr rather than some other entry.
  EXPECT_EQ(CreditCheckAktualizaceSK::Sluzba().NajdiOperaci("GetCreditCheckBatch"), nullptr);
}

TEST(CreditCheckOperace, ServiceDefinitionsAndBuiltInEndpoints) {
  // Each case pairs a service with a proxy made without an address (the CZ call takes none, the SK
  // call takes "") and the namespace that both the SOAP action and the default endpoint derive
  // from.
  const struct {
    const tSoapSluzba& Sluzba;
    std::unique_ptr<CreditCheckAktualizaceSoap> Proxy;
    const char* N;
  } pripady[] = {
      {CreditCheckAktualizaceCZ::Sluzba(), CreditCheckAktualizaceCZ::CreateCreditCheckProxy(),
       "https://ws.creditcheck-cz.invalid/"},
      {CreditCheckAktualizaceSK::Sluzba(), CreditCheckAktualizaceSK::CreateCreditCheckProxy(""),
       "https://ws.creditcheck-sk.invalid/"},
  };
  for (const auto& p : pripady) {
    const std::string n = p.N;
    EXPECT_EQ(p.Sluzba.Namespace, n);
    // The built-in endpoint is the namespace with CreditCheckAktualizace.asmx appended directly.
    EXPECT_EQ(p.Proxy->Adresa(), n + "CreditCheckAktualizace.asmx");
    EXPECT_EQ(p.Sluzba.PortType, "CreditCheckAktualizaceSoap");
    EXPECT_EQ(p.Sluzba.Service, "CreditCheckAktualizace");
    const tSoapOperace* o = p.Sluzba.NajdiOperaci("GetZanikleSubjektyCompressed");
    ASSERT_NE(o, nullptr);
    // The SOAP action is the namespace followed by the operation name, with no separator added.
    EXPECT_EQ(p.Sluzba.SoapAction(*o), n + "GetZanikleSubjektyCompressed");
    EXPECT_EQ(o->NazevVysledku(), "GetZanikleSubjektyCompressedResult");
    EXPECT_TRUE(o->Parametry.empty());
    EXPECT_EQ(o->Vysledek, tSoapTyp::String);
  }
  // An explicit address replaces the built-in endpoint verbatim.
  EXPECT_EQ(CreditCheckAktualizaceCZ::CreateCreditCheckProxy("https://jinde/x.asmx")->Adresa(),
            "https://jinde/x.asmx");
}

}  // namespace
}  // namespace vendrel
