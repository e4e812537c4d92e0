#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace notes {

// The bytes of a card image stored as base64 text, read strictly: text with anything but
// the base64 alphabet and its padding gives none.
std::optional<QByteArray> commentImageBytes(const QString& base64);

// The decoded thumbnails of the card images, keyed by their base64 text. A miss starts a
// bounded decode (at most 240 pixels wide, whatever size the picture's header claims) and
// reports `changed` when it is done; text that is not base64 or bytes that do not decode
// stay broken (the card shows the broken-image icon).
class CommentImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 240;
    static constexpr int kMaxSide = 2400;

    enum class State { pending, ready, broken };
    struct Entry {
        State state = State::pending;
        QImage image;
    };

    explicit CommentImageCache(QObject* parent = nullptr);

    // The entry of one image; starts its decode on a miss.
    Entry image(const QString& base64);
    // Drops the entries whose text is not among the images.
    void keepOnly(const QStringList& images);
    qsizetype size() const { return entries_.size(); }

Q_SIGNALS:
    void changed();

private:
    void finish(const QString& base64, std::optional<QImage> image);

    QHash<QString, Entry> entries_;
};

}  // namespace notes
