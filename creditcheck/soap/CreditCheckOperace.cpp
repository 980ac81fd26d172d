/*
 * Defines each operation record once, as a name, a parameter list and a result type, and builds
 * two tables of pointers to those records, one per service. SestavSoapPozadavek checks the
 * caller's values against a record's parameter list by position and type. PrectiSoapOdpoved
 * converts the response by the record's result type. Editing a record therefore changes both the
 * request and the reading of the reply in every table that points at it.
 */
#include "creditcheck/CreditCheckOperace.h"

#include <array>

namespace vendrel {
namespace {

using enum tSoapTyp;

// The parameter list of operations that take no parameters; a zero-size array needs its element
// type spelled out, since there is no initialiser to deduce it from.
constexpr std::array<tSoapParametr, 0> kZadne{};
constexpr std::array kListOfICs{tSoapParametr{"listOfICs", String}};
constexpr std::array kLastBatchIndex{tSoapParametr{"lastBatchIndex", Integer}};
constexpr std::array kIc{tSoapParametr{"ic", String}};
// The order is binding because callers pass values by position: GetCreditCheckBatchIc takes the
// Integer lastBatchIndex first and the String ic second, and swapping them fails the type check in
// SestavSoapPozadavek.
constexpr std::array kLastBatchIndexIc{tSoapParametr{"lastBatchIndex", Integer},
                                       tSoapParametr{"ic", String}};
// Sent as an ica element holding one string child per item; an empty list gives an empty ica
// element.
constexpr std::array kIca{tSoapParametr{"ica", ArrayOfString}};
// XmlContent values are inserted as markup, after a well-formedness check made inside an element
// of this name.
constexpr std::array kSubjectData{tSoapParametr{"subjectData", XmlContent}};
constexpr std::array kOd{tSoapParametr{"od", DateTime}};
constexpr std::array kNazev{tSoapParametr{"nazev", String}};
constexpr std::array kImportData{tSoapParametr{"importData", XmlContent}};
constexpr std::array kReportRequest{tSoapParametr{"reportRequest", XmlContent}};

// The records in the order of the Czech port type.
constexpr tSoapOperace kGetCreditChecks{"GetCreditChecks", kZadne, String};
// Each record's result type is String, Boolean or XmlContent. PrevedVysledek converts only these,
// so a record with any other result type would make every call to it throw.
constexpr tSoapOperace kGetCreditChecksIcs{"GetCreditChecksIcs", kListOfICs, String};
constexpr tSoapOperace kGetCreditChecksCompressed{"GetCreditChecksCompressed", kZadne, String};
constexpr tSoapOperace kGetCreditCheckBatch{"GetCreditCheckBatch", kLastBatchIndex, String};
constexpr tSoapOperace kGetCreditCheckBatchCompressed{"GetCreditCheckBatchCompressed",
                                                      kLastBatchIndex, String};
constexpr tSoapOperace kGetCreditCheckIc{"GetCreditCheckIc", kIc, String};
constexpr tSoapOperace kGetCreditCheckBatchIc{"GetCreditCheckBatchIc", kLastBatchIndexIc, String};
constexpr tSoapOperace kGetZanikleSubjektyCompressed{"GetZanikleSubjektyCompressed", kZadne,
                                                     String};
constexpr tSoapOperace kGetZanikleSubjekty{"GetZanikleSubjekty", kZadne, String};
constexpr tSoapOperace kGetGreenSubjekty{"GetGreenSubjekty", kZadne, String};
constexpr tSoapOperace kGetGreenSubjektyCompressed{"GetGreenSubjektyCompressed", kZadne, String};
constexpr tSoapOperace kGetFZScore{"GetFZScore", kZadne, String};
constexpr tSoapOperace kGetNespolehlivyPlatce{"GetNespolehlivyPlatce", kZadne, String};
constexpr tSoapOperace kGetStatusPlatceDaneIc{"GetStatusPlatceDaneIc", kIc, String};
constexpr tSoapOperace kGetStatusPlatcuDaneIc{"GetStatusPlatcuDaneIc", kIca, XmlContent};
constexpr tSoapOperace kGetSubjectBasicReport{"GetSubjectBasicReport", kSubjectData, XmlContent};
constexpr tSoapOperace kGetSubjectFullReport{"GetSubjectFullReport", kSubjectData, XmlContent};
constexpr tSoapOperace kIsIcoExistent{"IsIcoExistent", kIc, Boolean};
constexpr tSoapOperace kGetSubjectCreditCheck{"GetSubjectCreditCheck", kIc, XmlContent};
constexpr tSoapOperace kGetDataPackage01{"GetDataPackage01", kZadne, String};
constexpr tSoapOperace kGetIsirFo{"GetIsirFo", kZadne, String};
constexpr tSoapOperace kGetIsirFoJPDn{"GetIsirFoJPDn", kZadne, String};
constexpr tSoapOperace kGetZanikleSubjektyByParam{"GetZanikleSubjektyByParam", kOd, XmlContent};
constexpr tSoapOperace kSearchingServicesType01{"SearchingServicesType01", kSubjectData,
                                                XmlContent};
constexpr tSoapOperace kGetSubjectsBasicInfoByName{"GetSubjectsBasicInfoByName", kNazev,
                                                   XmlContent};
constexpr tSoapOperace kImportMonitoring{"ImportMonitoring", kImportData, XmlContent};
constexpr tSoapOperace kImportMonitoringPersonal{"ImportMonitoringPersonal", kImportData,
                                                 XmlContent};
constexpr tSoapOperace kExportMonitoringGetLatestReportTime{"ExportMonitoringGetLatestReportTime",
                                                            kReportRequest, XmlContent};
constexpr tSoapOperace kExportMonitoringGetLatestReport{"ExportMonitoringGetLatestReport",
                                                        kReportRequest, XmlContent};
constexpr tSoapOperace kGetFinancniUkazateleEurelHermes{"GetFinancniUkazateleEurelHermes", kZadne,
                                                        String};

// The size must equal the number of entries. std::array fills missing trailing entries with null
// pointers rather than refusing to compile, while a surplus entry does fail to compile.
constexpr std::array<const tSoapOperace*, 30> kCZ{
    &kGetCreditChecks,
    &kGetCreditChecksIcs,
    &kGetCreditChecksCompressed,
    &kGetCreditCheckBatch,
    &kGetCreditCheckBatchCompressed,
    &kGetCreditCheckIc,
    &kGetCreditCheckBatchIc,
    &kGetZanikleSubjektyCompressed,
    &kGetZanikleSubjekty,
    &kGetGreenSubjekty,
    &kGetGreenSubjektyCompressed,
    &kGetFZScore,
    &kGetNespolehlivyPlatce,
    &kGetStatusPlatceDaneIc,
    &kGetStatusPlatcuDaneIc,
    &kGetSubjectBasicReport,
    &kGetSubjectFullReport,
    &kIsIcoExistent,
    &kGetSubjectCreditCheck,
    &kGetDataPackage01,
    &kGetIsirFo,
    &kGetIsirFoJPDn,
    &kGetZanikleSubjektyByParam,
    &kSearchingServicesType01,
    &kGetSubjectsBasicInfoByName,
    &kImportMonitoring,
    &kImportMonitoringPersonal,
    &kExportMonitoringGetLatestReportTime,
    &kExportMonitoringGetLatestReport,
    &kGetFinancniUkazateleEurelHermes,
};

// A subset of the same records, in the Slovak port type's own order; each table's positions follow
// its own service, not the Czech one.
constexpr std::array<const tSoapOperace*, 14> kSK{
    &kGetCreditChecks,
    &kGetCreditChecksIcs,
    &kGetCreditChecksCompressed,
    &kGetZanikleSubjektyByParam,
    &kGetGreenSubjekty,
    &kGetCreditCheckIc,
    &kGetZanikleSubjekty,
    &kGetZanikleSubjektyCompressed,
    &kGetSubjectBasicReport,
    &kGetSubjectFullReport,
    &kIsIcoExistent,
    &kImportMonitoring,
    &kSearchingServicesType01,
    &kGetSubjectsBasicInfoByName,
};

}  // namespace

// Both spans view arrays with static storage, so the spans and the records they point at stay
// valid for the whole run.
std::span<const tSoapOperace* const> OperaceCreditCheckCZ() {
  return kCZ;
}
std::span<const tSoapOperace* const> OperaceCreditCheckSK() {
  return kSK;
}

}  // namespace vendrel
