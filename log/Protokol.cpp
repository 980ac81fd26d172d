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
    fd_ = aJiny.fd_;
    aJiny.fd_ = -1;
  }
  return *this;
}

void tProtokol::tSoubor::Zavri() {
  if (fd_ >= 0) {
    ::close(fd_);  // also releases the advisory lock
    fd_ = -1;
  }
}

tProtokol::tProtokol(const tHodiny& aHodiny) : fHodiny(aHodiny) {}

tProtokol::~tProtokol() = default;

tProtokol::tSoubor tProtokol::OtevriExistujici(const std::string& aSoubor) {
  struct stat st;
  if (::stat(aSoubor.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return tSoubor();
  // O_NONBLOCK only for the open itself, so that a FIFO without a reader cannot hang the writer.
  tSoubor soubor(::open(aSoubor.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (soubor.fd() < 0) return tSoubor();
  const int priznaky = ::fcntl(soubor.fd(), F_GETFL);
  if (priznaky < 0 || ::fcntl(soubor.fd(), F_SETFL, priznaky & ~O_NONBLOCK) != 0) {
    return tSoubor();
  }
  // Another writer holds the file: it is not ours to write.
  if (::flock(soubor.fd(), LOCK_EX | LOCK_NB) != 0) return tSoubor();
  return soubor;
}

tProtokol::tSoubor tProtokol::VytvorAOtevri(const std::string& aSoubor) {
  // O_EXCL: a file that exists but could not be opened above is never emptied or replaced.
  tSoubor novy(::open(aSoubor.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644));
  if (novy.fd() < 0) return tSoubor();
  novy.Zavri();
  return OtevriExistujici(aSoubor);
}

void tProtokol::NastavSouborProZapis(const std::string& aSoubor) {
  std::lock_guard lock(cs);
  fPozadovaneJmeno = aSoubor;
  Otevri(aSoubor);
}

void tProtokol::ZnovuOtevri() {
  std::lock_guard lock(cs);
  // The name still leads to the open file: keep it, and its lock, without a gap.
  struct stat jmeno, otevreny;
  if (Data.fd() >= 0 && ::stat(fPozadovaneJmeno.c_str(), &jmeno) == 0 &&
      ::fstat(Data.fd(), &otevreny) == 0 && jmeno.st_dev == otevreny.st_dev &&
      jmeno.st_ino == otevreny.st_ino) {
    return;
  }
  Otevri(fPozadovaneJmeno);
}

void tProtokol::Otevri(const std::string& aSoubor) {
  Data.Zavri();
  fJmeno.clear();
  if (aSoubor.empty()) return;
  tSoubor soubor = OtevriExistujici(aSoubor);
  if (soubor.fd() < 0) soubor = VytvorAOtevri(aSoubor);
  if (soubor.fd() < 0) return;
  Data = std::move(soubor);
  fJmeno = aSoubor;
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
