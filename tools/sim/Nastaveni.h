// The adjustable behaviour of the substitute CreditCheck service (seed, credentials, list
// sizes and bad rows, the mode of every country and operation) and the key=value language
// that sets it, shared by the command line and the control endpoint.
// Thread-safe: a plain value; callers that share one guard it (tStavSluzby does).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sim/Polozky.h"
#include "tools/sim/Rezim.h"

namespace vendrel::sim {

struct tNastaveni {
  tNastaveni();

  std::uint64_t Seed = 1;
  std::string Login;
  std::string Heslo;
  // Indexed [country][kind] through Index().
  std::array<std::array<tNastaveniSeznamu, 2>, 2> Seznamy;
  std::array<std::array<tRezim, 2>, 2> Rezimy;

  static std::size_t Index(tZeme aZeme) { return aZeme == tZeme::CZ ? 0 : 1; }
  static std::size_t Index(tDruh aDruh) { return aDruh == tDruh::Aktivni ? 0 : 1; }
  tNastaveniSeznamu& Seznam(tZeme z, tDruh d) { return Seznamy[Index(z)][Index(d)]; }
  const tNastaveniSeznamu& Seznam(tZeme z, tDruh d) const { return Seznamy[Index(z)][Index(d)]; }
  tRezim& Rezim(tZeme z, tDruh d) { return Rezimy[Index(z)][Index(d)]; }
  const tRezim& Rezim(tZeme z, tDruh d) const { return Rezimy[Index(z)][Index(d)]; }
};

using tKlice = std::vector<std::pair<std::string, std::string>>;

// Applies control keys to aNastaveni, all or nothing: on a bad key or value it throws
// tChyba naming it and aNastaveni is unchanged. Keys:
//   seed=N, login=TEXT, password=TEXT,
//   cz-active=N, cz-defunct=N, sk-active=N, sk-defunct=N   (list sizes),
//   cz-active-bad=POSITIONS, ...                           (bad rows, e.g. 1-10,57; "" none),
//   mode=NAME [param=TEXT] [country=cz|sk|all] [operation=active|defunct|
//   GetCreditChecksCompressed|GetZanikleSubjektyCompressed|all]  (country, operation: all).
// Keys such as reset-stats that concern the running service are left to the caller; they
// are ignored here when listed in aPonechat.
void PouzijKlice(tNastaveni& aNastaveni, const tKlice& aKlice,
                 const std::vector<std::string_view>& aPonechat = {});

// True for the keys that set one value: seed, login, password, the list sizes and bad rows.
bool JeKlicHodnoty(std::string_view aKlic);

// Applies "COUNTRY:OPERATION:MODE[:PARAM]" as the command line writes it (the parameter may
// itself contain colons). Throws tChyba on a malformed mode text.
void PouzijRezim(tNastaveni& aNastaveni, std::string_view aSpecifikace);

}  // namespace vendrel::sim
