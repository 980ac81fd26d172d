/*
 * Reads the simulator's command line into tMoznosti and holds its usage text. Options are matched
 * in order, and each takes its value either after "=" or from the next argument. Modes are applied
 * to the settings as they are read, while control keys are gathered and applied together once
 * every argument has been read. The certificate options are checked only after parsing, and only
 * when help was not requested.
 */
#include "tools/sim/Moznosti.h"

#include <charconv>

#include "common/Chyba.h"

namespace vendrel::sim {

std::string Napoveda() {
  return R"(Usage: creditcheck-sim [OPTION]...
Substitute CreditCheck SOAP service (Czech and Slovak) on https://127.0.0.1.

  --port N               port on 127.0.0.1 (default 0: a free port)
  --cert FILE --key FILE certificate and private key in PEM
  --cert-dir DIR         use DIR/cert.pem and DIR/key.pem, generating a self-signed pair
                         for 127.0.0.1 and localhost when they do not exist
  --ready-file FILE      write the port number to FILE once listening
  --seed N               seed of the generated lists (default 1)
  --login TEXT           expected Login (default icafhkwootw)
  --password TEXT        expected Password (default m4QpzrEk)
  --cz-active N          list sizes (defaults 1000, 100, 300, 30)
  --cz-defunct N
  --sk-active N
  --sk-defunct N
  --cz-active-bad POS    rows with a 12-digit ICO, e.g. 1-10,57 (also --cz-defunct-bad,
                         --sk-active-bad, --sk-defunct-bad)
  --mode C:O:MODE[:P]    behaviour of country C (cz, sk, all) and operation O (active,
                         defunct, all): ok, http-status[:CODE], html-500[:charset],
                         fault[:TEXT], slow[:SECONDS], cut, empty-body, redirect[:N],
                         redirect-loop, corrupt, truncated, bomb[:SIZE]; repeatable
  --verbose              log every request on standard error
  --help                 show this text

When listening it prints "creditcheck-sim listening on https://127.0.0.1:PORT".
POST /control and GET /stats change and show the behaviour at run time.
SIGTERM or SIGINT stop it. Exit status: 0 stopped, 1 failure, 2 bad command line.
)";
}

tMoznosti ParsujMoznosti(const std::vector<std::string>& aArgumenty) {
  tMoznosti m;
  tKlice klice;
  for (std::size_t i = 0; i < aArgumenty.size(); ++i) {
    std::string volba = aArgumenty[i];
    std::optional<std::string> hodnota;
    // Only an argument that starts with "--" is split at its first "=", so "--port=8443" becomes
    // the option "--port" with the value "8443".
    if (auto rovnitko = volba.find('='); volba.starts_with("--") && rovnitko != std::string::npos) {
      hodnota = volba.substr(rovnitko + 1);
      volba.resize(rovnitko);
    }
    // Takes the inline value when there is one; otherwise it consumes the next argument, advancing
    // i so the loop does not read that value as an option.
    auto dalsi = [&]() -> std::string {
      if (hodnota) return *hodnota;
      if (i + 1 >= aArgumenty.size()) throw tChyba("option " + volba + " needs a value");
      return aArgumenty[++i];
    };
    if (volba == "--help" || volba == "-h") {
      m.Napoveda = true;
    } else if (volba == "--verbose") {
      m.Podrobne = true;
    } else if (volba == "--port") {
      const std::string text = dalsi();
      int port = -1;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      // The whole text must be digits in range: "80x" stops early, so p is not at the end and the
      // value is refused; "-1" parses but fails port < 0.
      if (text.empty() || ec != std::errc() || p != text.data() + text.size() || port < 0 ||
          port > 65535) {
        throw tChyba("invalid port '" + text + "' (expected 0 to 65535)");
      }
      m.Port = port;
    } else if (volba == "--cert") {
      m.Certifikat = dalsi();
    } else if (volba == "--key") {
      m.Klic = dalsi();
    } else if (volba == "--cert-dir") {
      m.AdresarCertifikatu = dalsi();
    } else if (volba == "--ready-file") {
      m.SouborPortu = dalsi();
    } else if (volba == "--mode") {
      // A repeated --mode is applied in command-line order, so a later one can override an earlier
      // one for the same country and operation.
      PouzijRezim(m.Nastaveni, dalsi());
    } else if (volba.starts_with("--") && JeKlicHodnoty(volba.substr(2))) {
      // The remaining options are the control keys (seed, login, cz-active, ...).
      klice.emplace_back(volba.substr(2), dalsi());
    } else {
      throw tChyba("unknown option '" + volba + "'");
    }
  }
  // Keys are applied only after every argument has been read, so a key that is wrong fails here
  // rather than at its position in the loop.
  PouzijKlice(m.Nastaveni, klice);
  // --help skips the certificate checks, so "--help" alone succeeds even though no certificate
  // source is given.
  if (m.Napoveda) return m;
  const bool paru = !m.Certifikat.empty() || !m.Klic.empty();
  if (paru && (m.Certifikat.empty() || m.Klic.empty())) {
    throw tChyba("--cert and --key go together");
  }
  // Exactly one source is accepted: both --cert/--key and --cert-dir make paru true with a
  // directory set, and neither makes paru false with none set; both cases are refused.
  if (paru == !m.AdresarCertifikatu.empty()) {
    throw tChyba("give either --cert and --key or --cert-dir");
  }
  return m;
}

}  // namespace vendrel::sim
