#pragma once

// The photos attached to the next chat question: each file's bytes as read with the type
// sniffed from them, at most ten, 4 MiB each and 12 MiB together; and the file dialog that
// picks them.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>

namespace notes {

struct CoachPhoto {
    QByteArray bytes;
    QString mimeType;

    // "image/jpeg", "image/png" or "image/webp" by the file's first bytes; throws the
    // FormatError kNotAPhoto for anything else.
    static QString mime(const QByteArray& bytes);
    // {"image_base64", "image_mime_type"} as the chat request carries it.
    boost::json::object toRequest() const;
};

class CoachPhotoDraft {
public:
    static constexpr int kMostPhotos = 10;
    static constexpr qsizetype kMostBytes = 4'194'304;
    static constexpr qsizetype kMostTotal = 12'582'912;
    inline static const QString kTooMany = QStringLiteral("写真は1回に10枚まで送信できます。");
    inline static const QString kTooManyPicked = QStringLiteral("写真は1回に10枚まで送信できます。追加分は選択されていません。");
    inline static const QString kTooLarge = QStringLiteral("写真は1枚4MB以下にしてください。");
    inline static const QString kTotalTooLarge =
        QStringLiteral("写真は合計12MB以下にしてください。枚数かサイズを減らしてください。");
    inline static const QString kNotAPhoto = QStringLiteral("JPEG・PNG・WebPの写真を選んでください。");
    inline static const QString kUnreadable =
        QStringLiteral("写真を読み込めませんでした。写真・カメラへのアクセス許可も確認してください。");

    // Adds one file's bytes, or throws a FormatError with the sentence to show.
    void add(const QByteArray& bytes);
    void remove(int index);
    void clear() { photos_.clear(); }
    const QList<CoachPhoto>& photos() const { return photos_; }
    bool isEmpty() const { return photos_.isEmpty(); }
    int placesLeft() const { return kMostPhotos - int(photos_.size()); }
    qsizetype totalBytes() const;

private:
    QList<CoachPhoto> photos_;
};

// The platform's file dialog for photos (several when `several`): the chosen paths, none
// when cancelled; fails when the dialog fails.
QFuture<QStringList> pickCoachPhotoFiles(bool several);

}  // namespace notes
