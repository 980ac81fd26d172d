// A local user against the running service (the real process): a lock on Config.ini, which
// anyone may read, no longer holds up the runs; the protocol and the run lock are files that
// other users cannot open, so cannot lock; and a second instance, which finds the protocol
// held, says so in the journal with the holder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "service/ZamekBehu.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/service/JinyUzivatel.h"

namespace vendrel {
namespace {

// No database: every run fails at its connection, about once a second (empty schedule).
const std::string kBezDatabaze = "[Import]\r\nTime=\r\n[Main]\r\nServer=\r\nDatabase=/nenidb.fdb";

TEST(LocalUserTest, ALockOnConfigIniHoldsUpNoRunAndServiceFilesStayClosedToOthers) {
  tSluzbaVProcesu s;
  ::chmod(s.Adresar().Cesta().c_str(), 0755);
  std::ofstream(s.Log()) << "";
  ::chmod(s.Log().c_str(), 0644);  // left readable by an earlier setup
  s.NastavKonfiguraci(kBezDatabaze);
  ::chmod(s.Konfigurace().c_str(), 0644);
  tDrzitelCizihoZamku utocnik(s.Konfigurace());
  ASSERT_TRUE(utocnik.Drzi());
  s.Spust();
  // Two runs that got past the lock to their connection error.
  const std::size_t prvni = s.CekejNaZaznam(kZahajeno);
  ASSERT_NE(prvni, std::string::npos) << s.Chyby();
  const std::size_t druhy = s.CekejNaZaznam(kZahajeno, prvni + 1, 30);
  ASSERT_NE(druhy, std::string::npos) << ::testing::PrintToString(s.Protokol());
  EXPECT_GT(druhy, prvni + 1);  // the first run's lines came in between

  struct stat st;
  ASSERT_EQ(::stat(s.Log().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 007, 0u);
  for (const std::string& soubor : {s.Log(), tZamekBehu::SouborZamku(s.Konfigurace())}) {
    EXPECT_EQ(ChybaOtevreniJakoJiny(soubor), EACCES) << soubor;
  }
  EXPECT_EQ(s.Zastav(), 0);
}

TEST(LocalUserTest, ASecondInstanceSaysInTheJournalWhoHoldsTheProtocol) {
  tSluzbaVProcesu s;
  s.NastavKonfiguraci(kBezDatabaze);
  s.Spust();
  ASSERT_NE(s.CekejNaZaznam(kZahajeno), std::string::npos) << s.Chyby();
  const std::string chyby = s.Adresar() / "druha.err";
  const pid_t druha = SpustProces({s.Adresar() / "vendrel-creditcheck-import"}, ProstrediS({}),
                                  s.Adresar() / "druha.out", chyby);
  const std::string zprava =
      "<4>Protokol " + s.Log() + " drží jiný proces (PID " + std::to_string(s.Pid()) + ", program ";
  // At its start and before each of its runs.
  const auto pocet = [&] {
    std::size_t n = 0;
    const std::string t = PrectiSoubor(chyby);
    for (std::size_t i = 0; (i = t.find(zprava, i)) != std::string::npos; ++i) ++n;
    return n;
  };
  EXPECT_TRUE(CekejNa([&] { return pocet() >= 2; }, 60)) << PrectiSoubor(chyby);
  ::kill(druha, SIGTERM);
  EXPECT_EQ(PockejNaProces(druha), 0);
  EXPECT_EQ(s.Zastav(), 0);
}

}  // namespace
}  // namespace vendrel
