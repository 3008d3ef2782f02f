#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace skid::testing {

// A throw-away key and self-signed certificate (also usable as its own CA file), made at test
// time and written as PEM files, for tests of TLS peer and host checks.
struct SelfSignedCertificate {
    std::string certFile;
    std::string keyFile;

    // `subjectAltName` in OpenSSL's form: "IP:127.0.0.1", "DNS:example.test". Valid from an hour
    // ago for a day. Empty when OpenSSL fails (the reason goes to the log).
    static std::optional<SelfSignedCertificate> Make(const std::filesystem::path& directory,
                                                     const std::string& name,
                                                     const std::string& subjectAltName);
};

}  // namespace skid::testing
