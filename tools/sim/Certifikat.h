// The TLS identity of the substitute CreditCheck service: a self-signed certificate for
// 127.0.0.1 and localhost (subject and subjectAltName) with its private key, in PEM files
// that clients can name as their trusted CA file.
// Thread-safe: each call uses its own OpenSSL objects.
#pragma once

#include <filesystem>

namespace vendrel::sim {

struct tCestyCertifikatu {
  std::filesystem::path Certifikat;
  std::filesystem::path Klic;
};

// Generates a new EC P-256 key and a self-signed certificate valid for ten years and writes
// them to aCertifikat and aKlic (key file mode 0600). Each file appears complete or not at
// all. Throws tChyba with OpenSSL's or the file system's reason.
void VytvorCertifikat(const tCestyCertifikatu& aCesty);

// aAdresar/cert.pem and aAdresar/key.pem. When both exist they are kept, so clients that
// trust them go on working across restarts; otherwise the directory is created as needed
// and a new pair is written.
tCestyCertifikatu PripravCertifikat(const std::filesystem::path& aAdresar);

}  // namespace vendrel::sim
