// Fixed facts of the substitute CreditCheck service: endpoint paths, namespaces, the two
// operations it serves and its default credentials.
// Thread-safe: constants and pure functions.
#pragma once

#include <optional>
#include <string_view>

#include "tools/sim/Polozky.h"

namespace vendrel::sim {

inline constexpr std::string_view kSoap11Ns = "http://schemas.xmlsoap.org/soap/envelope/";

inline constexpr std::string_view kVychoziLogin = "icafhkwootw";
inline constexpr std::string_view kVychoziHeslo = "m4QpzrEk";

inline constexpr std::string_view CestaSluzby(tZeme aZeme) {
  return aZeme == tZeme::CZ ? "/cz/CreditCheckAktualizace.asmx" : "/sk/CreditCheckAktualizace.asmx";
}

inline constexpr std::string_view NamespaceSluzby(tZeme aZeme) {
  return aZeme == tZeme::CZ ? "https://ws.creditcheck-cz.invalid/"
                            : "https://ws.creditcheck-sk.invalid/";
}

// The operation that serves a list kind.
inline constexpr std::string_view OperaceDruhu(tDruh aDruh) {
  return aDruh == tDruh::Aktivni ? "GetCreditChecksCompressed" : "GetZanikleSubjektyCompressed";
}

inline std::optional<tDruh> DruhOperace(std::string_view aOperace) {
  if (aOperace == OperaceDruhu(tDruh::Aktivni)) return tDruh::Aktivni;
  if (aOperace == OperaceDruhu(tDruh::Zanikle)) return tDruh::Zanikle;
  return std::nullopt;
}

}  // namespace vendrel::sim
