#pragma once

#include <string>

namespace host_test {

// Inline key data in the form the engine writes it back: PEM bodies in lines of 64 base64
// characters, a static key in 16 lines of 32 hexadecimal digits.
inline const std::string kPemCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgYm9keSBmb3IgdGVzdHMwCgYIKoZI\n"
    "zj0EAwI=\n"
    "-----END CERTIFICATE-----\n";
inline const std::string kPemPrivateKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n"
    "-----END PRIVATE KEY-----\n";
inline const std::string kStaticKey =
    "-----BEGIN OpenVPN Static key V1-----\n"
    "000102030405060708090a0b0c0d0e0f\n"
    "101112131415161718191a1b1c1d1e1f\n"
    "202122232425262728292a2b2c2d2e2f\n"
    "303132333435363738393a3b3c3d3e3f\n"
    "404142434445464748494a4b4c4d4e4f\n"
    "505152535455565758595a5b5c5d5e5f\n"
    "606162636465666768696a6b6c6d6e6f\n"
    "707172737475767778797a7b7c7d7e7f\n"
    "808182838485868788898a8b8c8d8e8f\n"
    "909192939495969798999a9b9c9d9e9f\n"
    "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\n"
    "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf\n"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf\n"
    "d0d1d2d3d4d5d6d7d8d9dadbdcdddedf\n"
    "e0e1e2e3e4e5e6e7e8e9eaebecedeeef\n"
    "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff\n"
    "-----END OpenVPN Static key V1-----\n";
inline const std::string kTlsCryptV2Key =
    "-----BEGIN OpenVPN tls-crypt-v2 client key-----\n"
    "dGxzLWNyeXB0LXYyIGNsaWVudCBrZXkgZm9yIHRlc3Rz\n"
    "-----END OpenVPN tls-crypt-v2 client key-----\n";

inline std::string Block(const std::string& tag, const std::string& data) {
  return "<" + tag + ">\n" + data + "</" + tag + ">\n";
}

}  // namespace host_test
