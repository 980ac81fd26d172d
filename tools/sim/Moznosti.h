// The command line of creditcheck-sim.
// Thread-safe: pure functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/Nastaveni.h"

namespace vendrel::sim {

struct tMoznosti {
  int Port = 0;
  std::filesystem::path Certifikat;  // --cert, with --key
  std::filesystem::path Klic;
  std::filesystem::path AdresarCertifikatu;  // --cert-dir
  std::filesystem::path SouborPortu;         // --ready-file
  bool Podrobne = false;                     // --verbose
  bool Napoveda = false;                     // --help
  tNastaveni Nastaveni;
};

// Throws tChyba with a message for the user on a bad or missing option.
tMoznosti ParsujMoznosti(const std::vector<std::string>& aArgumenty);

std::string Napoveda();

}  // namespace vendrel::sim
