/*
 * Makes an EC key and a certificate signed with that same key, then writes both as PEM files. Make
 * owns the OpenSSL objects and lends them to Build, which fills in the fields, adds the extensions
 * and signs. A failed step that is checked logs through Fail and ends in an empty result.
 */
#include "support/SelfSignedCertificate.h"

#include "platform/log/Log.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace skid::testing {
namespace {

struct X509Deleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The certificate is both issuer and subject in the context, as it signs itself. X509_add_ext
// stores a copy, so the extension made here is freed whether or not adding worked.
bool AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Always returns false, so a caller can log and give up in one statement.
bool Fail(const char* step) {
    Log::Error("test certificate: {} failed: {}", step, ERR_error_string(ERR_get_error(), nullptr));
    return false;
}

bool Build(X509* cert, EVP_PKEY* key, const std::string& name, const std::string& subjectAltName) {
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    if (X509_set_version(cert, 2) != 1) return Fail("version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are in seconds from now; starting an hour back tolerates a clock that runs slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    if (X509_set_pubkey(cert, key) != 1) return Fail("public key");
    // This points into the certificate itself, so adding the entry changes the subject in place.
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Copies the subject, so the common name must already be in it for the two to match.
    if (X509_set_issuer_name(cert, subject) != 1) return Fail("issuer");
    // CA:TRUE and keyCertSign let the certificate act as its own issuer in a chain check. "hash"
    // derives the identifier from the public key, which must be set by now.
    if (!AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !AddExtension(cert, NID_subject_alt_name, subjectAltName) ||
        !AddExtension(cert, NID_subject_key_identifier, "hash")) {
        return Fail("extensions");
    }
    // Comes last because the signature covers all the fields above; the call returns the
    // signature's size, or 0 on failure.
    if (X509_sign(cert, key, EVP_sha256()) == 0) return Fail("signing");
    return true;
}

}  // namespace

std::optional<SelfSignedCertificate> SelfSignedCertificate::Make(const std::filesystem::path& directory,
                                                                 const std::string& name,
                                                                 const std::string& subjectAltName) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, X509Deleter> cert(X509_new());
    if (!key || !cert) {
        Fail("key generation");
        return std::nullopt;
    }
    if (!Build(cert.get(), key.get(), name, subjectAltName)) return std::nullopt;

    SelfSignedCertificate made{(directory / (name + ".crt")).string(),
                               (directory / (name + ".key")).string()};
    std::unique_ptr<FILE, FileCloser> certOut(std::fopen(made.certFile.c_str(), "w"));
    std::unique_ptr<FILE, FileCloser> keyOut(std::fopen(made.keyFile.c_str(), "w"));
    // With no cipher or passphrase given, the key is written unencrypted, so it loads without a
    // prompt.
    if (!certOut || !keyOut || PEM_write_X509(certOut.get(), cert.get()) != 1 ||
        PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        Fail("writing the PEM files");
        return std::nullopt;
    }
    return made;
}

}  // namespace skid::testing
