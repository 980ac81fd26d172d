#include "db/FbKlient.h"

#include <gtest/gtest.h>

#include "common/Chyba.h"
#include "db/IBDatabase.h"
#include "tests/support/TestDatabase.h"

namespace vendrel {
namespace {

std::string ChybaPripojeni(TIBDatabase& aDb) {
  try {
    aDb.SetConnected(true);
  } catch (const tChyba& e) {
    EXPECT_FALSE(aDb.Connected());
    return e.what();
  }
  return "no error";
}

// One test, in a process of its own: the library is process-wide and, once loaded, stays.
TEST(FbKlient, MissingLibraryFailsTheAttachAndALaterAttachTriesAgain) {
  TIBDatabase db;
  db.SetDatabaseName("/nonexistent/never-opened.fdb");

  NastavSouborFbKlienta("libvendrel-no-such-client.so.2");
  EXPECT_EQ(ChybaPripojeni(db),
            "InterBase library libvendrel-no-such-client.so.2 not found in the path. Please "
            "install InterBase to use this functionality");

  // A library without the entry points: the loader's own error text names the symbol.
  NastavSouborFbKlienta("libz.so.1");
  const std::string chyba = ChybaPripojeni(db);
  EXPECT_NE(chyba.find("isc_attach_database"), std::string::npos) << chyba;

  NastavSouborFbKlienta(kSouborFbKlienta);
  test::tTestDatabase testDb(test::tPripojeni::Embedded, {.Dialekt = 3, .Schema = false});
  TIBDatabase spravna;
  testDb.Pripoj(spravna);
  EXPECT_TRUE(spravna.Connected());
  spravna.SetConnected(false);
}

}  // namespace
}  // namespace vendrel
