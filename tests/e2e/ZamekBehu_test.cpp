// The run lock beside Config.ini: exclusive between holders (also within one process), released
// with its holder, no lock and no error where there is no Config.ini; private to the service's
// user, and a bounded wait that names the holder (also from a scheduled run of the worker).
#include "service/ZamekBehu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <thread>

#include "common/Chyba.h"
#include "log/Protokol.h"
#include "service/OdberatCreditCheckThread.h"
#include "tests/service/JinyUzivatel.h"
#include "tests/service/ProcesTestu.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {
namespace {

TEST(ZamekBehuTest, SecondHolderWaitsUntilTheFirstIsGone) {
  tDocasnyAdresar adresar;
  const std::string soubor = adresar / "Config.ini";
  std::ofstream(soubor) << "[Main]\n";
  std::optional<tZamekBehu> prvni(std::in_place, soubor);
  ASSERT_TRUE(prvni->ZkusZamknout());
  tZamekBehu druhy(soubor);
  EXPECT_FALSE(druhy.ZkusZamknout());
  int dotazu = 0;
  EXPECT_FALSE(druhy.Zamkni([&] { return ++dotazu == 3; }));  // gives up when told to
  EXPECT_EQ(dotazu, 3);
  prvni.reset();
  EXPECT_TRUE(druhy.Zamkni([] { return true; }));
}

TEST(ZamekBehuTest, NothingToLockIsNoError) {
  tDocasnyAdresar adresar;
  tZamekBehu chybi(adresar / "Config.ini");
  EXPECT_TRUE(chybi.ZkusZamknout());
  const std::string fifo = adresar / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tZamekBehu roura(fifo);  // must not hang waiting for a writer
  EXPECT_TRUE(roura.ZkusZamknout());
  tZamekBehu adresarSam(adresar.Cesta().string());
  EXPECT_TRUE(adresarSam.ZkusZamknout());
}

// A folder as installed: others may enter it and read Config.ini (0644).
struct tInstalace {
  tInstalace() {
    ::chmod(adresar.Cesta().c_str(), 0755);
    std::ofstream(konfigurace) << "[Main]\n";
    ::chmod(konfigurace.c_str(), 0644);
  }
  tDocasnyAdresar adresar;
  const std::string konfigurace = adresar / "Config.ini";
  const std::string zamek = tZamekBehu::SouborZamku(konfigurace);
};

TEST(ZamekBehuTest, AnotherUserCanNeitherOpenNorBlockTheLock) {
  tInstalace i;
  // The attack that blocked every run: a lock on the Config.ini that anyone can read.
  tDrzitelCizihoZamku utocnik(i.konfigurace);
  ASSERT_TRUE(utocnik.Drzi());
  tZamekBehu beh(i.konfigurace);
  EXPECT_TRUE(beh.ZkusZamknout());
  EXPECT_EQ(beh.Soubor(), i.zamek);
  struct stat st;
  ASSERT_EQ(::stat(i.zamek.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ChybaOtevreniJakoJiny(i.zamek), EACCES);
}

TEST(ZamekBehuTest, ALockFileThatIsNotTheServicesOwnIsRefusedOrTightened) {
  // Planted by another user where the folder let them, or left open to others.
  const struct {
    const char* Pripad;
    std::function<void(const std::string&)> Priprav;
    bool Odmitnut;
  } pripady[] = {
      {"symlink", [](const std::string& z) { (void)!::symlink("/etc/shadow", z.c_str()); }, true},
      {"fifo", [](const std::string& z) { ::mkfifo(z.c_str(), 0600); }, true},
      {"another user's file",
       [](const std::string& z) {
         std::ofstream{z};
         (void)!::chown(z.c_str(), kNobody, kNobody);
       },
       true},
      {"readable by others",
       [](const std::string& z) {
         std::ofstream{z};
         ::chmod(z.c_str(), 0644);
       },
       false},
  };
  for (const auto& p : pripady) {
    tInstalace i;
    p.Priprav(i.zamek);
    if (p.Odmitnut) {
      EXPECT_THROW(tZamekBehu{i.konfigurace}, tChyba) << p.Pripad;
      continue;
    }
    tZamekBehu beh(i.konfigurace);
    EXPECT_TRUE(beh.ZkusZamknout()) << p.Pripad;
    EXPECT_EQ(ChybaOtevreniJakoJiny(i.zamek), EACCES) << p.Pripad;
  }
}

TEST(ZamekBehuTest, BoundedWaitGivesUpAndNamesTheHolder) {
  tInstalace i;
  tZamekBehu{i.konfigurace};                    // creates the lock file
  tDrzitelCizihoZamku drzitel(i.zamek, false);  // another process of the service's user
  ASSERT_TRUE(drzitel.Drzi());
  tZamekBehu beh(i.konfigurace);
  EXPECT_EQ(beh.Zamkni([] { return false; }, std::chrono::milliseconds(300)),
            tZamekBehu::tVysledek::VyprselCas);
  EXPECT_EQ(beh.PopisDrzitele().rfind("PID " + std::to_string(drzitel.Pid()) + ", program ", 0), 0u)
      << beh.PopisDrzitele();
  EXPECT_NE(beh.PopisDrzitele().find(", uživatel root"), std::string::npos);
}

// Standard error goes to a file while the object lives.
class tZachyceniStderr {
 public:
  explicit tZachyceniStderr(const std::string& aSoubor) : fPuvodni(::dup(STDERR_FILENO)) {
    const int fd = ::open(aSoubor.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~tZachyceniStderr() {
    ::dup2(fPuvodni, STDERR_FILENO);
    ::close(fPuvodni);
  }

 private:
  int fPuvodni;
};

TEST(ZamekBehuTest, AScheduledRunGivesUpAfterItsLimitAndTheJournalNamesTheHolder) {
  tInstalace i;
  const std::string log = i.adresar / "protokol.log", zurnal = i.adresar / "stderr";
  std::ofstream(i.konfigurace) << "[Main]\nLog=" << log << "\n[Import]\nTime=\n";
  tZamekBehu{i.konfigurace};
  tDrzitelCizihoZamku drzitel(i.zamek, false);
  ASSERT_TRUE(drzitel.Drzi());
  const std::string zprava = "Zámek běhu " + i.zamek + " drží jiný proces (PID " +
                             std::to_string(drzitel.Pid()) + ", program ";
  {
    tZachyceniStderr zachyceni(zurnal);
    tOdberatCreditCheckThread pracovnik(i.konfigurace);
    int behu = 0;
    pracovnik.NastavBehImportu([&] { ++behu; });
    pracovnik.NastavLimitCekaniNaZamek(std::chrono::milliseconds(200));
    pracovnik.Start();
    EXPECT_TRUE(CekejNa([&] {
      for (const std::string& z : RadkyProtokolu(log)) {
        if (z.find(zprava) != std::string::npos) return true;
      }
      return false;
    }));
    pracovnik.Terminate();
    pracovnik.WaitFor();
    EXPECT_EQ(behu, 0);
  }
  GlobalniProtokol().NastavSouborProZapis("");
  const std::string z = PrectiSoubor(zurnal);
  EXPECT_EQ(z.rfind("<3>" + zprava, 0), 0u) << z;
  EXPECT_NE(z.find("; běh se vynechává.\n"), std::string::npos) << z;
}

}  // namespace
}  // namespace vendrel
