#include "tools/sim/Simulator.h"

#include <httplib.h>
#include <libxml/parser.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <thread>

#include "common/Chyba.h"
#include "tools/sim/Sluzba.h"
#include "tools/sim/SoapOdpoved.h"
#include "tools/sim/SoapZadost.h"

namespace vendrel::sim {

namespace {

constexpr const char* kTypXml = "text/xml; charset=utf-8";
// The largest piece handed to the sink in one provider call.
constexpr std::size_t kKusTela = 64 * 1024;

// Reason phrases for the listed statuses only; any other status is shown as "Error".
std::string_view TextStatusu(int aStatus) {
  switch (aStatus) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Error";
  }
}

// The default Content-Type carries a charset. Html500 passes a bare "text/html" instead when asked
// to.
void Html(httplib::Response& aOdpoved, int aStatus, std::string_view aText,
          const char* aTyp = "text/html; charset=utf-8") {
  aOdpoved.status = aStatus;
  aOdpoved.set_content(HtmlStranka(aStatus, TextStatusu(aStatus), aText), aTyp);
}

void Chyba(httplib::Response& aOdpoved, std::string_view aKod, std::string_view aText) {
  aOdpoved.status = 500;
  aOdpoved.set_content(SoapChyba(aKod, aText), kTypXml);
}

// Lower-cases ASCII letters and drops blanks and tabs, so " Text/XML " compares equal to
// "text/xml".
std::string MalaBezMezer(std::string_view aText) {
  std::string s;
  for (char c : aText) {
    if (c != ' ' && c != '\t') s += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return s;
}

// A missing or non-numeric text gives 0. Leading digits are read up to the first non-digit, so
// "2x" gives 2.
int CeleCislo(const std::string& aText) {
  int hodnota = 0;
  std::from_chars(aText.data(), aText.data() + aText.size(), hodnota);
  return hodnota;
}

// Decodes a query-style text and appends each pair to aKlice. An empty text adds nothing.
void PridejParametry(const std::string& aText, tKlice& aKlice) {
  if (aText.empty()) return;
  httplib::Params parametry;
  httplib::detail::parse_query_text(aText, parametry);
  for (const auto& [k, v] : parametry) aKlice.emplace_back(k, v);
}

}  // namespace

struct tSimulator::tImpl {
  tImpl(const tCestyCertifikatu& aCertifikat, tNastaveni aNastaveni, bool aPodrobne)
      : server(aCertifikat.Certifikat.c_str(), aCertifikat.Klic.c_str()),
        stav(std::move(aNastaveni)),
        podrobne(aPodrobne) {}

  httplib::SSLServer server;
  tStavSluzby stav;
  // When set, the logger prints one line per request to stderr.
  const bool podrobne;
  // Set by Navaz. It is used in redirect URLs when a request has no Host header.
  int port = 0;
  // Chain numbers start at 1. They are taken with an atomic increment because handlers run on pool
  // threads.
  std::atomic<std::uint64_t> dalsiRetez{1};

  std::mutex zamek;  // guards zastaveno and bezi
  // Notified whenever zastaveno or bezi changes; Cekej and Zastav wait on it.
  std::condition_variable zmena;
  bool zastaveno = false;
  bool bezi = false;

  // Waits aDoba or until the service stops; false when it stopped.
  bool Cekej(std::chrono::milliseconds aDoba) {
    std::unique_lock lock(zamek);
    // wait_for returns the predicate's value, so it returns true once the service has stopped. A
    // stop during a stall ends the wait early.
    return !zmena.wait_for(lock, aDoba, [this] { return zastaveno; });
  }

  // Sends aTelo as text/xml; Slow and Cut act at the middle of the body.
  void PosliTelo(httplib::Response& aOdpoved, std::shared_ptr<const std::string> aTelo,
                 const tRezim& aRezim) {
    const tTypRezimu typ = aRezim.Typ;
    const auto prodleva = aRezim.Prodleva;
    const std::size_t pulka = aTelo->size() / 2;
    aOdpoved.status = 200;
    // The full size is announced up front, and the provider is called with growing offsets.
    // Returning false abandons the response.
    aOdpoved.set_content_provider(
        aTelo->size(), kTypXml,
        [this, aTelo, typ, prodleva, pulka, stalo = false](std::size_t aOffset, std::size_t aDelka,
                                                           httplib::DataSink& aSink) mutable {
          // Each call sends at most 64 KiB. For Slow and Cut the first half ends exactly at the
          // middle. For example, with a 100,000-byte body the first call sends bytes 0..50,000. At
          // offset 50,000 Slow waits once and then continues, while Cut returns false.
          std::size_t konec = aOffset + std::min(aDelka, kKusTela);
          const bool deli = typ == tTypRezimu::Slow || typ == tTypRezimu::Cut;
          if (deli && aOffset < pulka) konec = std::min(konec, pulka);
          if (typ == tTypRezimu::Cut && aOffset >= pulka) return false;
          // stalo lives in the mutable lambda, so the stall happens once per response even though
          // the provider runs again for every later chunk.
          if (typ == tTypRezimu::Slow && aOffset >= pulka && !stalo) {
            stalo = true;
            // A stop during the stall abandons the response instead of finishing it.
            if (!Cekej(prodleva)) return false;
          }
          return aSink.write(aTelo->data() + aOffset, konec - aOffset);
        });
  }

  void ObsluzSoap(const httplib::Request& aZadost, httplib::Response& aOdpoved) {
    // The route pattern admits only cz or sk, so anything other than cz is sk.
    const tZeme zeme = aZadost.matches[1] == "cz" ? tZeme::CZ : tZeme::SK;
    const std::string ns(NamespaceSluzby(zeme));
    const std::string jmenoZeme(JmenoZeme(zeme));

    const std::string typ = aZadost.get_header_value("Content-Type");
    // Only the media type before ';' is compared, ignoring case. Parameters such as charset are
    // ignored.
    if (MalaBezMezer(typ.substr(0, typ.find(';'))) != "text/xml") {
      stav.Zapocitej(jmenoZeme + ".other.requests");
      Html(aOdpoved, 415, "The request must be sent as text/xml, not '" + typ + "'.");
      return;
    }
    tZadost zadost;
    try {
      // A malformed envelope becomes a soap:Client fault and is counted under "other".
      zadost = RozeberZadost(aZadost.body, ns);
    } catch (const tChyba& e) {
      stav.Zapocitej(jmenoZeme + ".other.requests");
      Chyba(aOdpoved, "soap:Client", e.what());
      return;
    }
    std::string akce = aZadost.get_header_value("SOAPAction");
    // The surrounding quotes are removed, so a quoted and an unquoted SOAPAction compare the same.
    if (akce.size() >= 2 && akce.front() == '"' && akce.back() == '"') {
      akce = akce.substr(1, akce.size() - 2);
    }
    // The operation must be in this country's namespace and must be known. The SOAPAction must
    // then equal that namespace followed directly by the operation name.
    const auto druh = zadost.NsOperace == ns ? DruhOperace(zadost.Operace) : std::nullopt;
    if (!druh || akce != ns + zadost.Operace) {
      stav.Zapocitej(jmenoZeme + ".other.requests");
      Chyba(aOdpoved, "soap:Client",
            "Server did not recognize the value of HTTP Header SOAPAction: " + akce + ".");
      return;
    }

    // For example "cz.active.", the prefix for this list's counters.
    const std::string predpona = jmenoZeme + "." + std::string(JmenoDruhu(*druh)) + ".";
    stav.Zapocitej(predpona + "requests");
    stav.Zapamatuj("last.soapaction", akce);
    stav.Zapamatuj("last.user-agent", aZadost.get_header_value("User-Agent"));
    // A copy, so a /control change made while this request runs cannot change it partway. rezim
    // refers into this copy.
    const tNastaveni nastaveni = stav.Nastaveni();
    const tRezim& rezim = nastaveni.Rezim(zeme, *druh);

    // A redirect chain carries its leg and a cookie name in the query; the cookie set on the
    // first leg must come back on the later ones.
    const int krok = CeleCislo(aZadost.get_param_value("hop"));
    std::string retez = aZadost.get_param_value("chain");
    // Later legs check that the client sent back the cookie for its own chain number.
    if (krok > 0) {
      const bool vraceno =
          aZadost.get_header_value("Cookie").find("ccsim=" + retez) != std::string::npos;
      stav.Zapocitej(vraceno ? "cookies.returned" : "cookies.missing");
    }
    // Redirect answers 307 while the leg number is below the configured count. With a count of 2,
    // legs 0 and 1 redirect and leg 2 goes on to be answered. RedirectLoop redirects on every leg.
    if ((rezim.Typ == tTypRezimu::Redirect && krok < rezim.Presmerovani) ||
        rezim.Typ == tTypRezimu::RedirectLoop) {
      // The cookie is set only on the first leg, and the new chain number goes into every later
      // URL.
      if (krok == 0) {
        retez = std::to_string(dalsiRetez++);
        aOdpoved.set_header("Set-Cookie", "ccsim=" + retez + "; Path=/; Secure; HttpOnly");
        stav.Zapocitej("cookies.set");
      }
      std::string hostitel = aZadost.get_header_value("Host");
      if (hostitel.empty()) hostitel = "127.0.0.1:" + std::to_string(port);
      const std::string cil = "https://" + hostitel + aZadost.path +
                              "?hop=" + std::to_string(krok + 1) + "&chain=" + retez;
      aOdpoved.set_header("Location", cil);
      aOdpoved.status = 307;
      aOdpoved.set_content(HtmlStranka(307, "Temporary Redirect", cil), "text/html; charset=utf-8");
      stav.Zapocitej(predpona + "redirects");
      return;
    }

    // These modes answer before the credentials are checked, so they fail even a request with a
    // wrong login.
    switch (rezim.Typ) {
      case tTypRezimu::HttpStatus:
        stav.Zapocitej(predpona + "failures");
        Html(aOdpoved, rezim.Status, "The service is not available.");
        return;
      case tTypRezimu::Html500:
        stav.Zapocitej(predpona + "failures");
        Html(aOdpoved, 500, "The server encountered an internal error.",
             rezim.SCharsetem ? "text/html; charset=utf-8" : "text/html");
        return;
      case tTypRezimu::EmptyBody:
        stav.Zapocitej(predpona + "failures");
        aOdpoved.status = 200;
        aOdpoved.set_content("", kTypXml);
        return;
      case tTypRezimu::Fault:
        stav.Zapocitej(predpona + "faults");
        Chyba(aOdpoved, "soap:Server", rezim.Text);
        return;
      default:
        break;
    }

    // Credentials are checked only after the redirect stage, so a client that loses its header on
    // a redirect fails here.
    if (!zadost.MaHlavicku || !zadost.Login || !zadost.Heslo) {
      stav.Zapocitej(predpona + "faults");
      Chyba(aOdpoved, "soap:Client", "Missing CreditCheckHeader with Login and Password.");
      return;
    }
    if (*zadost.Login != nastaveni.Login || *zadost.Heslo != nastaveni.Heslo) {
      stav.Zapocitej(predpona + "faults");
      Chyba(aOdpoved, "soap:Client", "Invalid Login or Password.");
      return;
    }

    // The list's prepared batch supplies both the ready body and its zlib stream. The three modes
    // that alter the payload build a new body from that stream.
    const auto davka = stav.Davka(zeme, *druh);
    const std::string_view operace = OperaceDruhu(*druh);
    switch (rezim.Typ) {
      case tTypRezimu::Corrupt: {
        // A copy is damaged, so the shared batch stays intact for other requests.
        std::string poskozeno = davka->Zlib;
        poskozeno[0] = '\x1F';  // a gzip magic where the zlib header belongs
        poskozeno[1] = '\x8B';
        PosliTelo(aOdpoved,
                  std::make_shared<const std::string>(
                      OdpovedOperace(ns, operace, DokumentDat(poskozeno))),
                  rezim);
        break;
      }
      case tTypRezimu::Truncated:
        // Keeps half of the zlib stream, but at least two bytes.
        PosliTelo(aOdpoved,
                  std::make_shared<const std::string>(
                      OdpovedOperace(ns, operace,
                                     DokumentDat(davka->Zlib.substr(
                                         0, std::max<std::size_t>(2, davka->Zlib.size() / 2))))),
                  rezim);
        break;
      case tTypRezimu::Bomb:
        PosliTelo(aOdpoved,
                  std::make_shared<const std::string>(
                      OdpovedOperace(ns, operace, *stav.DokumentBomby(rezim.Velikost))),
                  rezim);
        break;
      default:
        // Ok, slow, cut and a redirect chain that has run its course all send the batch's ready
        // body.
        PosliTelo(aOdpoved, davka->Telo, rezim);
        break;
    }
    // Only Ok counts as served. Every other mode that gets here counts as a failure, including a
    // redirect at the end of its chain. The count is made when the body is handed over, not when
    // it finishes sending.
    stav.Zapocitej(predpona + (rezim.Typ == tTypRezimu::Ok ? "served" : "failures"));
  }

  void Ovladej(const httplib::Request& aZadost, httplib::Response& aOdpoved) {
    tKlice klice;
    // Keys come from the query string first and then from the body, so GET and form POST both
    // work.
    const auto otaznik = aZadost.target.find('?');
    if (otaznik != std::string::npos) PridejParametry(aZadost.target.substr(otaznik + 1), klice);
    PridejParametry(aZadost.body, klice);
    try {
      // Any tChyba, for a bad key or value, becomes a 400 response carrying its message.
      stav.Ovladej(klice);
    } catch (const tChyba& e) {
      aOdpoved.status = 400;
      aOdpoved.set_content(std::string("error: ") + e.what() + "\n", "text/plain; charset=utf-8");
      return;
    }
    aOdpoved.set_content("ok\n", "text/plain; charset=utf-8");
  }
};

tSimulator::tSimulator(const tCestyCertifikatu& aCertifikat, tNastaveni aNastaveni, bool aPodrobne)
    : fImpl(std::make_unique<tImpl>(aCertifikat, std::move(aNastaveni), aPodrobne)) {
  // The check fails when the certificate or key cannot be loaded by the SSL server.
  if (!fImpl->server.is_valid()) {
    throw tChyba("cannot use certificate " + aCertifikat.Certifikat.string() + " with key " +
                 aCertifikat.Klic.string());
  }
  // The XML parser is initialised once here, before any pool thread parses a request.
  xmlInitParser();
  // TLS writes to a connection the client already closed would otherwise end the process.
  struct sigaction stavajici {};
  // SIG_IGN replaces only the default disposition, so a handler the embedding program has set
  // stays in place.
  if (sigaction(SIGPIPE, nullptr, &stavajici) == 0 && stavajici.sa_handler == SIG_DFL) {
    std::signal(SIGPIPE, SIG_IGN);
  }
  // The handlers capture i by reference. fImpl owns it, together with the server, for as long as
  // the tSimulator lives.
  tImpl& i = *fImpl;
  // Slow responses hold a thread each; leave room for the requests beside them.
  i.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  // SO_REUSEADDR without httplib's default SO_REUSEPORT: a port held by another instance
  // must fail the bind instead of silently sharing its connections.
  i.server.set_socket_options([](socket_t s) {
    int ano = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &ano, sizeof ano);
  });
  // The route's first group is the country that ObsluzSoap reads. Any exception that escapes it
  // becomes a soap:Server fault.
  i.server.Post(R"(/(cz|sk)/CreditCheckAktualizace\.asmx)",
                [&i](const httplib::Request& z, httplib::Response& o) {
                  try {
                    i.ObsluzSoap(z, o);
                  } catch (const std::exception& e) {
                    Chyba(o, "soap:Server", e.what());
                  }
                });
  // A GET on the service path gets 405 rather than 404, so the path is shown to exist.
  i.server.Get(R"(/(cz|sk)/CreditCheckAktualizace\.asmx)",
               [](const httplib::Request&, httplib::Response& o) {
                 Html(o, 405, "The service takes SOAP requests by POST.");
               });
  // GET as well, so that a bare curl URL or a browser can switch modes.
  i.server.Post("/control",
                [&i](const httplib::Request& z, httplib::Response& o) { i.Ovladej(z, o); });
  i.server.Get("/control",
               [&i](const httplib::Request& z, httplib::Response& o) { i.Ovladej(z, o); });
  // Reads the current counters from the shared state on each request.
  i.server.Get("/stats", [&i](const httplib::Request&, httplib::Response& o) {
    o.set_content(i.stav.Statistika(), "text/plain; charset=utf-8");
  });
  // Runs for every request, but prints only in verbose mode.
  i.server.set_logger([&i](const httplib::Request& z, const httplib::Response& o) {
    if (!i.podrobne) return;
    std::fprintf(stderr, "creditcheck-sim: %s %s %s -> %d\n", z.method.c_str(), z.target.c_str(),
                 z.get_header_value("SOAPAction").c_str(), o.status);
  });
}

tSimulator::~tSimulator() = default;

int tSimulator::Navaz(int aPort) {
  tImpl& i = *fImpl;
  if (aPort == 0) {
    // Returns the chosen port, or a negative value on failure.
    i.port = i.server.bind_to_any_port("127.0.0.1");
    if (i.port < 0) throw tChyba("cannot bind a port on 127.0.0.1");
  } else {
    if (!i.server.bind_to_port("127.0.0.1", aPort)) {
      throw tChyba("cannot bind 127.0.0.1:" + std::to_string(aPort));
    }
    i.port = aPort;
  }
  return i.port;
}

void tSimulator::Bez() {
  {
    // If Zastav has already run, Bez returns at once instead of serving.
    std::lock_guard lock(fImpl->zamek);
    if (fImpl->zastaveno) return;
    fImpl->bezi = true;
  }
  // Blocks until server.stop is called.
  fImpl->server.listen_after_bind();
  std::lock_guard lock(fImpl->zamek);
  // Clearing bezi and notifying ends a Zastav that is still waiting for the server to start.
  fImpl->bezi = false;
  fImpl->zmena.notify_all();
}

void tSimulator::Zastav() {
  std::unique_lock lock(fImpl->zamek);
  if (fImpl->zastaveno) return;
  // The notify wakes every Cekej in a slow response, so stalled bodies end without waiting out
  // their delay.
  fImpl->zastaveno = true;
  fImpl->zmena.notify_all();
  // The server can only be stopped once it runs; Bez may not have reached that point yet.
  while (fImpl->bezi && !fImpl->server.is_running()) {
    // Polls every 5 ms, because is_running sends no notification. Bez clearing bezi also ends the
    // loop.
    fImpl->zmena.wait_for(lock, std::chrono::milliseconds(5));
  }
  // If Bez never started, there is nothing to stop; a later Bez sees zastaveno and returns.
  if (fImpl->bezi) fImpl->server.stop();
}

tStavSluzby& tSimulator::Stav() {
  // The reference stays valid as long as this tSimulator exists.
  return fImpl->stav;
}

}  // namespace vendrel::sim
