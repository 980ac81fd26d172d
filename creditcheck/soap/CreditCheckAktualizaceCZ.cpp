/*
 * Defines the Czech service: a table of XML type names, a service definition built once, the
 * header class bound to the service namespace, and the proxy factory. The namespace macro is
 * pasted in front of the endpoint path and of the SOAPAction pattern, so both share its host.
 * Header construction and proxy creation both go through Sluzba(), so they use the one definition.
 */
#include "creditcheck/CreditCheckAktualizaceCZ.h"

#include <array>

#include "creditcheck/CreditCheckOperace.h"

// The host is a placeholder (".invalid" never resolves); Config.ini CreditCheck/UrlCZ points the
// service at the real endpoint, while the namespace stays this one.
#define VENDREL_CREDITCHECK_CZ_NS "https://ws.creditcheck-cz.invalid/"

namespace vendrel::CreditCheckAktualizaceCZ {
namespace {

// Each entry pairs a name that is unique in the table with an XML type name. The numbered names
// reuse the type of reportRequest, importData or subjectData.
constexpr std::array<tSoapXmlTyp, 18> kXmlTypy{{
    {"GetStatusPlatcuDaneIcResult", "GetStatusPlatcuDaneIcResult"},
    {"ImportMonitoringPersonalResult", "ImportMonitoringPersonalResult"},
    {"importData", "importData"},
    {"ImportMonitoringResult", "ImportMonitoringResult"},
    {"ExportMonitoringGetLatestReportTimeResult", "ExportMonitoringGetLatestReportTimeResult"},
    {"reportRequest", "reportRequest"},
    {"ExportMonitoringGetLatestReportResult", "ExportMonitoringGetLatestReportResult"},
    {"subjectData", "subjectData"},
    {"GetSubjectBasicReportResult", "GetSubjectBasicReportResult"},
    {"GetZanikleSubjektyByParamResult", "GetZanikleSubjektyByParamResult"},
    {"SearchingServicesType01Result", "SearchingServicesType01Result"},
    {"GetSubjectsBasicInfoByNameResult", "GetSubjectsBasicInfoByNameResult"},
    {"GetSubjectFullReportResult", "GetSubjectFullReportResult"},
    {"GetSubjectCreditCheckResult", "GetSubjectCreditCheckResult"},
    {"reportRequest2", "reportRequest"},
    {"importData2", "importData"},
    {"subjectData2", "subjectData"},
    {"subjectData3", "subjectData"},
}};

// Stored as VytvorHeader, so code that holds only the definition can create this service's header
// type.
std::unique_ptr<tSoapHeader> NovyHeader() {
  return std::make_unique<CreditCheckHeader>();
}

}  // namespace

const tSoapSluzba& Sluzba() {
  // A function-local static is built once, on the first call, and its initialisation is safe under
  // concurrent first calls. It lives until program end, as the proxy requires of its definition.
  static const tSoapSluzba sluzba{
      .Modul = "CreditCheckAktualizaceCZ",
      .PortType = "CreditCheckAktualizaceSoap",
      .Service = "CreditCheckAktualizace",
      .Namespace = VENDREL_CREDITCHECK_CZ_NS,
      .Endpoint = VENDREL_CREDITCHECK_CZ_NS "CreditCheckAktualizace.asmx",
      .SoapActionVzor = VENDREL_CREDITCHECK_CZ_NS "%operationName%",
      .HeaderElement = "CreditCheckHeader",
      .Operace = OperaceCreditCheckCZ(),
      .XmlTypy = kXmlTypy,
      .VytvorHeader = &NovyHeader,
  };
  return sluzba;
}

// Gives the base class the Czech namespace, which ZapisObsah writes on each member.
CreditCheckHeader2::CreditCheckHeader2() : tCreditCheckHeaderZaklad(Sluzba().Namespace) {}

std::unique_ptr<CreditCheckAktualizaceSoap> CreateCreditCheckProxy(std::string_view aAdresa) {
  // The proxy constructor replaces an empty aAdresa with the definition's Endpoint.
  return std::make_unique<CreditCheckAktualizaceSoap>(Sluzba(), aAdresa);
}

}  // namespace vendrel::CreditCheckAktualizaceCZ
