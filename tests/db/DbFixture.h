// Fixture of the database tests: every test gets a fresh sample database, once embedded and
// once through the server over TCP, an attached connection and an active run transaction
// (read_committed, rec_version, nowait, read-write).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "db/IBSupp.h"
#include "tests/support/TestDatabase.h"

namespace vendrel {

class tDbTest : public ::testing::TestWithParam<test::tPripojeni> {
 protected:
  void SetUp() override {
    fTestDb = std::make_unique<test::tTestDatabase>(GetParam(), Volby());
    fTestDb->Pripoj(fDb);
    fTr = IbCreateTransaction(&fDb, false, false);
    fTr->SetActive(true);
  }

  void TearDown() override {
    fTr.reset();
    fDb.SetConnected(false);
    fTestDb.reset();
  }

  virtual test::tTestDatabase::tVolby Volby() const { return {}; }

  // A second connection to the same database, for concurrency tests.
  void PripojDalsi(TIBDatabase& aDb) const { fTestDb->Pripoj(aDb); }

  std::unique_ptr<test::tTestDatabase> fTestDb;
  TIBDatabase fDb;
  std::unique_ptr<TIBTransaction> fTr;
};

inline std::string NazevTestu(const ::testing::TestParamInfo<test::tPripojeni>& aInfo) {
  return test::NazevPripojeni(aInfo.param);
}

}  // namespace vendrel

#define VENDREL_EMBEDDED_A_TCP(Fixture)                                                           \
  INSTANTIATE_TEST_SUITE_P(                                                                       \
      , Fixture,                                                                                  \
      ::testing::Values(::vendrel::test::tPripojeni::Embedded, ::vendrel::test::tPripojeni::Tcp), \
      ::vendrel::NazevTestu)
