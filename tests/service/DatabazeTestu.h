// Config.ini text for the host tests that reach a test database: the [Main] connection keys of
// a tTestDatabase, the password scrambled as an operator would store it. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/IbReadConnectionConfig.h"
#include "tests/support/TestDatabase.h"

namespace vendrel {

// "[Main]" with Server, Database, LoginName, PasswordNr and Password, lines ended by CR LF.
// aHeslo replaces the database's password (the embedded engine ignores it).
inline std::string MainProDatabazi(const test::tTestDatabase& aDb, const std::string& aUzivatel,
                                   const std::string& aHeslo) {
  return "[Main]\r\nServer=" + aDb.Server() + "\r\nDatabase=" + aDb.Database() +
         "\r\nLoginName=" + aUzivatel +
         "\r\nPasswordNr=4711\r\nPassword=" + EncodePassword(4711, aHeslo) + "\r\n";
}

inline std::string MainProDatabazi(const test::tTestDatabase& aDb) {
  return MainProDatabazi(aDb, aDb.User(), aDb.Password());
}

inline std::string JmenoPripojeni(const ::testing::TestParamInfo<test::tPripojeni>& aInfo) {
  return test::NazevPripojeni(aInfo.param);
}

}  // namespace vendrel
