#pragma once

// Seals a JSON text the way the backend does (gzip, Base64, AES-CBC with PKCS#7, Base64), with
// zlib and OpenSSL directly, for tests that need payloads made at run time.
#include <openssl/evp.h>
#include <zlib.h>

#include <QByteArray>
#include <memory>

namespace app::test {

// zlib's gzip header: no name, the time (bytes 4 to 7) zero.
inline QByteArray gzipBytes(const QByteArray& bytes, int level = 6) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// AES-CBC (key of 16, 24 or 32 bytes) with PKCS#7 of the plain bytes, as Base64.
inline QByteArray sealText(const QByteArray& plain, const QByteArray& key, const QByteArray& iv) {
  const EVP_CIPHER* cipher = key.size() == 32   ? EVP_aes_256_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                                                : EVP_aes_128_cbc();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), cipher, nullptr,
                     reinterpret_cast<const unsigned char*>(key.constData()),
                     reinterpret_cast<const unsigned char*>(iv.constData()));
  QByteArray out(plain.size() + 32, '\0');
  int written = 0;
  int last = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                    reinterpret_cast<const unsigned char*>(plain.constData()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last);
  out.resize(written + last);
  return out.toBase64();
}

// The payload of gzip bytes as they are.
inline QByteArray sealGzip(const QByteArray& zipped, const QByteArray& key, const QByteArray& iv) {
  return sealText(zipped.toBase64(), key, iv);
}

// The payload of a JSON text; `beforeBase64` goes in front of the inner Base64 text.
inline QByteArray sealPayload(const QByteArray& json, const QByteArray& key, const QByteArray& iv,
                              const QByteArray& beforeBase64 = {}) {
  return sealText(beforeBase64 + gzipBytes(json).toBase64(), key, iv);
}

}  // namespace app::test
