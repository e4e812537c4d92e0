#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace notes {

// The three entries of a cvleaf file as views into the file's bytes (no copies). The
// views are valid only while the bytes they were read from live and stay unchanged.
struct CvLeafEntries {
    QByteArrayView header;     // "header.json"
    QByteArrayView thumbnail;  // "thumbnail.png"
    QByteArrayView payload;    // "payload.bin"

    // The entry of that name; an empty view for any other name.
    QByteArrayView operator[](QStringView name) const;
};

// The cvleaf document file: a strict ZIP of three stored entries (a JSON header, a PNG
// thumbnail and the notebook body, plain or sealed with a password through Argon2id
// and AES-256-GCM). Static operations only; nothing is kept between calls.
//
// encode, decode and key do the heavy work and block; they are meant for background
// workers (encodeCvLeafJob, decodeCvLeafJob). entries and header only read and may run
// anywhere. Every refusal is a FormatError with the sentence to show, or a
// DocumentTypeError where a value has the wrong kind.
class CvLeafCodec {
public:
    CvLeafCodec() = delete;

    // Limits of the file and its parts, in bytes.
    static constexpr qsizetype kMinFileBytes = 22;
    static constexpr qsizetype kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxEntryBytes = 60 * 1024 * 1024;
    static constexpr qsizetype kMaxHeaderBytes = 4096;
    static constexpr qsizetype kMaxThumbnailBytes = 1024 * 1024;
    static constexpr qsizetype kMaxBodyToWrite = kMaxEntryBytes - 16;
    static constexpr qsizetype kMaxBodyRead = kMaxEntryBytes;
    static constexpr qsizetype kMaxPasswordBytes = 1024;
    static constexpr int kMaxJsonDepth = 24;
    // Page visits, bookmarks and transcript segments of all the recordings together: a
    // transcript of a segment every two seconds for four days. Each becomes a record of
    // the notebook, which costs many times its few bytes of text, so a file of more is
    // refused before the notebook is made.
    static constexpr std::size_t kMaxRecordingTimes = 200'000;
    static constexpr qsizetype kSaltBytes = 16;
    static constexpr qsizetype kNonceBytes = 12;
    static constexpr qsizetype kTagBytes = 16;
    static constexpr qsizetype kKeyBytes = 32;

    // Writes the file of a notebook's JSON map with its PNG thumbnail. A password (even
    // an empty one, which the key derivation then refuses) seals the body; the thumbnail
    // kind is written as the header's "thumbnail".
    static QByteArray encode(const boost::json::object& note, QByteArrayView thumbnail,
                             const std::optional<QString>& password, const QString& thumbnailKind);

    // Reads the notebook's JSON map from a file, opening it with the password when the
    // header says the file is protected (a password is ignored otherwise).
    static boost::json::object decode(QByteArrayView file, const std::optional<QString>& password);

    // Reads the ZIP structure and gives the three entries.
    static CvLeafEntries entries(QByteArrayView file);

    // The header's JSON map after its rules.
    static boost::json::object header(const CvLeafEntries& entries);

    // The JSON value of UTF-8 bytes, refused before parsing when brackets nest deeper
    // than 24 or do not balance. Its values are allocated from the given memory resource
    // (none: the default one).
    static boost::json::value boundedJson(QByteArrayView utf8, const boost::json::storage_ptr& storage = {});

    // The 32-byte AES key of a password and a 16-byte salt (Argon2id).
    static QByteArray key(const QString& password, QByteArrayView salt);

    // The authenticated data that binds the header and the thumbnail to the sealed body.
    static QByteArray aad(QByteArrayView headerBytes, QByteArrayView thumbnailBytes);

    // Bytes from the cryptographically secure random source.
    static QByteArray randomBytes(qsizetype count);

    // The content rules of a notebook's JSON map: counts, text lengths, sizes,
    // coordinates, link forms and embedded PDF, pictures and audio at their headers.
    static void validate(const boost::json::object& note);

    // The picture rule: any recognised picture format within the size limits, or in the
    // thumbnail form a small PNG.
    static void checkImage(QByteArrayView bytes, bool thumbnail = false);
};

}  // namespace notes
