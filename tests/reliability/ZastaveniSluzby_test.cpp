// SIGTERM to the service process in every phase of its work: idle, an attach to a server that
// accepts and never answers, a download that stalls, the unpacking of a large payload, the
// staging rows of a large list, a long import procedure, and a database server that stops
// answering in the middle of the staging. In every phase the process must end within seconds
// (the bound below is generous: before the stop was wired through, a stop waited for the
// remaining downloads, 42 s, or for ever on a silent server), with its closing lines and
// nothing of the interrupted unit in the database; the later units are not downloaded.
// The time each phase took is printed.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <iostream>
#include <optional>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/support/ZamrzajiciRelay.h"

namespace vendrel {
namespace {

// The bound a stop must keep in these tests; the service ends within about 5 s.
constexpr int kMezUkonceniS = 10;

// An import procedure of the active subjects that runs for two minutes.
constexpr const char* kPomalaProcedura = R"(
SET TERM ^ ;
CREATE OR ALTER PROCEDURE CreditCheckDataImport (aZeme INTEGER)
RETURNS (SmazanoVse CHAR(1), CelkovyPocet INTEGER, SmazanoStare INTEGER,
         PonechanoStejne INTEGER, PridanoNove INTEGER) AS
  DECLARE VARIABLE Konec TIMESTAMP;
  DECLARE VARIABLE i BIGINT = 0;
BEGIN
  Konec = DATEADD(120 SECOND TO CAST('NOW' AS TIMESTAMP));
  WHILE (CAST('NOW' AS TIMESTAMP) < Konec) DO i = i + 1;
  SmazanoVse = 'n';
  SUSPEND;
END^
SET TERM ; ^
)";

enum class tRelay { Zadny, ZmrazitPredBehem, ZmrazitPriZapisu };

struct tFaze {
  const char* Nazev;
  const char* Rezim = "";   // creditcheck-sim mode of the Czech active subjects
  int PolozekCZ = 0;        // size of the Czech active list; 0: the simulator's default
  const char* Dalsi = "";   // further [CreditCheck] lines
  const char* Skript = "";  // run on the database first
  tRelay Relay = tRelay::Zadny;
  const char* CekejNa = "";  // the protocol line after which SIGTERM is sent
  bool Beh = true;           // a run is under way at the stop
  // Abort lines: the interrupted unit's and those of the three later units, not downloaded.
  std::size_t Prerusenych = 4;
};

const std::string kStahovani = "CZ: Stahování dat ze serveru CreditCheck (aktivní subjekty)...";
const std::string kZapis = "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...";
const std::string kAbort = kChybaJednotky + "Operace se nezdařila";

const tFaze kFaze[] = {
    {.Nazev = "idle", .CekejNa = "Konfigurace: ", .Beh = false, .Prerusenych = 0},
    // The attach cannot be cancelled: the host ends the process without the worker.
    {.Nazev = "attach to a silent server",
     .Relay = tRelay::ZmrazitPredBehem,
     .CekejNa = "Zahájeno zpracování...",
     .Prerusenych = 0},
    {.Nazev = "download", .Rezim = "cz:active:slow:600", .CekejNa = kStahovani.c_str()},
    // 4 GiB of zeros inflate up to the bound of 512 MiB (about 3 s), which ends the unit with
    // its own error; unpacking is not interrupted, the bound limits it.
    {.Nazev = "unpacking",
     .Rezim = "cz:active:bomb:4G",
     .Dalsi = "MaxUnpackedMB=512\r\n",
     .CekejNa = "- staženo, délka ",
     .Prerusenych = 3},
    {.Nazev = "staging", .PolozekCZ = 1000000, .CekejNa = kZapis.c_str()},
    {.Nazev = "import procedure",
     .Skript = kPomalaProcedura,
     .CekejNa = "CZ Import dat z dočasné tabulky (aktivní subjekty)..."},
    {.Nazev = "staging on a server that stopped answering",
     .PolozekCZ = 1000000,
     .Relay = tRelay::ZmrazitPriZapisu,
     .CekejNa = kZapis.c_str()},
};

std::string Spoj(const std::vector<std::string>& aZaznamy) {
  std::string t;
  for (const std::string& z : aZaznamy) t += z + "\n";
  return t;
}

class StopTest : public ::testing::TestWithParam<tFaze> {};

TEST_P(StopTest, EndsWithinSecondsLeavingNothingOfTheUnit) {
  const tFaze& f = GetParam();
  // Over TCP, so that the relay can stand between the service and the server.
  test::tTestDatabase db(test::tPripojeni::Tcp);
  if (*f.Skript) db.Spust(f.Skript);
  const tCilDatabaze cil = CilDatabaze(db);
  const tSnimek pred = Snimek(cil);  // every unit is due: no download time stored

  std::optional<test::tZamrzajiciRelay> relay;
  tCilDatabaze cilSluzby = cil;
  if (f.Relay != tRelay::Zadny) {
    relay.emplace();
    cilSluzby.Server = relay->Server();
    if (f.Relay == tRelay::ZmrazitPredBehem) relay->Zmraz();
  }

  tSluzbaVProcesu sluzba;
  sim::tNastaveni nastaveni;
  if (f.PolozekCZ > 0) nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = f.PolozekCZ;
  if (*f.Rezim) sim::PouzijRezim(nastaveni, f.Rezim);
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  const std::string cas = f.Beh ? CasZa(3) : CasZa(3600);
  sluzba.NastavKonfiguraci(SekceMain(cilSluzby) + "[Import]\r\nTime=" + cas + "\r\n" +
                           simulator.Konfigurace(f.Dalsi));
  sluzba.Spust();

  ASSERT_NE(sluzba.CekejNaZaznam(f.CekejNa), std::string::npos)
      << sluzba.Chyby() << Spoj(sluzba.Protokol());
  if (f.Relay == tRelay::ZmrazitPriZapisu) {
    ASSERT_TRUE(CekejNa([&] { return VlozenoJinymiSpojenimi(cil) >= 2000; }, 120));
    relay->Zmraz();
    // The next staging call sits unread in the relay: the service waits for its answer.
    ASSERT_TRUE(CekejNa([&] { return relay->Neprectenych() > 0; }, 60));
  } else if (f.PolozekCZ > 0) {
    ASSERT_TRUE(CekejNa([&] { return VlozenoJinymiSpojenimi(cil) >= 2000; }, 120));
  } else if (f.Beh) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the phase
  }

  const auto od = std::chrono::steady_clock::now();
  ::kill(sluzba.Pid(), SIGTERM);
  const bool skoncila = CekejNa([&] { return !sluzba.Bezi(); }, kMezUkonceniS);
  const double sekund =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - od).count();
  std::cout << "[ stop ] " << f.Nazev << ": the process ended " << sekund << " s after SIGTERM\n";
  ASSERT_TRUE(skoncila) << "still running " << kMezUkonceniS << " s after SIGTERM";
  EXPECT_EQ(sluzba.Zastav(), 0) << sluzba.Chyby();

  const std::vector<std::string> zaznamy = sluzba.Protokol();
  const std::string text = Spoj(zaznamy);
  ASSERT_GE(zaznamy.size(), 2u) << text;
  EXPECT_EQ(zaznamy[zaznamy.size() - 2], "Služba ukončena") << text;
  EXPECT_EQ(zaznamy.back(), "") << text;
  EXPECT_EQ(NajdiZaznam(zaznamy, kImportDokoncen), std::string::npos) << text;
  EXPECT_EQ(PocetZaznamu(zaznamy, kAbort), f.Prerusenych) << text;
  EXPECT_EQ(simulator.Pocitadlo("cz.defunct.requests"), 0u);
  EXPECT_EQ(simulator.Pocitadlo("sk.active.requests"), 0u);
  EXPECT_EQ(simulator.Pocitadlo("sk.defunct.requests"), 0u);

  // The server drops the frozen connection, and its transaction, when the relay closes it.
  relay.reset();
  EXPECT_EQ(Snimek(cil), pred) << "nothing of the interrupted unit, no download time";
}

INSTANTIATE_TEST_SUITE_P(, StopTest, ::testing::ValuesIn(kFaze),
                         [](const ::testing::TestParamInfo<tFaze>& aInfo) {
                           std::string n;
                           for (const char* c = aInfo.param.Nazev; *c; ++c) {
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace vendrel

namespace vendrel {
namespace {

// No stop: a server that stops answering in the middle of the staging holds the run only until
// [Import] DatabaseCallLimit, then the connection is closed and the run ends with its message.
TEST(DatabaseCallLimitTest, EndsARunOnAServerThatStoppedAnswering) {
  test::tTestDatabase db(test::tPripojeni::Tcp);
  const tCilDatabaze cil = CilDatabaze(db);
  const tSnimek pred = Snimek(cil);
  std::optional<test::tZamrzajiciRelay> relay(std::in_place);
  tCilDatabaze cilSluzby = cil;
  cilSluzby.Server = relay->Server();

  tSluzbaVProcesu sluzba;
  sim::tNastaveni nastaveni;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 1000000;
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  sluzba.NastavKonfiguraci(SekceMain(cilSluzby) + "[Import]\r\nDatabaseCallLimit=3\r\n" +
                           simulator.Konfigurace());
  const std::string vystup = sluzba.Adresar() / "run.out";
  const pid_t beh = sluzba.SpustPrepinac("/RUN", vystup, sluzba.Adresar() / "run.err");
  ASSERT_TRUE(CekejNa([&] { return VlozenoJinymiSpojenimi(cil) >= 2000; }, 120));
  relay->Zmraz();

  int stav = -2;
  const bool skoncil = CekejNa(
      [&] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(beh), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == beh;
      },
      60);
  if (!skoncil) ::kill(beh, SIGKILL);
  stav = PockejNaProces(beh);
  ASSERT_TRUE(skoncil) << "/RUN still waits for the frozen server";
  EXPECT_EQ(stav, 1);
  const std::string text = PrectiSoubor(vystup);
  EXPECT_NE(text.find("Databáze: volání nebylo dokončeno v časovém limitu 3 s (DatabaseCallLimit "
                      "v Config.ini), spojení bylo ukončeno."),
            std::string::npos)
      << text;
  relay.reset();
  EXPECT_EQ(Snimek(cil), pred);
}

}  // namespace
}  // namespace vendrel
