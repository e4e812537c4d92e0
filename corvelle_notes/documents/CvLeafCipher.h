#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace notes::cvleafcipher {

// AES-256-GCM with a 12-byte nonce and a 16-byte tag. seal gives ciphertext followed
// by the tag.
QByteArray seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                QByteArrayView plaintext);

// Opens ciphertext || tag into out, which holds sealed.size() - 16 bytes. Gives false
// when the authentication fails; out then holds nothing usable (the caller wipes it).
bool open(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad, QByteArrayView sealed,
          char* out);

// Overwrites the bytes with zeros in a way the compiler does not drop.
void wipe(void* data, size_t size);
void wipe(QByteArray& bytes);

}  // namespace notes::cvleafcipher
