// The protocol file cannot take the service's lines: its file system is full (a small tmpfs
// that write(2) answers with ENOSPC), or the file was removed while the service runs. The lines
// are lost, but the service imports as usual, and once there is room again it writes on.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"

namespace vendrel {
namespace {

// A tmpfs of a few pages mounted on a directory of its own; unmounted by the destructor.
class tMalyTmpfs {
 public:
  tMalyTmpfs() {
    fPripojeno = ::mount("vendrel-test", fAdresar.Cesta().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=64k,mode=0700") == 0;
    fChyba = fPripojeno ? "" : std::strerror(errno);
  }
  ~tMalyTmpfs() {
    if (fPripojeno) ::umount2(fAdresar.Cesta().c_str(), MNT_DETACH);
  }
  tMalyTmpfs(const tMalyTmpfs&) = delete;
  tMalyTmpfs& operator=(const tMalyTmpfs&) = delete;

  bool Pripojeno() const { return fPripojeno; }
  const std::string& Chyba() const { return fChyba; }
  std::string operator/(const std::string& aJmeno) const { return fAdresar / aJmeno; }

 private:
  tDocasnyAdresar fAdresar;
  bool fPripojeno = false;
  std::string fChyba;
};

class ProtocolWriteFailureTest : public ::testing::Test {
 protected:
  // Starts the service with a run three seconds from now and its protocol at aLog.
  void Spust(const std::string& aLog) {
    sluzba_.NastavKonfiguraci(SekceMain(CilDatabaze(db_)) + "[Import]\r\nTime=" + CasZa(3) +
                                  "\r\n" + simulator_.Konfigurace(),
                              aLog);
    sluzba_.Spust();
  }

  // Waits until the run has committed all four lists (read while the service runs).
  bool CekejNaImport() {
    const tCilDatabaze cil = CilDatabaze(db_);
    return CekejNa(
        [&] {
          return Cislo(cil,
                       "SELECT COUNT(*) FROM CreditCheckInfo WHERE StazeniDat IS NOT NULL "
                       "AND StazeniZaniklych IS NOT NULL") == 2 ||
                 !sluzba_.Bezi();
        },
        120);
  }

  void OverImport() {
    const tCilDatabaze cil = CilDatabaze(db_);
    EXPECT_EQ(SouhrnAktivnichVDatabazi(cil, kKodCZ),
              SouhrnAktivnich(simulator_.Text(sim::tZeme::CZ, sim::tDruh::Aktivni)));
    EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 703"), 300);
    EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckZanik"), 130);
  }

  test::tTestDatabase db_{test::tPripojeni::Tcp};
  tSluzbaVProcesu sluzba_;
  tBeziciSimulator simulator_{sluzba_.Adresar() / "sim", sim::tNastaveni{}};
};

TEST_F(ProtocolWriteFailureTest, AFullDiskLosesTheLinesNotTheImportAndWritingResumesWithRoom) {
  tMalyTmpfs disk;
  ASSERT_TRUE(disk.Pripojeno()) << "mounting a small tmpfs failed (" << disk.Chyba()
                                << "); this test needs root, as CI has";
  const std::string log = disk / "protokol.log";
  const std::string vypln = disk / "vypln";
  std::ofstream(log).close();
  {
    // Fill every page that is left.
    std::ofstream f(vypln, std::ios::binary);
    const std::string blok(4096, 'x');
    while (f.write(blok.data(), blok.size())) f.flush();
  }
  {
    std::ofstream f(log, std::ios::binary | std::ios::app);
    f << "x" << std::flush;
    ASSERT_FALSE(f.good()) << "the tmpfs still takes bytes";
  }
  ASSERT_EQ(std::filesystem::file_size(log), 0u);

  Spust(log);
  ASSERT_TRUE(CekejNaImport());
  ASSERT_TRUE(sluzba_.Bezi()) << sluzba_.Chyby();
  OverImport();
  EXPECT_EQ(std::filesystem::file_size(log), 0u);

  // With room again the same open file takes the later lines.
  std::filesystem::remove(vypln);
  EXPECT_EQ(sluzba_.Zastav(), 0) << sluzba_.Chyby();
  std::vector<std::string> zaznamy = ZaznamyProtokolu(log);
  // The run's planning line may come after the room did; nothing of the run before it.
  if (!zaznamy.empty() && zaznamy.front().rfind(kNaplanovano, 0) == 0) {
    zaznamy.erase(zaznamy.begin());
  }
  EXPECT_EQ(zaznamy, (std::vector<std::string>{"Služba ukončena", ""}));
}

TEST_F(ProtocolWriteFailureTest, AProtocolFileRemovedWhileTheServiceRunsLosesNoImport) {
  Spust(sluzba_.Log());
  ASSERT_NE(sluzba_.CekejNaZaznam(kNaplanovano), std::string::npos) << sluzba_.Chyby();
  std::filesystem::remove(sluzba_.Log());

  ASSERT_TRUE(CekejNaImport());
  ASSERT_TRUE(sluzba_.Bezi()) << sluzba_.Chyby();
  OverImport();
  EXPECT_EQ(sluzba_.Zastav(), 0) << sluzba_.Chyby();
}

}  // namespace
}  // namespace vendrel
