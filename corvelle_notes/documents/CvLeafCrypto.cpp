// Password key, authenticated encryption and random bytes of the cvleaf file.

#include "documents/CvLeafCipher.h"
#include "documents/CvLeafCodec.h"
#include "documents/DocumentErrors.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace notes {

namespace cvleafcipher {

void wipe(void* data, size_t size) {
    // Null or empty input does nothing, so a destructor may call this for a buffer that was never
    // allocated.
    if (data && size)
        OPENSSL_cleanse(data, size);
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach();  // never write into a buffer someone else shares
    wipe(bytes.data(), size_t(bytes.size()));
}

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* u(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

// OpenSSL takes int lengths; feed larger inputs in steps.
constexpr qsizetype kStep = 1 << 30;

Ctx start(bool encrypt, QByteArrayView key, QByteArrayView nonce, QByteArrayView aad) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw std::runtime_error("cipher context");
    const EVP_CIPHER* cipher = EVP_aes_256_gcm();
    int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr)
                     : EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr);
    // OpenSSL needs this order: the cipher, then the nonce length, then key and nonce, since the
    // length decides how many nonce bytes are read. A failed step leaves ok at zero, which skips
    // the rest.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr);
    ok = ok && (encrypt ? EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce))
                        : EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)));
    // A null output pointer marks the input as authenticated data, which GCM takes before any
    // text. Empty data skips the loop.
    for (qsizetype at = 0; ok && at < aad.size(); at += kStep) {
        int outLen = 0;
        const int n = int(std::min(kStep, aad.size() - at));
        ok = encrypt ? EVP_EncryptUpdate(ctx.get(), nullptr, &outLen, u(aad) + at, n)
                     : EVP_DecryptUpdate(ctx.get(), nullptr, &outLen, u(aad) + at, n);
    }
    if (!ok)
        throw std::runtime_error("cipher setup");
    return ctx;
}

}  // namespace

QByteArray seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                QByteArrayView plaintext) {
    Ctx ctx = start(true, key, nonce, aad);
    QByteArray out(plaintext.size() + CvLeafCodec::kTagBytes, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    qsizetype written = 0;
    // Steps of 1 GiB: a text of 2.5 GiB takes three calls of 1, 1 and 0.5 GiB.
    for (qsizetype at = 0; at < plaintext.size(); at += kStep) {
        int outLen = 0;
        const int n = int(std::min(kStep, plaintext.size() - at));
        if (!EVP_EncryptUpdate(ctx.get(), dst + written, &outLen, u(plaintext) + at, n))
            throw std::runtime_error("encrypt");
        written += outLen;
    }
    int outLen = 0;
    if (!EVP_EncryptFinal_ex(ctx.get(), dst + written, &outLen))
        throw std::runtime_error("encrypt");
    written += outLen;
    // GCM neither pads nor grows the text, so written has to equal the plaintext size; the tag
    // then fills the 16 bytes left after it. A body of 1000 bytes gives 1016.
    if (written != plaintext.size() ||
        !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(CvLeafCodec::kTagBytes),
                             dst + written))
        throw std::runtime_error("encrypt");
    return out;
}

bool open(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad, QByteArrayView sealed,
          char* out) {
    const qsizetype length = sealed.size() - CvLeafCodec::kTagBytes;
    // Input shorter than a tag gives false like a failed authentication, while a failing setup in
    // start throws.
    if (length < 0)
        return false;
    Ctx ctx = start(false, key, nonce, aad);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    qsizetype written = 0;
    for (qsizetype at = 0; at < length; at += kStep) {
        int outLen = 0;
        const int n = int(std::min(kStep, length - at));
        // These bytes reach out before the tag is tested, so nothing in out may be used until the
        // final call below has returned 1.
        if (!EVP_DecryptUpdate(ctx.get(), dst + written, &outLen, u(sealed) + at, n))
            return false;
        written += outLen;
    }
    QByteArray tag = sealed.sliced(length).toByteArray();
    if (!EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()))
        return false;
    int outLen = 0;
    return EVP_DecryptFinal_ex(ctx.get(), dst + written, &outLen) == 1;
}

}  // namespace cvleafcipher

QByteArray CvLeafCodec::key(const QString& password, QByteArrayView salt) {
    QByteArray secret = password.toUtf8();
    struct Wipe {
        QByteArray& bytes;
        ~Wipe() { cvleafcipher::wipe(bytes); }
    } wipeSecret{secret};
    // The limit counts UTF-8 bytes, not characters: 400 kana of three bytes each make 1200 and are
    // refused, 341 make 1023 and pass. The guard is already in place, so a refused password is
    // wiped too.
    if (secret.isEmpty() || secret.size() > kMaxPasswordBytes)
        failFormat("パスワードはUTF-8で1〜1024バイトにしてください。");
    if (salt.size() != kSaltBytes)
        throw std::invalid_argument("salt must be 16 bytes");

    QByteArray derived(kKeyBytes, Qt::Uninitialized);
    // Two passes over 19456 KiB with one lane, the same values that encode writes in the header.
    // Other values here give other keys, and files sealed before would no longer open.
    const int rc = argon2id_hash_raw(2, 19456, 1, secret.constData(), size_t(secret.size()),
                                     salt.data(), size_t(salt.size()), derived.data(),
                                     size_t(derived.size()));
    if (rc != ARGON2_OK) {
        cvleafcipher::wipe(derived);
        throw std::runtime_error(argon2_error_message(rc));
    }
    return derived;
}

QByteArray CvLeafCodec::randomBytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    // RAND_bytes takes an int count, hence the range test. A failure throws, so a buffer that was
    // not filled is never returned; a count of zero gives an empty array and a negative one
    // throws.
    if (count > 0 && count <= std::numeric_limits<int>::max() &&
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) == 1)
        return out;
    if (count == 0)
        return out;
    throw std::runtime_error("secure random source failed");
}

}  // namespace notes
