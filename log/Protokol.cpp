#include "log/Protokol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/DatumCas.h"
#include "common/Kodovani.h"

namespace vendrel {

tProtokol::tSoubor& tProtokol::tSoubor::operator=(tSoubor&& aJiny) noexcept {
  if (this != &aJiny) {
    Zavri();
    fFd = aJiny.fFd;
    aJiny.fFd = -1;
  }
  return *this;
}

void tProtokol::tSoubor::Zavri() {
  if (fFd >= 0) {
    ::close(fFd);  // also releases the advisory lock
    fFd = -1;
  }
}

tProtokol::tProtokol(const tHodiny& aHodiny) : fHodiny(aHodiny) {}

tProtokol::~tProtokol() = default;

namespace {

// The protocol may sit in a folder others can write: a symlink planted there must not redirect
// the service's writes, and a FIFO must neither block the open nor, held open by a reader that
// never reads, the writes (O_NOFOLLOW, O_NONBLOCK for the open, then a regular file only).
constexpr int kPriznakyOtevreni =
    O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

}  // namespace

tProtokol::tSoubor tProtokol::Prevezmi(int aFd) {
  tSoubor soubor(aFd);
  if (soubor.fd() < 0) return tSoubor();
  struct stat st;
  if (::fstat(soubor.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return tSoubor();
  // Whoever can open the file can take its lock and silence the service: others lose their
  // access to a file of ours before we lock it (one they already hold open stays theirs; the
  // journal then names them).
  if ((st.st_mode & 007) != 0 && st.st_uid == ::geteuid()) ::fchmod(soubor.fd(), st.st_mode & 0770);
  const int priznaky = ::fcntl(soubor.fd(), F_GETFL);
  if (priznaky < 0 || ::fcntl(soubor.fd(), F_SETFL, priznaky & ~O_NONBLOCK) != 0) {
    return tSoubor();
  }
  // Another writer holds the file: it is not ours to write.
  if (::flock(soubor.fd(), LOCK_EX | LOCK_NB) != 0) return tSoubor();
  return soubor;
}

tProtokol::tSoubor tProtokol::Otevri(const std::string& aSoubor) {
  const int fd = ::open(aSoubor.c_str(), kPriznakyOtevreni);
  if (fd >= 0 || errno != ENOENT) return Prevezmi(fd);
  // O_EXCL: a name that exists but could not be opened above (a symlink, a FIFO, no access) is
  // never emptied, replaced or followed. 0640: the protocol names the service's data, not for
  // every local user.
  return Prevezmi(::open(aSoubor.c_str(), kPriznakyOtevreni | O_CREAT | O_EXCL, 0640));
}

void tProtokol::NastavSouborProZapis(const std::string& aSoubor) {
  std::lock_guard lock(cs);
  fNastaveneJmeno = aSoubor;
  OtevriNastaveny();
}

bool tProtokol::Znovuotevri() {
  std::lock_guard lock(cs);
  // The name still leads to the open file: keep it, and its lock, without a gap.
  struct stat jmeno, otevreny;
  if (Data.fd() >= 0 && ::stat(fNastaveneJmeno.c_str(), &jmeno) == 0 &&
      ::fstat(Data.fd(), &otevreny) == 0 && jmeno.st_dev == otevreny.st_dev &&
      jmeno.st_ino == otevreny.st_ino) {
    return true;
  }
  OtevriNastaveny();
  return Data.fd() >= 0;
}

void tProtokol::OtevriNastaveny() {
  // The old file goes first: its lock would refuse the new open of the same file.
  Data.Zavri();
  fJmeno.clear();
  if (fNastaveneJmeno.empty()) return;
  tSoubor soubor = Otevri(fNastaveneJmeno);
  if (soubor.fd() < 0) return;
  Data = std::move(soubor);
  fJmeno = fNastaveneJmeno;
}

std::string tProtokol::JmenoSouboru() const {
  std::lock_guard lock(cs);
  return fJmeno;
}

void tProtokol::Zapis(std::string_view aUtf8) {
  const std::string bajty = Utf8NaCp1250(aUtf8);
  const char* p = bajty.data();
  std::size_t zbyva = bajty.size();
  // A failed or short write is not reported: the protocol must never stop the service.
  while (zbyva > 0) {
    const ssize_t n = ::write(Data.fd(), p, zbyva);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    zbyva -= static_cast<std::size_t>(n);
  }
}

void tProtokol::ZapisCasovouZnacku(std::string_view aPripona) {
  if (Data.fd() < 0) return;
  const tRozlozenyCas c = DecodeDateTime(fHodiny.Ted());
  char znacka[40];
  if (ZapisovatMs()) {
    std::snprintf(znacka, sizeof znacka, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.Rok, c.Mesic,
                  c.Den, c.Hodina, c.Minuta, c.Sekunda, c.Milisekunda);
  } else {
    std::snprintf(znacka, sizeof znacka, "%04d-%02d-%02d %02d:%02d:%02d", c.Rok, c.Mesic, c.Den,
                  c.Hodina, c.Minuta, c.Sekunda);
  }
  std::string radek(znacka);
  radek += aPripona;
  Zapis(radek);
}

void tProtokol::WriteString(std::string_view aText, bool aZapsatCas) {
  std::lock_guard lock(cs);
  if (Data.fd() < 0) return;
  if (aZapsatCas && !aText.empty()) ZapisCasovouZnacku(" ");
  std::string radek(aText);
  radek += "\r\n";
  Zapis(radek);
}

void tProtokol::WriteStringList(const std::vector<std::string>& aRadky, bool aZapsatCas) {
  std::lock_guard lock(cs);
  if (Data.fd() < 0) return;
  if (aZapsatCas) ZapisCasovouZnacku("\r\n");
  for (const std::string& r : aRadky) {
    std::string radek(r);
    radek += "\r\n";
    Zapis(radek);
  }
}

tProtokol& GlobalniProtokol() {
  static tProtokol protokol;
  return protokol;
}

}  // namespace vendrel
