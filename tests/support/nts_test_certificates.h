#pragma once
// Certificates for NTS tests, made in memory when a test runs (no key is ever stored): a test
// authority that issues server certificates for given names, addresses and validity, and
// temporary PEM files for those that must be read from disk.
#include <gnutls/x509.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TTestCertificate {
  std::string CertificatePem;
  std::string KeyPem;
};

struct TCertificatePlan {
  std::string CommonName = "ntpprobe test server";
  std::vector<std::string> DnsNames{"localhost"};
  std::vector<std::string> Addresses{"127.0.0.1", "::1"};  // IP address SANs
  std::chrono::sys_seconds NotBefore =
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
      std::chrono::hours(1);
  std::chrono::sys_seconds NotAfter = NotBefore + std::chrono::days(60);
};

class TTestAuthority {
 public:
  explicit TTestAuthority(const std::string& name = "ntpprobe test CA");
  const std::string& CertificatePem() const { return Certificate.CertificatePem; }
  TTestCertificate Issue(const TCertificatePlan& plan) const;

 private:
  TTestCertificate Certificate;
};

// A file in a temporary folder of its own, removed with the object.
class TTempFile {
 public:
  explicit TTempFile(const std::string& text);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  std::string Path() const { return FilePath.string(); }

 private:
  std::filesystem::path Folder;
  std::filesystem::path FilePath;
};
