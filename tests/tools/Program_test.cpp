// creditcheck-sim as scripts run it: a child process that announces its port, serves, and
// stops on SIGTERM; and its answers to bad command lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "SimKlient.h"

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace vendrel::sim {
namespace {

// A child process with its standard output and error on pipes; killed if still running
// when the object goes.
class tProces {
 public:
  // CREDITCHECK_SIM_EXE goes first, as both the program path and argv[0]. The argv pointers refer
  // to the strings in aArgumenty, which outlive the spawn.
  explicit tProces(std::vector<std::string> aArgumenty) {
    aArgumenty.insert(aArgumenty.begin(), CREDITCHECK_SIM_EXE);
    std::vector<char*> argv;
    for (auto& a : aArgumenty) argv.push_back(a.data());
    argv.push_back(nullptr);
    int vystup[2], chyby[2];
    if (pipe(vystup) != 0 || pipe(chyby) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t akce;
    posix_spawn_file_actions_init(&akce);
    // In the child, the write ends become standard output and standard error, and the read ends
    // are closed so only the parent holds them.
    posix_spawn_file_actions_adddup2(&akce, vystup[1], 1);
    posix_spawn_file_actions_adddup2(&akce, chyby[1], 2);
    posix_spawn_file_actions_addclose(&akce, vystup[0]);
    posix_spawn_file_actions_addclose(&akce, chyby[0]);
    const int rc = posix_spawn(&pid_, argv[0], &akce, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&akce);
    // The parent closes its write ends at once. Only then does a read return end of file after the
    // child exits, which Chyby and Radek depend on to stop.
    close(vystup[1]);
    close(chyby[1]);
    vystup_ = vystup[0];
    chyby_ = chyby[0];
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
  }
  ~tProces() {
    if (pid_ > 0) {
      // A child still running is killed and reaped, so no test leaves a listening server behind.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(vystup_);
    close(chyby_);
  }
  tProces(const tProces&) = delete;
  tProces& operator=(const tProces&) = delete;

  // One line of standard output, without its line end; blocks until it is complete.
  std::string Radek() {
    // Reads one byte at a time so nothing past the newline is consumed. At end of file it returns
    // what it has, which is empty if the child printed nothing.
    std::string radek;
    char c;
    while (read(vystup_, &c, 1) == 1 && c != '\n') radek += c;
    return radek;
  }

  void Signal(int aSignal) { kill(pid_, aSignal); }

  // Waits for the end; the exit status, or -1 when a signal ended it.
  int Konec() {
    int stav = 0;
    waitpid(pid_, &stav, 0);
    // pid_ is reset so the destructor neither kills nor waits again.
    pid_ = -1;
    // A signal death returns -1, so the SIGTERM and SIGINT checks expecting 0 require the program
    // to handle the signal and exit normally.
    return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
  }

  std::string Chyby() {
    std::string text;
    char buf[4096];
    // Reads until end of file, so it blocks until the child has exited or closed standard error.
    for (ssize_t n; (n = read(chyby_, buf, sizeof buf)) > 0;) text.append(buf, n);
    return text;
  }

 private:
  pid_t pid_ = -1;
  int vystup_ = -1;
  int chyby_ = -1;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place and creates the directory; TearDown removes it with
    // everything in it.
    char vzor[] = "/tmp/creditcheck-sim-program-XXXXXX";
    ASSERT_NE(mkdtemp(vzor), nullptr);
    adresar_ = vzor;
  }
  void TearDown() override { std::filesystem::remove_all(adresar_); }

  std::filesystem::path adresar_;
};

TEST_F(ProgramTest, AnnouncesItsPortServesAndStopsOnSigterm) {
  const auto certifikaty = adresar_ / "certs";
  const auto souborPortu = adresar_ / "port";
  std::string prvniCertifikat;
  // Each signal gets a new process on the same certificate directory, so the second pass also
  // checks that the existing pair is reused.
  for (int signal : {SIGTERM, SIGINT}) {
    // Port 0 lets the system choose the port, which the program must report both on its first
    // output line and in the ready file.
    tProces sim({"--cert-dir", certifikaty.string(), "--port", "0", "--ready-file",
                 souborPortu.string(), "--cz-active", "3"});
    std::smatch m;
    const std::string radek = sim.Radek();
    ASSERT_TRUE(std::regex_match(
        radek, m, std::regex(R"(creditcheck-sim listening on https://127\.0\.0\.1:(\d+))")))
        << radek << sim.Chyby();
    const int port = std::stoi(m[1]);
    std::ifstream soubor(souborPortu);
    int zapsany = 0;
    soubor >> zapsany;
    EXPECT_EQ(zapsany, port);

    // The client trusts only cert.pem from the directory, so a 200 shows that the served
    // certificate is the one written there.
    const test::tSimKlient klient(port, certifikaty / "cert.pem");
    const auto o = klient.Soap({});
    EXPECT_EQ(o.Status, 200) << o.Chyba;
    // The --cz-active value must show up in the statistics as the row count.
    EXPECT_EQ(klient.Statistika().at("cz.active.rows"), "3");

    sim.Signal(signal);
    EXPECT_EQ(sim.Konec(), 0);

    // The second run keeps the generated pair, so a client's trusted file stays valid.
    std::ifstream pem(certifikaty / "cert.pem");
    const std::string obsah{std::istreambuf_iterator<char>(pem), {}};
    if (prvniCertifikat.empty()) prvniCertifikat = obsah;
    EXPECT_EQ(obsah, prvniCertifikat);
  }
  // The private key must not be readable by other users.
  EXPECT_EQ(std::filesystem::status(certifikaty / "key.pem").permissions() &
                std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(ProgramTest, ExplainsWhatItCannotDo) {
  const std::string d = (adresar_ / "certs").string();
  // This first instance stays running. It creates the certificate pair in d, which the cases below
  // reuse, and it holds the port that the last case tries to bind.
  tProces prvni({"--cert-dir", d});
  const std::string radek = prvni.Radek();
  // The port is everything after the last colon of the announce line.
  const std::string port = radek.substr(radek.rfind(':') + 1);

  // Command-line mistakes must exit with 2, and failures at run time, such as an unreadable
  // certificate or a busy port, with 1. The given text must appear in standard error.
  const struct {
    std::vector<std::string> Argumenty;
    int Status;
    std::string Text;
  } pripady[] = {
      {{"--port", "abc", "--cert-dir", d}, 2, "invalid port 'abc'"},
      {{"--cert-dir", d, "--mode", "cz:active:bogus"}, 2, "unknown mode 'bogus'"},
      {{"--cert-dir", d, "--mode", "cz-active-slow"}, 2, "invalid mode 'cz-active-slow'"},
      {{"--cert-dir", d, "--cz-active", "-1"}, 2, "invalid value '-1' of cz-active"},
      {{"--cert-dir", d, "--frobnicate", "1"}, 2, "unknown option '--frobnicate'"},
      {{}, 2, "give either --cert and --key or --cert-dir"},
      {{"--cert", d + "/cert.pem"}, 2, "--cert and --key go together"},
      {{"--cert", d + "/missing.pem", "--key", d + "/key.pem"}, 1, "cannot use certificate"},
      {{"--cert-dir", d, "--port", port}, 1, "cannot bind 127.0.0.1:" + port},
  };
  for (const auto& p : pripady) {
    tProces sim(p.Argumenty);
    // Waiting for the exit first lets Chyby read the whole error text up to end of file.
    const int status = sim.Konec();
    const std::string chyby = sim.Chyby();
    EXPECT_EQ(status, p.Status) << chyby;
    EXPECT_NE(chyby.find(p.Text), std::string::npos) << chyby;
  }
  prvni.Signal(SIGTERM);
  EXPECT_EQ(prvni.Konec(), 0);
}

}  // namespace
}  // namespace vendrel::sim
