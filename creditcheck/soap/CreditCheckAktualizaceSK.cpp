/*
 * Defines the Slovak service in the same shape as the Czech one: its own namespace, endpoint and
 * operations, and a shorter table of XML type names. Its header and proxies are bound to this
 * definition.
 */
#include "creditcheck/CreditCheckAktualizaceSK.h"

#include <array>

#include "creditcheck/CreditCheckOperace.h"

// The host is a placeholder (".invalid" never resolves); Config.ini CreditCheck/UrlSK points the
// service at the real endpoint, while the namespace stays this one.
#define VENDREL_CREDITCHECK_SK_NS "https://ws.creditcheck-sk.invalid/"

namespace vendrel::CreditCheckAktualizaceSK {
namespace {

// As in the Czech table, subjectData2 and subjectData3 reuse the XML type subjectData.
constexpr std::array<tSoapXmlTyp, 10> kXmlTypy{{
    {"SearchingServicesType01Result", "SearchingServicesType01Result"},
    {"GetSubjectsBasicInfoByNameResult", "GetSubjectsBasicInfoByNameResult"},
    {"ImportMonitoringResult", "ImportMonitoringResult"},
    {"GetSubjectBasicReportResult", "GetSubjectBasicReportResult"},
    {"subjectData", "subjectData"},
    {"GetZanikleSubjektyByParamResult", "GetZanikleSubjektyByParamResult"},
    {"GetSubjectFullReportResult", "GetSubjectFullReportResult"},
    {"importData", "importData"},
    {"subjectData2", "subjectData"},
    {"subjectData3", "subjectData"},
}};

// Creates the Slovak header, so headers made from this definition carry the Slovak namespace.
std::unique_ptr<tSoapHeader> NovyHeader() {
  return std::make_unique<CreditCheckHeader>();
}

}  // namespace

const tSoapSluzba& Sluzba() {
  // Built once, on the first call, and kept until program end; proxies hold a reference to it.
  static const tSoapSluzba sluzba{
      .Modul = "CreditCheckAktualizaceSK",
      .PortType = "CreditCheckAktualizaceSoap",
      .Service = "CreditCheckAktualizace",
      .Namespace = VENDREL_CREDITCHECK_SK_NS,
      .Endpoint = VENDREL_CREDITCHECK_SK_NS "CreditCheckAktualizace.asmx",
      .SoapActionVzor = VENDREL_CREDITCHECK_SK_NS "%operationName%",
      .HeaderElement = "CreditCheckHeader",
      .Operace = OperaceCreditCheckSK(),
      .XmlTypy = kXmlTypy,
      .VytvorHeader = &NovyHeader,
  };
  return sluzba;
}

// Binds the Slovak namespace, which is used when the Login and Password members are written.
CreditCheckHeader2::CreditCheckHeader2() : tCreditCheckHeaderZaklad(Sluzba().Namespace) {}

std::unique_ptr<CreditCheckAktualizaceSoap> CreateCreditCheckProxy(std::string_view aAdresa) {
  return std::make_unique<CreditCheckAktualizaceSoap>(Sluzba(), aAdresa);
}

}  // namespace vendrel::CreditCheckAktualizaceSK
