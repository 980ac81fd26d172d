// Helpers shared by the service tests: a temporary directory that is removed with its content,
// and the lines of a protocol file. Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Kodovani.h"

namespace vendrel {

class tDocasnyAdresar {
 public:
  tDocasnyAdresar() {
    char sablona[] = "/tmp/vendrel_test.XXXXXX";
    if (::mkdtemp(sablona) == nullptr) throw std::runtime_error("mkdtemp failed");
    cesta_ = sablona;
  }
  ~tDocasnyAdresar() {
    std::error_code e;
    std::filesystem::remove_all(cesta_, e);
  }
  tDocasnyAdresar(const tDocasnyAdresar&) = delete;
  tDocasnyAdresar& operator=(const tDocasnyAdresar&) = delete;

  const std::filesystem::path& Cesta() const { return cesta_; }
  std::string operator/(const std::string& aJmeno) const { return (cesta_ / aJmeno).string(); }

 private:
  std::filesystem::path cesta_;
};

// The complete lines (ended by CR LF) of a Windows-1250 protocol file in UTF-8, each non-empty
// line's "yyyy-mm-dd hh:nn:ss " time stamp checked and removed.
inline std::vector<std::string> RadkyProtokolu(const std::string& aSoubor) {
  std::ifstream f(aSoubor, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = Cp1250NaUtf8(s.str());
  std::vector<std::string> radky;
  std::size_t zacatek = 0, konec;
  while ((konec = text.find("\r\n", zacatek)) != std::string::npos) {
    std::string r = text.substr(zacatek, konec - zacatek);
    zacatek = konec + 2;
    if (!r.empty()) {
      EXPECT_TRUE(r.size() > 20 && r[4] == '-' && r[7] == '-' && r[10] == ' ' && r[13] == ':' &&
                  r[16] == ':' && r[19] == ' ')
          << r;
      r.erase(0, std::min<std::size_t>(20, r.size()));
    }
    radky.push_back(r);
  }
  return radky;
}

}  // namespace vendrel
