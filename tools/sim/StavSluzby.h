// The shared state of a running substitute CreditCheck service: its settings, the payloads
// built from them, and the request statistics.
// Thread-safe: every member may be called from any request thread. A payload is built once
// per list and settings, under that list's lock, and then shared read-only by all requests;
// settings changes take effect with the next request.
// The payload objects handed out stay valid as long as the caller holds them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tools/sim/Nastaveni.h"

namespace vendrel::sim {

// The built payload of one list.
struct tDavka {
  std::string Zlib;                         // the zlib stream of the item text
  std::shared_ptr<const std::string> Telo;  // the whole HTTP 200 SOAP response
  std::uint64_t Radku = 0;
  std::uint64_t DelkaTextu = 0;
  std::uint64_t MsSestaveni = 0;  // build time, for the statistics only
};

class tStavSluzby {
 public:
  explicit tStavSluzby(tNastaveni aNastaveni);
  tStavSluzby(const tStavSluzby&) = delete;
  tStavSluzby& operator=(const tStavSluzby&) = delete;

  tNastaveni Nastaveni() const;

  // Applies control keys (see PouzijKlice) all or nothing; "reset-stats" clears the
  // counters. Throws tChyba on a bad key, leaving everything unchanged. Changed lists are
  // rebuilt before it returns.
  void Ovladej(const tKlice& aKlice);

  // The payload of a list for the current settings, built now if they changed.
  std::shared_ptr<const tDavka> Davka(tZeme aZeme, tDruh aDruh);

  // Builds the payloads of all four lists that are not current, so that the next requests
  // are served without delay.
  void Priprav();

  // The payload document (CREDITCHECK/DATA) of a bomb of aVelikost inflated bytes; the last
  // one built is kept.
  std::shared_ptr<const std::string> DokumentBomby(std::uint64_t aVelikost);

  // Counters, named like "cz.active.requests" or "cookies.returned".
  void Zapocitej(const std::string& aCitac);
  void Zapamatuj(const std::string& aKlic, std::string_view aHodnota);

  // The statistics and the current settings as "key=value" lines, sorted by key.
  std::string Statistika();

 private:
  struct tCache {
    std::mutex Zamek;
    std::uint64_t Seed = 0;
    tNastaveniSeznamu Nastaveni;
    std::shared_ptr<const tDavka> Davka;
  };

  mutable std::mutex fZamek;  // guards fNastaveni, fCitace, fHodnoty
  tNastaveni fNastaveni;
  std::map<std::string, std::uint64_t> fCitace;
  std::map<std::string, std::string> fHodnoty;

  std::array<std::array<tCache, 2>, 2> fCache;

  std::mutex fZamekBomby;
  std::uint64_t fVelikostBomby = 0;
  std::shared_ptr<const std::string> fBomba;
};

}  // namespace vendrel::sim
