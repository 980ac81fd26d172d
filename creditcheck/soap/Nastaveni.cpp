/*
 * Keeps the process-wide settings behind one mutex. Readers get a copy, so a later
 * NastavCreditCheckNastaveni never changes settings that a call already holds.
 */
#include "creditcheck/Nastaveni.h"

#include <mutex>

#include "common/Kodovani.h"

namespace vendrel {
namespace {

std::mutex gZamek;
tCreditCheckNastaveni gNastaveni;

}  // namespace

tCreditCheckNastaveni CreditCheckNastaveni() {
  std::lock_guard lock(gZamek);
  return gNastaveni;
}

void NastavCreditCheckNastaveni(const tCreditCheckNastaveni& aNastaveni) {
  std::lock_guard lock(gZamek);
  gNastaveni = aNastaveni;
}

bool JeNesifrovanaAdresa(std::string_view aUrl) {
  const std::string_view url = OrizniRidici(aUrl);
  if (url.empty()) return false;
  constexpr std::string_view kHttps = "https://";
  return url.size() < kHttps.size() ||
         !StejneBezVelikostiAscii(url.substr(0, kHttps.size()), kHttps);
}

}  // namespace vendrel
