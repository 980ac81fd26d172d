#include "creditcheck/SoapTransport.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "creditcheck/HttpKlient.h"

namespace vendrel {
namespace {

// The phase a failure belongs to. libcurl's codes do not tell a stall while connecting from one
// while sending or receiving (all are CURLE_OPERATION_TIMEDOUT), so the callbacks track it.
enum class tFaze { Pripojovani, Odesilani, Prijimani };

// Beyond this a Content-Length is not trusted for reserving memory up front.
constexpr curl_off_t kMaxRezervace = curl_off_t{512} << 20;

// The XML reader takes a document of at most INT_MAX bytes (libxml2 counts in int); a longer
// body must fail with the body bound's own message, not the reader's.
constexpr std::uint64_t kMaxDelkaXml = INT_MAX;

// The received body in blocks of bounded size. A string that grows by doubling holds the old
// and the new buffer at once while it copies, which took twice the body bound at its end; blocks
// are joined once at the end and each is freed as soon as it is copied, so the peak is the body
// plus one block. A body that fits the first block (Content-Length) is handed over as it is.
class tPrijem {
 public:
  static constexpr std::size_t kBlok = std::size_t{8} << 20;

  void Vyprazdni() {
    fBloky.clear();
    fDelka = 0;
  }
  std::uint64_t Delka() const { return fDelka; }

  // Sizes the first block; only before anything was received.
  void RezervujPrvni(std::size_t aVelikost) {
    if (fBloky.empty()) fBloky.emplace_back().reserve(aVelikost);
  }

  void Pridej(const char* aData, std::size_t aPocet) {
    while (aPocet > 0) {
      if (fBloky.empty() || fBloky.back().size() == fBloky.back().capacity()) {
        fBloky.emplace_back().reserve(kBlok);
      }
      std::string& blok = fBloky.back();
      const std::size_t n = std::min(aPocet, blok.capacity() - blok.size());
      blok.append(aData, n);
      aData += n;
      aPocet -= n;
      fDelka += n;
    }
  }

  std::string Vezmi() {
    if (fBloky.size() == 1) return std::move(fBloky.front());
    std::string cely;
    cely.reserve(static_cast<std::size_t>(fDelka));
    for (std::string& blok : fBloky) {
      cely += blok;
      std::string().swap(blok);
    }
    Vyprazdni();
    return cely;
  }

 private:
  std::vector<std::string> fBloky;
  std::uint64_t fDelka = 0;
};

struct tPrenos {
  const std::string* Telo = nullptr;
  std::size_t Odeslano = 0;
  tFaze Faze = tFaze::Pripojovani;
  int Status = 0;
  std::string StatusText;
  tPrijem Odpoved;
  std::uint64_t MaxOdpovedB = UINT64_MAX;
  CURL* Handle = nullptr;
  std::stop_token Stop;
  bool Preruseno = false;
  std::exception_ptr Vyjimka;
};

// libcurl calls this at least about once a second in every phase, also while nothing moves.
int Prubeh(void* aPrenos, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* p = static_cast<tPrenos*>(aPrenos);
  if (!p->Stop.stop_requested()) return 0;
  p->Preruseno = true;
  return 1;
}

int PoPripojeni(void* aPrenos, char*, char*, int, int) {
  static_cast<tPrenos*>(aPrenos)->Faze = tFaze::Odesilani;
  return CURL_PREREQFUNC_OK;
}

std::size_t CtiTelo(char* aCil, std::size_t aVelikost, std::size_t aPocet, void* aPrenos) {
  auto* p = static_cast<tPrenos*>(aPrenos);
  const std::size_t n = std::min(aVelikost * aPocet, p->Telo->size() - p->Odeslano);
  std::memcpy(aCil, p->Telo->data() + p->Odeslano, n);
  p->Odeslano += n;
  if (p->Odeslano == p->Telo->size()) p->Faze = tFaze::Prijimani;
  return n;
}

// Rewinds the body when a redirect repeats the request.
int PosunTelo(void* aPrenos, curl_off_t aPozice, int aOdkud) {
  auto* p = static_cast<tPrenos*>(aPrenos);
  if (aOdkud != SEEK_SET || aPozice < 0 || static_cast<std::size_t>(aPozice) > p->Telo->size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  p->Odeslano = static_cast<std::size_t>(aPozice);
  return CURL_SEEKFUNC_OK;
}

bool JePresmerovani(int aStatus) {
  return aStatus == 301 || aStatus == 302 || aStatus == 303 || aStatus == 307 || aStatus == 308;
}

std::size_t CtiHlavicku(char* aData, std::size_t aVelikost, std::size_t aPocet, void* aPrenos) {
  auto* p = static_cast<tPrenos*>(aPrenos);
  const std::size_t n = aVelikost * aPocet;
  std::string_view radek(aData, n);
  while (!radek.empty() && (radek.back() == '\n' || radek.back() == '\r')) radek.remove_suffix(1);
  try {
    if (radek.starts_with("HTTP/")) {
      // Status line of the next response (interim, redirect or final): "HTTP/1.1 404 Not Found".
      p->Status = 0;
      p->StatusText.clear();
      p->Odpoved.Vyprazdni();
      const std::size_t mezera = radek.find(' ');
      if (mezera != std::string_view::npos) {
        std::string_view zbytek = radek.substr(mezera + 1);
        std::size_t i = 0;
        while (i < zbytek.size() && i < 3 && zbytek[i] >= '0' && zbytek[i] <= '9') {
          p->Status = p->Status * 10 + (zbytek[i] - '0');
          ++i;
        }
        zbytek.remove_prefix(i);
        if (!zbytek.empty() && zbytek.front() == ' ') zbytek.remove_prefix(1);
        p->StatusText = zbytek;
      }
    }
  } catch (...) {
    p->Vyjimka = std::current_exception();
    return 0;
  }
  return n;
}

std::size_t CtiOdpoved(char* aData, std::size_t aVelikost, std::size_t aPocet, void* aPrenos) {
  auto* p = static_cast<tPrenos*>(aPrenos);
  const std::size_t n = aVelikost * aPocet;
  try {
    // The unpacking bounds the list, but the body itself is held whole first: without a bound
    // of its own a server could fill the memory before the unpacking is reached.
    if (p->Odpoved.Delka() + n > p->MaxOdpovedB) {
      throw tChyba(
          Format("Error receiving data: the response is longer than %d bytes", {p->MaxOdpovedB}));
    }
    if (p->Odpoved.Delka() == 0) {
      curl_off_t delka = -1;
      if (curl_easy_getinfo(p->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &delka) == CURLE_OK &&
          delka > 0) {
        p->Odpoved.RezervujPrvni(static_cast<std::size_t>(
            std::min<std::uint64_t>({static_cast<std::uint64_t>(delka),
                                     static_cast<std::uint64_t>(kMaxRezervace), p->MaxOdpovedB})));
      }
    }
    p->Odpoved.Pridej(aData, n);
  } catch (...) {
    p->Vyjimka = std::current_exception();
    return 0;
  }
  return n;
}

// A redirect is followed only to https on the host of the configured address (and on its port
// when that address is https itself): the request carries the login and password, and a
// redirect must not hand them to another host or to the network in plain text.
// Returns "" when aCil may be followed, else the scheme, host and port of aCil for the message.
std::string OdmitnutePresmerovani(const std::string& aPuvodni, const char* aCil) {
  struct tUrl {
    CURLU* h = curl_url();
    ~tUrl() { curl_url_cleanup(h); }
    std::string Cast(CURLUPart aCast) const {
      char* c = nullptr;
      if (curl_url_get(h, aCast, &c, CURLU_DEFAULT_PORT) != CURLUE_OK || c == nullptr) return {};
      std::string s(c);
      curl_free(c);
      return s;
    }
  } puvodni, cil;
  if (puvodni.h == nullptr || cil.h == nullptr) throw tChyba("libcurl: out of memory");
  curl_url_set(puvodni.h, CURLUPART_URL, aPuvodni.c_str(), CURLU_GUESS_SCHEME);
  const bool cilPlatny = curl_url_set(cil.h, CURLUPART_URL, aCil, 0) == CURLUE_OK;
  const std::string schema = cil.Cast(CURLUPART_SCHEME);
  const std::string host = cil.Cast(CURLUPART_HOST);
  const std::string port = cil.Cast(CURLUPART_PORT);
  const bool puvodniHttps = StejneBezVelikostiAscii(puvodni.Cast(CURLUPART_SCHEME), "https");
  if (cilPlatny && StejneBezVelikostiAscii(schema, "https") && !host.empty() &&
      StejneBezVelikostiAscii(host, puvodni.Cast(CURLUPART_HOST)) &&
      (!puvodniHttps || port == puvodni.Cast(CURLUPART_PORT))) {
    return {};
  }
  if (!cilPlatny) return "(an invalid address)";
  return schema + "://" + host + ":" + port;
}

}  // namespace

std::uint64_t MaxDelkaOdpovedi(const tCreditCheckNastaveni& aNastaveni) {
  const std::uint64_t seznam = std::min<std::uint64_t>(aNastaveni.MaxRozbalenoB, UINT64_MAX / 4);
  return std::min(2 * seznam + (std::uint64_t{1} << 20), kMaxDelkaXml);
}

std::string PosliSoapPozadavek(const std::string& aAdresa, const std::string& aSoapAction,
                               const std::string& aTelo, const tCreditCheckNastaveni& aNastaveni,
                               std::stop_token aStop) {
  using tHodiny = std::chrono::steady_clock;
  const tHodiny::time_point zacatek = tHodiny::now();
  const std::chrono::milliseconds limit(std::int64_t{std::max(aNastaveni.DownloadTimeLimitS, 1L)} *
                                        1000);
  const auto casVyprsel = [&] {
    return tChyba(
        Format("CreditCheck: stahování nebylo dokončeno v časovém limitu %d s "
               "(DownloadTimeLimit v Config.ini).",
               {aNastaveni.DownloadTimeLimitS}));
  };
  if (aStop.stop_requested()) Preruseni();

  // Declared before the handle so that they outlive every use libcurl makes of them.
  tPrenos prenos;
  char duvod[CURL_ERROR_SIZE] = {};
  tHttpKlient klient;
  prenos.Telo = &aTelo;
  prenos.Handle = klient.Handle();
  prenos.MaxOdpovedB = MaxDelkaOdpovedi(aNastaveni);
  prenos.Stop = aStop;

  klient.Nastav(CURLOPT_ERRORBUFFER, duvod);
  klient.Nastav(CURLOPT_PROTOCOLS_STR, "http,https");
  klient.Nastav(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  klient.Nastav(CURLOPT_PROXY, "");
  klient.Nastav(CURLOPT_POST, 1L);
  klient.Nastav(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aTelo.size()));
  klient.Nastav(CURLOPT_READFUNCTION, &CtiTelo);
  klient.Nastav(CURLOPT_READDATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_SEEKFUNCTION, &PosunTelo);
  klient.Nastav(CURLOPT_SEEKDATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_PREREQFUNCTION, &PoPripojeni);
  klient.Nastav(CURLOPT_PREREQDATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_HEADERFUNCTION, &CtiHlavicku);
  klient.Nastav(CURLOPT_HEADERDATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_WRITEFUNCTION, &CtiOdpoved);
  klient.Nastav(CURLOPT_WRITEDATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_XFERINFOFUNCTION, &Prubeh);
  klient.Nastav(CURLOPT_XFERINFODATA, static_cast<void*>(&prenos));
  klient.Nastav(CURLOPT_NOPROGRESS, 0L);

  klient.NastavHlavicku("Content-Type", "text/xml; charset=utf-8");
  klient.NastavHlavicku("SOAPAction", aSoapAction);
  klient.NastavHlavicku("Accept", "*/*");
  klient.NastavHlavicku("User-Agent", kSoapUserAgent);
  klient.NastavHlavicku("Expect", "");  // no 100-continue round trip

  // Redirects are followed here rather than by libcurl, so that each target can be checked
  // before the request goes there. Each repeats the POST with its body whatever the status; the
  // cookie store is in memory and belongs to this handle, so cookies live for this call only.
  klient.Nastav(CURLOPT_FOLLOWLOCATION, 0L);
  klient.Nastav(CURLOPT_COOKIEFILE, "");

  klient.NastavCasoveLimity(aNastaveni.TimeoutMs);
  klient.NastavOvereniCertifikatu(aNastaveni);

  std::string adresa = aAdresa;
  long status = 0;
  for (int presmerovani = 0;; ++presmerovani) {
    if (aStop.stop_requested()) Preruseni();
    const auto zbyva =
        std::chrono::duration_cast<std::chrono::milliseconds>(limit - (tHodiny::now() - zacatek));
    if (zbyva.count() <= 0) throw casVyprsel();
    klient.Nastav(CURLOPT_TIMEOUT_MS, static_cast<long>(zbyva.count()));
    klient.Nastav(CURLOPT_URL, adresa.c_str());
    prenos.Odeslano = 0;
    prenos.Faze = tFaze::Pripojovani;
    prenos.Odpoved.Vyprazdni();
    duvod[0] = '\0';

    const CURLcode kod = curl_easy_perform(klient.Handle());
    if (prenos.Vyjimka) std::rethrow_exception(prenos.Vyjimka);
    if (prenos.Preruseno) Preruseni();
    if (kod != CURLE_OK) {
      // Only the total limit ends a call this late; the stall limits end it earlier.
      if (kod == CURLE_OPERATION_TIMEDOUT && tHodiny::now() - zacatek >= limit) throw casVyprsel();
      const std::string text = duvod[0] != '\0' ? duvod : curl_easy_strerror(kod);
      switch (prenos.Faze) {
        case tFaze::Pripojovani:
          throw tChyba(Format("Error connecting to server: %s", {text}));
        case tFaze::Odesilani:
          throw tChyba(Format("Error sending data: (%d) %s", {static_cast<int>(kod), text}));
        case tFaze::Prijimani:
          break;
      }
      throw tChyba(Format("Error receiving data: (%d) %s", {static_cast<int>(kod), text}));
    }

    if (curl_easy_getinfo(klient.Handle(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
      status = prenos.Status;
    }
    const char* cil = nullptr;
    if (!JePresmerovani(static_cast<int>(status)) ||
        curl_easy_getinfo(klient.Handle(), CURLINFO_REDIRECT_URL, &cil) != CURLE_OK ||
        cil == nullptr) {
      break;
    }
    if (presmerovani == kSoapMaxPresmerovani) {
      throw tChyba(Format("Maximum number of redirections (%d) exceeded", {kSoapMaxPresmerovani}));
    }
    if (const std::string odmitnuto = OdmitnutePresmerovani(aAdresa, cil); !odmitnuto.empty()) {
      throw tChyba(Format("Redirect (%d) to %s refused: only https on the same host is followed",
                          {status, odmitnuto}));
    }
    adresa = cil;
  }

  if (status >= 300 && status != 500) {
    throw tChyba(Format("%s (%d) - '%s'", {prenos.StatusText, status, aAdresa}));
  }
  if (prenos.Odpoved.Delka() == 0) throw tChyba("Invalid HTTP Response: Length is 0");
  const char* typ = nullptr;
  if (curl_easy_getinfo(klient.Handle(), CURLINFO_CONTENT_TYPE, &typ) == CURLE_OK &&
      typ != nullptr &&
      (StejneBezVelikostiAscii(typ, "text/plain") || StejneBezVelikostiAscii(typ, "text/html"))) {
    throw tChyba(Format(
        "Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"", {typ}));
  }
  return prenos.Odpoved.Vezmi();
}

}  // namespace vendrel
