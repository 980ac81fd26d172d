#include "creditcheck/SoapTransport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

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

struct tPrenos {
  const std::string* Telo = nullptr;
  std::size_t Odeslano = 0;
  tFaze Faze = tFaze::Pripojovani;
  int Status = 0;
  std::string StatusText;
  bool Location = false;
  std::string Odpoved;
  std::uint64_t MaxOdpovedB = UINT64_MAX;
  CURL* Handle = nullptr;
  std::exception_ptr Vyjimka;
};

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
      p->Location = false;
      p->Odpoved.clear();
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
    } else if (radek.size() > 9 && StejneBezVelikostiAscii(radek.substr(0, 9), "Location:")) {
      p->Location = true;
    } else if (radek.empty() && JePresmerovani(p->Status) && p->Location) {
      // End of a redirect's headers: libcurl goes on with a new request, maybe a new connection.
      p->Faze = tFaze::Pripojovani;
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
    if (p->Odpoved.size() + n > p->MaxOdpovedB) {
      throw tChyba(
          Format("Error receiving data: the response is longer than %d bytes", {p->MaxOdpovedB}));
    }
    if (p->Odpoved.empty()) {
      curl_off_t delka = -1;
      if (curl_easy_getinfo(p->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &delka) == CURLE_OK &&
          delka > 0) {
        p->Odpoved.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>({static_cast<std::uint64_t>(delka),
                                     static_cast<std::uint64_t>(kMaxRezervace), p->MaxOdpovedB})));
      }
    }
    p->Odpoved.append(aData, n);
  } catch (...) {
    p->Vyjimka = std::current_exception();
    return 0;
  }
  return n;
}

}  // namespace

std::uint64_t MaxDelkaOdpovedi(const tCreditCheckNastaveni& aNastaveni) {
  const std::uint64_t seznam = std::min<std::uint64_t>(aNastaveni.MaxRozbalenoB, UINT64_MAX / 4);
  return 2 * seznam + (std::uint64_t{1} << 20);
}

std::string PosliSoapPozadavek(const std::string& aAdresa, const std::string& aSoapAction,
                               const std::string& aTelo, const tCreditCheckNastaveni& aNastaveni) {
  // Declared before the handle so that they outlive every use libcurl makes of them.
  tPrenos prenos;
  char duvod[CURL_ERROR_SIZE] = {};
  tHttpKlient klient;
  prenos.Telo = &aTelo;
  prenos.Handle = klient.Handle();
  prenos.MaxOdpovedB = MaxDelkaOdpovedi(aNastaveni);

  klient.Nastav(CURLOPT_ERRORBUFFER, duvod);
  klient.Nastav(CURLOPT_URL, aAdresa.c_str());
  klient.Nastav(CURLOPT_PROTOCOLS_STR, "http,https");
  klient.Nastav(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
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

  klient.NastavHlavicku("Content-Type", "text/xml; charset=utf-8");
  klient.NastavHlavicku("SOAPAction", aSoapAction);
  klient.NastavHlavicku("Accept", "*/*");
  klient.NastavHlavicku("User-Agent", kSoapUserAgent);
  klient.NastavHlavicku("Expect", "");  // no 100-continue round trip

  // Redirects repeat the POST with its body whatever the status; the cookie store is in memory
  // and belongs to this handle, so cookies live for this call only.
  klient.Nastav(CURLOPT_FOLLOWLOCATION, 1L);
  klient.Nastav(CURLOPT_MAXREDIRS, static_cast<long>(kSoapMaxPresmerovani));
  klient.Nastav(CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  klient.Nastav(CURLOPT_COOKIEFILE, "");

  klient.NastavCasoveLimity(aNastaveni.TimeoutMs);
  klient.NastavOvereniCertifikatu(aNastaveni);

  const CURLcode kod = curl_easy_perform(klient.Handle());
  if (prenos.Vyjimka) std::rethrow_exception(prenos.Vyjimka);
  if (kod != CURLE_OK) {
    const std::string text = duvod[0] != '\0' ? duvod : curl_easy_strerror(kod);
    if (kod == CURLE_TOO_MANY_REDIRECTS) {
      throw tChyba(Format("Maximum number of redirections (%d) exceeded", {kSoapMaxPresmerovani}));
    }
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

  long status = 0;
  if (curl_easy_getinfo(klient.Handle(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    status = prenos.Status;
  }
  if (status >= 300 && status != 500) {
    throw tChyba(Format("%s (%d) - '%s'", {prenos.StatusText, status, aAdresa}));
  }
  if (prenos.Odpoved.empty()) throw tChyba("Invalid HTTP Response: Length is 0");
  const char* typ = nullptr;
  if (curl_easy_getinfo(klient.Handle(), CURLINFO_CONTENT_TYPE, &typ) == CURLE_OK &&
      typ != nullptr &&
      (StejneBezVelikostiAscii(typ, "text/plain") || StejneBezVelikostiAscii(typ, "text/html"))) {
    throw tChyba(Format(
        "Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"", {typ}));
  }
  return std::move(prenos.Odpoved);
}

}  // namespace vendrel
