#include "certificate_info.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <memory>

#include "nts_error.h"
#include "printable_text.h"

namespace nts {

namespace {

using TCertificateHandle = std::unique_ptr<gnutls_x509_crt_int, decltype(&gnutls_x509_crt_deinit)>;

std::string DistinguishedName(gnutls_x509_crt_t certificate, bool issuer) {
  gnutls_datum_t text{};
  const int result = issuer ? gnutls_x509_crt_get_issuer_dn3(certificate, &text, 0)
                            : gnutls_x509_crt_get_dn3(certificate, &text, 0);
  if (result < 0) return "";
  std::string name(reinterpret_cast<const char*>(text.data), text.size);
  gnutls_free(text.data);
  return PrintableText(name);
}

}  // namespace

int CertificateDaysLeft(std::chrono::sys_seconds notAfter,
                        std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  return static_cast<int>(floor<days>(notAfter - now).count());
}

TNtsCertificate ReadCertificate(std::span<const std::uint8_t> der,
                                std::chrono::system_clock::time_point now) {
  gnutls_x509_crt_t raw = nullptr;
  if (gnutls_x509_crt_init(&raw) < 0) throw ENtsKeFailure("out of memory for the certificate");
  const TCertificateHandle certificate(raw, &gnutls_x509_crt_deinit);
  const gnutls_datum_t data{const_cast<unsigned char*>(der.data()),
                            static_cast<unsigned int>(der.size())};
  if (gnutls_x509_crt_import(certificate.get(), &data, GNUTLS_X509_FMT_DER) < 0) {
    throw ENtsKeFailure("the server's certificate cannot be read");
  }
  TNtsCertificate info;
  info.Subject = DistinguishedName(certificate.get(), false);
  info.Issuer = DistinguishedName(certificate.get(), true);
  info.NotAfter = std::chrono::sys_seconds(
      std::chrono::seconds(gnutls_x509_crt_get_expiration_time(certificate.get())));
  info.DaysLeft = CertificateDaysLeft(info.NotAfter, now);
  return info;
}

}  // namespace nts
