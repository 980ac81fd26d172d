#include "tools/sim/Certifikat.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/Chyba.h"

namespace vendrel::sim {

namespace {

// Lets an OpenSSL free function serve as a unique_ptr deleter without storing a function pointer
// in each pointer object.
template <auto Uvolni>
struct tUvolni {
  template <typename T>
  void operator()(T* p) const {
    Uvolni(p);
  }
};
using tKlic = std::unique_ptr<EVP_PKEY, tUvolni<EVP_PKEY_free>>;
using tX509 = std::unique_ptr<X509, tUvolni<X509_free>>;
using tRozsireni = std::unique_ptr<X509_EXTENSION, tUvolni<X509_EXTENSION_free>>;
using tBio = std::unique_ptr<BIO, tUvolni<BIO_free_all>>;
using tBignum = std::unique_ptr<BIGNUM, tUvolni<BN_free>>;

// Reports the earliest queued OpenSSL error and then clears the queue, so a later failure does not
// show a stale reason.
[[noreturn]] void ChybaOpenSsl(const std::string& aCo) {
  char text[256] = "unknown error";
  if (unsigned long kod = ERR_get_error()) ERR_error_string_n(kod, text, sizeof text);
  ERR_clear_error();
  throw tChyba(aCo + " failed: " + text);
}

// The OpenSSL calls checked here return 1 on success and 0 or a negative value on failure.
void Over(int aVysledek, const char* aCo) {
  if (aVysledek <= 0) ChybaOpenSsl(aCo);
}

void PridejRozsireni(X509* aCert, int aNid, const char* aHodnota) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, which is what lets the "hash" subject key
  // identifier be computed from its own key.
  X509V3_set_ctx(&ctx, aCert, aCert, nullptr, nullptr, 0);
  tRozsireni r(X509V3_EXT_conf_nid(nullptr, &ctx, aNid, aHodnota));
  if (!r) ChybaOpenSsl(std::string("certificate extension ") + aHodnota);
  Over(X509_add_ext(aCert, r.get(), -1), "X509_add_ext");
}

// Owns a file descriptor until it is handed to a BIO.
class tSoubor {
 public:
  // O_TRUNC overwrites a ".tmp" file left by an interrupted run; aPrava applies only when open
  // creates the file.
  tSoubor(const std::filesystem::path& aCesta, mode_t aPrava)
      : fFd(::open(aCesta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, aPrava)) {
    if (fFd < 0) {
      throw tChyba("cannot write " + aCesta.string() + ": " + std::strerror(errno));
    }
  }
  ~tSoubor() {
    if (fFd >= 0) ::close(fFd);
  }
  tSoubor(const tSoubor&) = delete;
  tSoubor& operator=(const tSoubor&) = delete;
  // After the descriptor is handed over, the destructor no longer closes it; the BIO created with
  // BIO_CLOSE closes it instead.
  int Predej() { return std::exchange(fFd, -1); }

 private:
  int fFd;
};

// Writes through a temporary file and renames it, so readers never see half a file.
template <typename Zapis>
void ZapisPem(const std::filesystem::path& aCesta, mode_t aPrava, Zapis aZapis) {
  std::filesystem::path docasny = aCesta;
  docasny += ".tmp";
  {
    tSoubor soubor(docasny, aPrava);
    tBio bio(BIO_new_fd(soubor.Predej(), BIO_CLOSE));
    if (!bio) ChybaOpenSsl("BIO_new_fd");
    Over(aZapis(bio.get()), ("writing " + aCesta.string()).c_str());
    // The flush must succeed before the BIO is freed, or a write error would go unnoticed and the
    // rename would publish a short file.
    Over(BIO_flush(bio.get()), ("writing " + aCesta.string()).c_str());
  }
  std::error_code chyba;
  // POSIX rename replaces the target in one step, so a reader sees either the old file or the
  // complete new one.
  std::filesystem::rename(docasny, aCesta, chyba);
  if (chyba) throw tChyba("cannot write " + aCesta.string() + ": " + chyba.message());
}

}  // namespace

void VytvorCertifikat(const tCestyCertifikatu& aCesty) {
  tKlic klic(EVP_EC_gen("P-256"));
  if (!klic) ChybaOpenSsl("EC key generation");

  tX509 cert(X509_new());
  if (!cert) ChybaOpenSsl("X509_new");
  Over(X509_set_version(cert.get(), 2), "X509_set_version");
  tBignum seriove(BN_new());
  if (!seriove) ChybaOpenSsl("BN_new");
  // 64 random bits with the top bit set give a positive serial number of exactly 64 bits.
  Over(BN_rand(seriove.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), "BN_rand");
  if (!BN_to_ASN1_INTEGER(seriove.get(), X509_get_serialNumber(cert.get()))) {
    ChybaOpenSsl("BN_to_ASN1_INTEGER");
  }
  // An hour back covers clocks that differ slightly between the processes of a test.
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600)) {
    ChybaOpenSsl("X509_gmtime_adj");
  }
  X509_NAME* jmeno = X509_get_subject_name(cert.get());
  Over(X509_NAME_add_entry_by_txt(jmeno, "O", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("creditcheck-sim"), -1, -1,
                                  0),
       "X509_NAME_add_entry_by_txt");
  Over(X509_NAME_add_entry_by_txt(jmeno, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0),
       "X509_NAME_add_entry_by_txt");
  // Issuer equals subject, and the certificate is signed with its own key below, which makes it
  // self-signed.
  Over(X509_set_issuer_name(cert.get(), jmeno), "X509_set_issuer_name");
  Over(X509_set_pubkey(cert.get(), klic.get()), "X509_set_pubkey");
  // A CA that is its own server certificate: clients take the file as their CA file.
  PridejRozsireni(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  PridejRozsireni(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  PridejRozsireni(cert.get(), NID_ext_key_usage, "serverAuth");
  PridejRozsireni(cert.get(), NID_subject_key_identifier, "hash");
  PridejRozsireni(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  Over(X509_sign(cert.get(), klic.get(), EVP_sha256()), "X509_sign");

  // The key file gets mode 0600 and the certificate 0644, since only the server needs to read the
  // key.
  ZapisPem(aCesty.Klic, 0600, [&](BIO* b) {
    return PEM_write_bio_PrivateKey(b, klic.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  ZapisPem(aCesty.Certifikat, 0644, [&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
}

tCestyCertifikatu PripravCertifikat(const std::filesystem::path& aAdresar) {
  tCestyCertifikatu cesty{aAdresar / "cert.pem", aAdresar / "key.pem"};
  // When only one of the two files exists, both are generated again, so the key always matches the
  // certificate.
  if (std::filesystem::exists(cesty.Certifikat) && std::filesystem::exists(cesty.Klic)) {
    return cesty;
  }
  std::error_code chyba;
  std::filesystem::create_directories(aAdresar, chyba);
  if (chyba) throw tChyba("cannot create " + aAdresar.string() + ": " + chyba.message());
  VytvorCertifikat(cesty);
  return cesty;
}

}  // namespace vendrel::sim
