#include "creditcheck/Nastaveni.h"

#include <mutex>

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

}  // namespace vendrel
