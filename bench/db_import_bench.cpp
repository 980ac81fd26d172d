// The sample schema's CREDITCHECKDATAIMPORT on a register of N subjects: a first import into
// an empty register, the same list again (all unchanged), a list with every tenth rating
// changed (merge) and a list of new subjects only (everything deleted first). Each step is one
// transaction, like one import run; its list is staged through TIBSQL as the run does. Prints
// the staging rate and the procedure's time (commit included) and outputs per step.
// Usage: db_import_bench [N, default 200000] [embedded|tcp]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "db/Kontrakt.h"
#include "tests/support/TestDatabase.h"

namespace {

using namespace vendrel;
using Hodiny = std::chrono::steady_clock;

constexpr int kZeme = 203;

double Od(Hodiny::time_point t0) {
  return std::chrono::duration<double>(Hodiny::now() - t0).count();
}

void Krok(TIBDatabase& aDb, const char* aNazev, std::size_t aPocet, unsigned aPosunIco,
          unsigned aKazdyZmeneny) {
  // Each step is one run of its own: its own transaction, committed at the end.
  auto tr = IbCreateTransaction(&aDb, false, false);
  tr->SetActive(true);
  TIBTransaction& aTr = *tr;
  const auto t0 = Hodiny::now();
  {
    TIBSQL ins;
    ins.SetTransaction(&aTr);
    ins.SetSQL(kontrakt::kStagingData);
    char ico[16];
    for (std::size_t i = 0; i < aPocet; ++i) {
      std::snprintf(ico, sizeof ico, "%08zu", 10000000 + (i * 7919 + aPosunIco) % 90000000);
      const bool zmeneny = aKazdyZmeneny != 0 && i % aKazdyZmeneny == 0;
      ins.ParamByName("Zeme").SetAsInteger(kZeme);
      ins.ParamByName("Kod").SetAsInteger(static_cast<std::int32_t>(i + 1));
      ins.ParamByName("IdZaznamu").SetAsInt64(static_cast<std::int64_t>(i));
      ins.ParamByName("Ico").SetAsString(ico);
      ins.ParamByName("Semafor").SetAsInteger(static_cast<std::int32_t>(i % 4 + (zmeneny ? 1 : 0)));
      ins.ExecQuery();
    }
  }
  const double staging = Od(t0);

  const auto t1 = Hodiny::now();
  TIBStoredProc proc;
  proc.SetTransaction(&aTr);
  proc.SetStoredProcName(kontrakt::kProceduraData);
  proc.ParamByName("aZeme").SetAsInteger(kZeme);
  proc.ExecProc();
  aTr.Commit();
  const double import = Od(t1);
  std::printf(
      "%-34s staging %6.1f s (%7.0f rows/s)  procedure %6.1f s (%7.0f rows/s)  "
      "SmazanoVse=%s celkem=%d smazano=%d ponechano=%d pridano=%d\n",
      aNazev, staging, static_cast<double>(aPocet) / staging, import,
      static_cast<double>(aPocet) / import, proc.ParamByName("SmazanoVse").AsString().c_str(),
      proc.ParamByName("CelkovyPocet").AsInteger(), proc.ParamByName("SmazanoStare").AsInteger(),
      proc.ParamByName("PonechanoStejne").AsInteger(), proc.ParamByName("PridanoNove").AsInteger());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t pocet = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const bool tcp = argc > 2 && std::string(argv[2]) == "tcp";
  try {
    test::tTestDatabase testDb(tcp ? test::tPripojeni::Tcp : test::tPripojeni::Embedded);
    TIBDatabase db;
    testDb.Pripoj(db);
    std::printf("%s, %zu subjects\n", test::NazevPripojeni(testDb.Pripojeni()), pocet);
    Krok(db, "first import into an empty register", pocet, 0, 0);
    Krok(db, "the same list again", pocet, 0, 0);
    Krok(db, "every tenth rating changed", pocet, 0, 10);
    Krok(db, "only new subjects", pocet, 1, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "db_import_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
