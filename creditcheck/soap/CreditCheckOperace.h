// The operation tables of the port type CreditCheckAktualizaceSoap: the 30 operations of the
// Czech service in the order of its port type, and the 14 of the Slovak service in the order of
// its own. Both tables point at the same operation records; names, parameter names and XML
// names are identical on the wire. Thread-safe: constant data with static storage.
#pragma once

#include <span>

#include "creditcheck/SoapSluzba.h"

namespace vendrel {

std::span<const tSoapOperace* const> OperaceCreditCheckCZ();
std::span<const tSoapOperace* const> OperaceCreditCheckSK();

}  // namespace vendrel
