/*
 * Tests for tProtokol, a log writer that turns the given text into Windows-1250 with CRLF line
 * ends and optional time stamps from an injected clock, and appends to one file at a time. Each
 * test gets a fresh temporary directory and a fixed clock, chooses the target with
 * NastavSouborProZapis and reads the bytes back. A refused or failed open leaves JmenoSouboru
 * empty, and later writes are then dropped. An open file carries a lock that keeps other writers
 * out until it is released, whether they are in this process or another. Further tests cover
 * concurrent threads, permissions, symlinks, FIFOs and reopening after a rotation.
 */
#include "log/Protokol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace vendrel {
namespace {

namespace fs = std::filesystem;

class ProtokolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char sablona[] = "/tmp/protokol_test.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so sablona then holds the created directory's name; a
    // null result stops the test before anything is written.
    ASSERT_NE(::mkdtemp(sablona), nullptr);
    adresar_ = sablona;
  }
  void TearDown() override { fs::remove_all(adresar_); }

  std::string Cesta(const std::string& aJmeno) const { return (adresar_ / aJmeno).string(); }

  static std::string Obsah(const std::string& aCesta) {
    std::ifstream f(aCesta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Zapis(const std::string& aCesta, const std::string& aObsah) {
    std::ofstream(aCesta, std::ios::binary) << aObsah;
  }

  fs::path adresar_;
  // The fixed clock reads 23:00:05.042; the 42 ms appear only after NastavZapisovatMs(true), as in
  // the last expected line below.
  tPevneHodiny hodiny_{EncodeDateTime({2024, 3, 1, 23, 0, 5, 42})};
};

TEST_F(ProtokolTest, WritesWindows1250WithCrLfAndTimeStamps) {
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(Cesta("a.log"));
  // true prefixes the date and time; the expected bytes hold the Windows-1250 forms of the
  // accented letters.
  p.WriteString("Služba spuštěna (verze 22.84)", true);
  // An empty text yields a bare CRLF even when a time stamp is asked for.
  p.WriteString("", true);
  p.WriteString("A", false);
  p.WriteString("čřž", false);
  p.WriteString("日€", true);  // € exists in Windows-1250 (0x80), the CJK character does not
  // An embedded CRLF is written as it is, and only the text before it gets the time stamp.
  p.WriteString("první\r\ndruhá", true);
  p.NastavZapisovatMs(true);
  p.WriteString("x", true);
  EXPECT_EQ(Obsah(Cesta("a.log")),
            "2024-03-01 23:00:05 Slu\x9e"
            "ba spu\x9at\xecna (verze 22.84)\r\n"
            "\r\n"
            "A\r\n"
            "\xe8\xf8\x9e\r\n"
            "2024-03-01 23:00:05 ?\x80\r\n"
            "2024-03-01 23:00:05 prvn\xed\r\ndruh\xe1\r\n"
            "2024-03-01 23:00:05.042 x\r\n");
}

TEST_F(ProtokolTest, StringListStartsWithABareTimeStampLine) {
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(Cesta("a.log"));
  // With true the list opens with a time stamp on a line of its own; empty items still become
  // empty lines.
  p.WriteStringList({"jedna", "", "tři"}, true);
  p.WriteStringList({"bez"}, false);
  EXPECT_EQ(Obsah(Cesta("a.log")), "2024-03-01 23:00:05\r\njedna\r\n\r\nt\xf8i\r\nbez\r\n");
}

TEST_F(ProtokolTest, WithoutFileEverythingIsDroppedSilently) {
  tProtokol p(hodiny_);
  p.WriteString("před nastavením", true);
  p.WriteStringList({"a"}, true);
  // An empty name counts as no file, so nothing is created.
  p.NastavSouborProZapis("");
  p.WriteString("prázdné jméno", true);
  EXPECT_EQ(p.JmenoSouboru(), "");
  EXPECT_TRUE(fs::is_empty(adresar_));
}

TEST_F(ProtokolTest, CreatesMissingFileAndAppendsAfterLastByteOfExistingOne) {
  // The name is kept exactly as given, not normalised.
  const std::string novy = adresar_.string() + "/./novy.log";
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(novy);
  EXPECT_EQ(p.JmenoSouboru(), novy);
  p.WriteString("A", false);
  EXPECT_EQ(Obsah(novy), "A\r\n");

  // The existing file lacks a final line break; the new text follows its last byte directly, with
  // no separator inserted.
  Zapis(Cesta("stary.log"), "bez konce");
  p.NastavSouborProZapis(Cesta("stary.log"));
  p.WriteString("B", false);
  EXPECT_EQ(Obsah(Cesta("stary.log")), "bez konceB\r\n");
}

TEST_F(ProtokolTest, UnopenableNamesLeaveNoFile) {
  tProtokol p(hodiny_);
  // A path under a missing directory and a path naming a directory both fail to open: JmenoSouboru
  // then reads empty, the write is dropped and no directory is created along the way.
  for (const std::string& jmeno : {Cesta("chybi/a.log"), adresar_.string()}) {
    SCOPED_TRACE(jmeno);
    p.NastavSouborProZapis(jmeno);
    EXPECT_EQ(p.JmenoSouboru(), "");
    p.WriteString("ztraceno", true);
  }
  EXPECT_FALSE(fs::exists(Cesta("chybi")));
  EXPECT_EQ(std::distance(fs::directory_iterator(adresar_), fs::directory_iterator()), 0);
}

TEST_F(ProtokolTest, FailedSwitchClosesTheOldFileToo) {
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(Cesta("a.log"));
  p.WriteString("1", false);
  p.NastavSouborProZapis(Cesta("chybi/b.log"));
  EXPECT_EQ(p.JmenoSouboru(), "");
  p.WriteString("2", false);
  EXPECT_EQ(Obsah(Cesta("a.log")), "1\r\n");

  // The old file's lock is gone: another writer can take it now.
  tProtokol druhy(hodiny_);
  druhy.NastavSouborProZapis(Cesta("a.log"));
  EXPECT_EQ(druhy.JmenoSouboru(), Cesta("a.log"));
}

TEST_F(ProtokolTest, FileHeldByAnotherWriterIsNeitherOpenedNorEmptied) {
  tProtokol prvni(hodiny_);
  prvni.NastavSouborProZapis(Cesta("a.log"));
  prvni.WriteString("první", false);

  tProtokol druhy(hodiny_);
  // a.log is locked by prvni, so druhy is refused; the file is not truncated either, as prvni's
  // later line follows its first one.
  druhy.NastavSouborProZapis(Cesta("a.log"));
  EXPECT_EQ(druhy.JmenoSouboru(), "");
  druhy.WriteString("druhý", false);
  prvni.WriteString("zase první", false);
  EXPECT_EQ(Obsah(Cesta("a.log")), "prvn\xed\r\nzase prvn\xed\r\n");

  // Another process is kept out the same way.
  const pid_t dite = ::fork();
  ASSERT_GE(dite, 0);
  if (dite == 0) {
    tProtokol cizi(hodiny_);
    cizi.NastavSouborProZapis(Cesta("a.log"));
    ::_exit(cizi.JmenoSouboru().empty() ? 0 : 1);
  }
  int stav = 0;
  ASSERT_EQ(::waitpid(dite, &stav, 0), dite);
  EXPECT_TRUE(WIFEXITED(stav) && WEXITSTATUS(stav) == 0);

  // Readers are not blocked while the file is held.
  std::ifstream ctenar(Cesta("a.log"));
  EXPECT_TRUE(ctenar.good());

  // Releasing prvni's file by setting an empty name frees the lock, so druhy can now take it.
  prvni.NastavSouborProZapis("");
  druhy.NastavSouborProZapis(Cesta("a.log"));
  EXPECT_EQ(druhy.JmenoSouboru(), Cesta("a.log"));
}

TEST_F(ProtokolTest, ConcurrentWritersNeverInterleaveWithinALine) {
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(Cesta("a.log"));
  // Each thread writes 300 entries: every fiftieth (i = 0, 50, ..., 250) is a two-line list and
  // the rest are time-stamped lines, so 4 * 6 = 24 lists are expected.
  constexpr int kVlaken = 4, kRadku = 300;
  std::vector<std::thread> vlakna;
  for (int v = 0; v < kVlaken; ++v) {
    vlakna.emplace_back([&p, v] {
      for (int i = 0; i < kRadku; ++i) {
        if (i % 50 == 0) {
          p.WriteStringList({"seznam " + std::to_string(v), "konec " + std::to_string(v)}, false);
        } else {
          p.WriteString("vlákno " + std::to_string(v) + " řádek " + std::to_string(i), true);
        }
      }
    });
  }
  for (auto& t : vlakna) t.join();

  std::istringstream obsah(Obsah(Cesta("a.log")));
  std::string radek;
  int dalsi[kVlaken] = {};
  int seznamu = 0;
  std::string cekanyKonec;
  // Every line must end in CR before the LF that getline strips; a list's first line fixes the
  // line that must come right after it.
  while (std::getline(obsah, radek)) {
    ASSERT_FALSE(radek.empty());
    ASSERT_EQ(radek.back(), '\r');
    radek.pop_back();
    if (!cekanyKonec.empty()) {
      ASSERT_EQ(radek, cekanyKonec);  // a list's lines stay together
      cekanyKonec.clear();
      continue;
    }
    if (radek.rfind("seznam ", 0) == 0) {
      cekanyKonec = "konec " + radek.substr(7);
      ++seznamu;
      continue;
    }
    int v = -1, i = -1;
    ASSERT_EQ(std::sscanf(radek.c_str(),
                          "2024-03-01 23:00:05 vl\xe1kno %d \xf8\xe1"
                          "dek %d",
                          &v, &i),
              2)
        << radek;
    ASSERT_TRUE(v >= 0 && v < kVlaken);
    while (dalsi[v] % 50 == 0) ++dalsi[v];
    EXPECT_EQ(i, dalsi[v]++);
  }
  EXPECT_EQ(seznamu, kVlaken * kRadku / 50);
  for (int v = 0; v < kVlaken; ++v) EXPECT_EQ(dalsi[v], kRadku);
}

TEST_F(ProtokolTest, CreatesTheFileReadableByOwnerAndGroupOnly) {
  // Under umask 022 a default 0666 creation would give 0644, so expecting 0640 shows that the
  // writer itself withholds the other-read bit.
  const mode_t stara = ::umask(022);
  tProtokol p(hodiny_);
  p.NastavSouborProZapis(Cesta("a.log"));
  ::umask(stara);
  struct stat st;
  ASSERT_EQ(::stat(Cesta("a.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A planted symlink (to an existing file or to none) is neither followed nor replaced.
TEST_F(ProtokolTest, SymlinkIsNotFollowed) {
  Zapis(Cesta("cizi.txt"), "cizi");
  // a.log points to an existing file, and b.log dangles.
  fs::create_symlink(Cesta("cizi.txt"), Cesta("a.log"));
  fs::create_symlink(Cesta("nikde.txt"), Cesta("b.log"));
  tProtokol p(hodiny_);
  for (const char* jmeno : {"a.log", "b.log"}) {
    p.NastavSouborProZapis(Cesta(jmeno));
    EXPECT_EQ(p.JmenoSouboru(), "") << jmeno;
    p.WriteString("zapsáno", true);
  }
  // The link target was not written, the dangling target was not created, and a.log is still a
  // link.
  EXPECT_EQ(Obsah(Cesta("cizi.txt")), "cizi");
  EXPECT_FALSE(fs::exists(Cesta("nikde.txt")));
  EXPECT_TRUE(fs::is_symlink(Cesta("a.log")));
}

// A FIFO whose reader never reads would block every write once its buffer is full, and one
// without a reader would block the open: neither may stop the writer.
TEST_F(ProtokolTest, FifoIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(Cesta("a.log").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Cesta("b.log").c_str(), 0600), 0);
  int roura[2];
  // The pipe keeps the child alive: it blocks reading until the parent closes the write end.
  ASSERT_EQ(::pipe(roura), 0);
  const pid_t ctenar = ::fork();
  ASSERT_GE(ctenar, 0);
  if (ctenar == 0) {
    // Holds a.log open for reading and never reads, until the test closes the pipe.
    const int fd = ::open(Cesta("a.log").c_str(), O_RDONLY | O_NONBLOCK);
    ::close(roura[1]);
    char c;
    while (::read(roura[0], &c, 1) > 0) {
    }
    ::_exit(fd >= 0 ? 0 : 1);
  }
  ::close(roura[0]);
  // Wait until the child holds the FIFO: then a non-blocking open for writing succeeds.
  for (int i = 0; i < 1000; ++i) {
    // A non-blocking open for writing fails with ENXIO while no reader holds the FIFO, so success
    // means the child is ready; the loop gives up after about 10 s.
    const int fd = ::open(Cesta("a.log").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With SIGPIPE ignored, a write to a FIFO whose reader has gone fails with EPIPE instead of
  // ending the test process.
  const auto stara = std::signal(SIGPIPE, SIG_IGN);

  tProtokol p(hodiny_);
  const std::string dlouhy(100000, 'x');  // more than a pipe's buffer
  // The writer runs on its own thread so that a block shows as a timeout rather than a hang; both
  // FIFOs must be refused, so the collected names stay empty.
  auto zapis = std::async(std::launch::async, [&] {
    std::string jmena;
    for (const char* jmeno : {"a.log", "b.log"}) {
      p.NastavSouborProZapis(Cesta(jmeno));
      jmena += p.JmenoSouboru();
      p.WriteString(dlouhy, true);
      p.WriteString(dlouhy, true);
    }
    return jmena;
  });
  // After ten seconds the outcome is taken as it stands, and the pipe is closed either way, so
  // get() below cannot wait forever.
  const bool skoncil = zapis.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  ::close(roura[1]);  // the reader exits; a blocked write then fails with EPIPE
  int stav = 0;
  ::waitpid(ctenar, &stav, 0);
  EXPECT_TRUE(skoncil) << "the writer blocked on a FIFO";
  EXPECT_EQ(zapis.get(), "");
  std::signal(SIGPIPE, stara);
}

// After a rotation moved the file away, Znovuotevri creates it again by the same rules and
// takes its lock; lines of writers running meanwhile land whole in one of the two files.
TEST_F(ProtokolTest, ReopenAfterRotationContinuesInANewFile) {
  const mode_t stara = ::umask(022);
  tProtokol p(hodiny_);
  EXPECT_FALSE(p.Znovuotevri());  // no name set: nothing to open
  p.NastavSouborProZapis(Cesta("a.log"));
  p.WriteString("pred", false);
  fs::rename(Cesta("a.log"), Cesta("a.log.1"));
  // After the rename the still-open descriptor follows the file, so this line lands in a.log.1.
  p.WriteString("stale stary", false);

  std::atomic<bool> konec{false};
  std::atomic<int> zapsano{0};
  // This thread writes while Znovuotevri runs; each of its lines must end up whole in one of the
  // two files.
  std::thread pisatel([&] {
    while (!konec) {
      p.WriteString("soubezny radek", false);
      ++zapsano;
    }
  });
  // Reopening races with the writer thread, and waiting for 100 of its lines afterwards makes sure
  // that some land after the switch.
  EXPECT_TRUE(p.Znovuotevri());
  while (zapsano < 100) std::this_thread::yield();
  konec = true;
  pisatel.join();
  p.WriteString("po", false);
  ::umask(stara);

  EXPECT_EQ(p.JmenoSouboru(), Cesta("a.log"));
  struct stat st;
  ASSERT_EQ(::stat(Cesta("a.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const std::string stary = Obsah(Cesta("a.log.1"));
  const std::string novy = Obsah(Cesta("a.log"));
  EXPECT_TRUE(stary.starts_with("pred\r\nstale stary\r\n")) << stary;
  EXPECT_TRUE(novy.ends_with("po\r\n"));
  // No line written before the rename reaches the new file.
  EXPECT_EQ(novy.find("star"), std::string::npos);
  std::size_t radku = 0;
  for (const std::string* obsah : {&stary, &novy}) {
    std::istringstream s(*obsah);
    std::string radek;
    while (std::getline(s, radek)) {
      ++radku;
      EXPECT_TRUE(radek == "pred\r" || radek == "stale stary\r" || radek == "po\r" ||
                  radek == "soubezny radek\r")
          << radek;
    }
  }
  // The total is pred, stale stary and po plus one line per counted concurrent write, so no line
  // was lost or split.
  EXPECT_EQ(radku, 3u + static_cast<std::size_t>(zapsano));

  // The new file is held like the first one.
  tProtokol druhy(hodiny_);
  druhy.NastavSouborProZapis(Cesta("a.log"));
  EXPECT_EQ(druhy.JmenoSouboru(), "");
}

}  // namespace
}  // namespace vendrel
