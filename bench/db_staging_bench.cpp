// The staging insert as the import run executes it: one prepared INSERT INTO CreditCheckDataTmp
// executed once per item with five bound values, through TIBSQL (ParamByName per value, as the
// run does) and through a minimal loop on the bare client calls (isc_dsql_execute on one
// prepared statement with a hand-filled XSQLDA), in alternating rounds on the same database,
// embedded and over TCP. Prints, for the best and the median of ten alternating rounds, the rows
// per second of both and the ratio layer / bare, and the best CPU time per row of the calling
// thread.
// Usage: db_staging_bench [rows per method and target] [embedded|tcp|both]
// The default is 200000 rows embedded and 50000 over TCP, where every row is a round trip.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "db/FbKlient.h"
#include "db/IBError.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "db/Kontrakt.h"
#include "db/SkenerParametru.h"
#include "tests/support/TestDatabase.h"

namespace {

using namespace vendrel;
using Hodiny = std::chrono::steady_clock;

constexpr int kKol = 10;
constexpr int kZeme = 203;

struct tPolozka {
  std::int64_t IdZaznamu;
  std::string Ico;
  std::int32_t Semafor;
};

std::vector<tPolozka> Polozky(std::size_t aPocet) {
  std::vector<tPolozka> v;
  v.reserve(aPocet);
  std::uint64_t x = 88172645463325252ULL;
  for (std::size_t i = 0; i < aPocet; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char ico[16];
    std::snprintf(ico, sizeof ico, "%08u", static_cast<unsigned>(x % 100000000));
    v.push_back(
        {static_cast<std::int64_t>(1000000 + i * 3), ico, static_cast<std::int32_t>(x % 5)});
  }
  return v;
}

// The bare loop: one statement handle, the described XSQLDA filled in place per row.
class tHolaSmycka {
 public:
  tHolaSmycka(TIBDatabase& aDb, TIBTransaction& aTr) : fTr(aTr) {
    const tFbKlient& fb = FbKlient();
    ISC_STATUS_ARRAY st = {};
    fb.isc_dsql_alloc_statement2(st, aDb.Handle(), &fHandle);
    KontrolujStatus(st);
    const std::string text = SkenujParametry(kontrakt::kStagingData, 3).Text;
    fb.isc_dsql_prepare(st, aTr.Handle(), &fHandle, 0, text.c_str(), 3, nullptr);
    KontrolujStatus(st);
    fDa.assign(XSQLDA_LENGTH(5), 0);
    Da()->version = SQLDA_VERSION1;
    Da()->sqln = 5;
    fb.isc_dsql_describe_bind(st, &fHandle, 3, Da());
    KontrolujStatus(st);
    for (int i = 0; i < 5; ++i) {
      XSQLVAR& v = Da()->sqlvar[i];
      fData[i].assign(static_cast<std::size_t>(v.sqllen) + 2, 0);
      v.sqldata = fData[i].data();
      v.sqlind = &fNull;
    }
  }
  ~tHolaSmycka() {
    ISC_STATUS_ARRAY st = {};
    FbKlient().isc_dsql_free_statement(st, &fHandle, DSQL_drop);
  }

  void Radek(std::int32_t aKod, const tPolozka& p) {
    std::int32_t zeme = kZeme;
    std::memcpy(fData[0].data(), &zeme, 4);
    std::memcpy(fData[1].data(), &aKod, 4);
    std::memcpy(fData[2].data(), &p.IdZaznamu, 8);
    const auto n = static_cast<short>(p.Ico.size());
    std::memcpy(fData[3].data(), &n, 2);
    std::memcpy(fData[3].data() + 2, p.Ico.data(), p.Ico.size());
    std::memcpy(fData[4].data(), &p.Semafor, 4);
    ISC_STATUS_ARRAY st = {};
    FbKlient().isc_dsql_execute(st, fTr.Handle(), &fHandle, 3, Da());
    KontrolujStatus(st);
  }

 private:
  XSQLDA* Da() { return reinterpret_cast<XSQLDA*>(fDa.data()); }

  TIBTransaction& fTr;
  isc_stmt_handle fHandle = 0;
  std::vector<char> fDa;
  std::vector<char> fData[5];
  short fNull = 0;
};

double CpuVlakna() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds per row of each round, wall-clock and CPU of this thread (the embedded engine runs
// the statement on it; over TCP the server's work is not in it).
struct tMereni {
  std::vector<double> Stena, Cpu;
  Hodiny::time_point fStena0;
  double fCpu0 = 0;
  void Zacni() {
    fStena0 = Hodiny::now();
    fCpu0 = CpuVlakna();
  }
  void Skonci(std::size_t aRadku) {
    const double n = static_cast<double>(aRadku);
    Stena.push_back(std::chrono::duration<double>(Hodiny::now() - fStena0).count() / n);
    Cpu.push_back((CpuVlakna() - fCpu0) / n);
  }
};

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Mer(test::tPripojeni aPripojeni, std::size_t aRadku) {
  test::tTestDatabase testDb(aPripojeni);
  TIBDatabase db;
  testDb.Pripoj(db);
  auto tr = IbCreateTransaction(&db, false, false);
  tr->SetAllowAutoStart(false);
  tr->SetActive(true);
  const std::vector<tPolozka> polozky = Polozky(aRadku);

  tHolaSmycka hola(db, *tr);
  TIBSQL ins;
  ins.SetTransaction(tr.get());
  ins.SetSQL(kontrakt::kStagingData);
  ins.Prepare();

  tMereni hola_m, vrstva_m;
  std::size_t kod = 0;
  auto holaKolo = [&](std::size_t od, std::size_t po) {
    hola_m.Zacni();
    for (std::size_t i = od; i < po; ++i) hola.Radek(static_cast<std::int32_t>(++kod), polozky[i]);
    hola_m.Skonci(po - od);
    tr->CommitRetaining();
  };
  auto vrstvaKolo = [&](std::size_t od, std::size_t po) {
    vrstva_m.Zacni();
    for (std::size_t i = od; i < po; ++i) {
      const tPolozka& p = polozky[i];
      ins.ParamByName("Zeme").SetAsInteger(kZeme);
      ins.ParamByName("Kod").SetAsInteger(static_cast<std::int32_t>(++kod));
      ins.ParamByName("IdZaznamu").SetAsInt64(p.IdZaznamu);
      ins.ParamByName("Ico").SetAsString(p.Ico);
      ins.ParamByName("Semafor").SetAsInteger(p.Semafor);
      ins.ExecQuery();
    }
    vrstva_m.Skonci(po - od);
    tr->CommitRetaining();
  };
  // Alternating rounds, each method first in half of them, so that the table's growth and
  // the machine's drift fall on both alike.
  for (int kolo = 0; kolo < kKol; ++kolo) {
    const std::size_t od = aRadku * kolo / kKol, po = aRadku * (kolo + 1) / kKol;
    if (kolo % 2 == 0) {
      holaKolo(od, po);
      vrstvaKolo(od, po);
    } else {
      vrstvaKolo(od, po);
      holaKolo(od, po);
    }
  }
  tr->Commit();
  // Other load on the machine only ever slows a round down: the best round of each method is
  // its least disturbed figure, the median the typical one.
  auto radek = [&](const char* aCo, double aHola, double aVrstva) {
    std::printf("  %-22s bare %8.0f rows/s  TIBSQL %8.0f rows/s  ratio %5.1f %%\n", aCo,
                1.0 / aHola, 1.0 / aVrstva, 100.0 * aHola / aVrstva);
  };
  std::printf("%s, %zu rows per method, %d alternating rounds\n", test::NazevPripojeni(aPripojeni),
              aRadku, kKol);
  radek("best round", Min(hola_m.Stena), Min(vrstva_m.Stena));
  radek("median round", Median(hola_m.Stena), Median(vrstva_m.Stena));
  std::printf("  %-22s bare %8.2f us      TIBSQL %8.2f us      ratio %5.1f %%\n",
              "client CPU per row", 1e6 * Min(hola_m.Cpu), 1e6 * Min(vrstva_m.Cpu),
              100.0 * Min(hola_m.Cpu) / Min(vrstva_m.Cpu));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t radku = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
  const std::string cil = argc > 2 ? argv[2] : "both";
  try {
    if (cil != "tcp") Mer(test::tPripojeni::Embedded, radku > 0 ? radku : 200000);
    if (cil != "embedded") Mer(test::tPripojeni::Tcp, radku > 0 ? radku : 50000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "db_staging_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
