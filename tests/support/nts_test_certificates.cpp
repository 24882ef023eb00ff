#include "nts_test_certificates.h"

#include <gnutls/gnutls.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "ip_address.h"

namespace {

void Check(int result, const char* what) {
  if (result < 0) {
    throw std::runtime_error(std::string("test certificate: ") + what + ": " +
                             gnutls_strerror(result));
  }
}

struct TKey {
  gnutls_x509_privkey_t Handle = nullptr;
  TKey() {
    Check(gnutls_x509_privkey_init(&Handle), "key init");
    Check(gnutls_x509_privkey_generate(Handle, GNUTLS_PK_ECDSA,
                                       GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0),
          "key generation");
  }
  explicit TKey(const std::string& pem) {
    Check(gnutls_x509_privkey_init(&Handle), "key init");
    const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                              static_cast<unsigned>(pem.size())};
    Check(gnutls_x509_privkey_import(Handle, &data, GNUTLS_X509_FMT_PEM), "key import");
  }
  ~TKey() { gnutls_x509_privkey_deinit(Handle); }
  std::string Pem() const {
    gnutls_datum_t out{};
    Check(gnutls_x509_privkey_export2(Handle, GNUTLS_X509_FMT_PEM, &out), "key export");
    std::string pem(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return pem;
  }
};

struct TCertificate {
  gnutls_x509_crt_t Handle = nullptr;
  TCertificate() { Check(gnutls_x509_crt_init(&Handle), "certificate init"); }
  explicit TCertificate(const std::string& pem) : TCertificate() {
    const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                              static_cast<unsigned>(pem.size())};
    Check(gnutls_x509_crt_import(Handle, &data, GNUTLS_X509_FMT_PEM), "certificate import");
  }
  ~TCertificate() { gnutls_x509_crt_deinit(Handle); }
  std::string Pem() const {
    gnutls_datum_t out{};
    Check(gnutls_x509_crt_export2(Handle, GNUTLS_X509_FMT_PEM, &out), "certificate export");
    std::string pem(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return pem;
  }
};

// The fields every certificate here has; serial numbers differ within a test run.
void Describe(const TCertificate& certificate, const TKey& key, const std::string& commonName,
              std::chrono::sys_seconds notBefore, std::chrono::sys_seconds notAfter) {
  static std::atomic<unsigned> nextSerial{1};
  const unsigned serial = nextSerial++;
  const unsigned char serialBytes[] = {static_cast<unsigned char>(serial >> 8),
                                       static_cast<unsigned char>(serial)};
  Check(gnutls_x509_crt_set_version(certificate.Handle, 3), "version");
  Check(gnutls_x509_crt_set_serial(certificate.Handle, serialBytes, sizeof serialBytes), "serial");
  Check(
      gnutls_x509_crt_set_activation_time(certificate.Handle, notBefore.time_since_epoch().count()),
      "activation");
  Check(
      gnutls_x509_crt_set_expiration_time(certificate.Handle, notAfter.time_since_epoch().count()),
      "expiration");
  const std::string dn = "CN=" + commonName;
  Check(gnutls_x509_crt_set_dn(certificate.Handle, dn.c_str(), nullptr), "subject");
  Check(gnutls_x509_crt_set_key(certificate.Handle, key.Handle), "public key");
}

}  // namespace

TTestAuthority::TTestAuthority(const std::string& name) {
  const TKey key;
  const TCertificate certificate;
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  Describe(certificate, key, name, now - std::chrono::days(1), now + std::chrono::days(365));
  Check(gnutls_x509_crt_set_basic_constraints(certificate.Handle, 1, -1), "CA");
  Check(gnutls_x509_crt_set_key_usage(certificate.Handle,
                                      GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN),
        "key usage");
  Check(gnutls_x509_crt_sign2(certificate.Handle, certificate.Handle, key.Handle, GNUTLS_DIG_SHA256,
                              0),
        "self-signature");
  Certificate = {certificate.Pem(), key.Pem()};
}

TTestCertificate TTestAuthority::Issue(const TCertificatePlan& plan) const {
  const TKey key;
  const TCertificate certificate;
  Describe(certificate, key, plan.CommonName, plan.NotBefore, plan.NotAfter);
  Check(gnutls_x509_crt_set_basic_constraints(certificate.Handle, 0, -1), "not a CA");
  Check(gnutls_x509_crt_set_key_usage(certificate.Handle, GNUTLS_KEY_DIGITAL_SIGNATURE),
        "key usage");
  Check(gnutls_x509_crt_set_key_purpose_oid(certificate.Handle, GNUTLS_KP_TLS_WWW_SERVER, 0),
        "purpose");
  for (const std::string& name : plan.DnsNames) {
    Check(gnutls_x509_crt_set_subject_alt_name(certificate.Handle, GNUTLS_SAN_DNSNAME, name.data(),
                                               name.size(), GNUTLS_FSAN_APPEND),
          "DNS name");
  }
  for (const std::string& text : plan.Addresses) {
    const auto address = ParseAddressLiteral(text);
    if (!address) throw std::invalid_argument("test certificate: not an address: " + text);
    const unsigned size = address->Family == TAddressFamily::IPv4 ? 4 : 16;
    Check(gnutls_x509_crt_set_subject_alt_name(certificate.Handle, GNUTLS_SAN_IPADDRESS,
                                               address->Bytes.data(), size, GNUTLS_FSAN_APPEND),
          "IP address");
  }
  const TCertificate authority(Certificate.CertificatePem);
  const TKey authorityKey(Certificate.KeyPem);
  Check(gnutls_x509_crt_sign2(certificate.Handle, authority.Handle, authorityKey.Handle,
                              GNUTLS_DIG_SHA256, 0),
        "signature");
  return {certificate.Pem(), key.Pem()};
}

TTempFile::TTempFile(const std::string& text) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ntpprobe-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  Folder = pattern;
  FilePath = Folder / "file.pem";
  std::ofstream(FilePath) << text;
}

TTempFile::~TTempFile() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}
