/*
 * Holds the photos attached to a question and decides which ones may join them. A photo passes the
 * limits on count, size and total, then has its type read from its leading bytes; a refusal is
 * thrown as FormatError with the message to show. Accepted photos are turned into JSON fields with
 * their bytes in base64.
 */
#include "coach/CoachPhotos.h"

#include "model/FormatError.h"
#include "shell/PlatformFiles.h"

#include <boost/json.hpp>

namespace notes {

QString CoachPhoto::mime(const QByteArray& bytes) {
    if (bytes.size() >= 3 && bytes.startsWith(QByteArray::fromHex("ffd8ff")))
        return QStringLiteral("image/jpeg");
    if (bytes.size() >= 8 && bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a")))
        return QStringLiteral("image/png");
    // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are skipped.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    throw FormatError(CoachPhotoDraft::kNotAPhoto);
}

boost::json::object CoachPhoto::toRequest() const {
    return boost::json::object{{"image_base64", bytes.toBase64().toStdString()},
                               {"image_mime_type", mimeType.toStdString()}};
}

void CoachPhotoDraft::add(const QByteArray& bytes) {
    if (photos_.size() >= kMostPhotos)
        throw FormatError(kTooMany);
    if (bytes.size() > kMostBytes)
        throw FormatError(kTooLarge);
    // A total of exactly kMostTotal is still accepted.
    if (totalBytes() + bytes.size() > kMostTotal)
        throw FormatError(kTotalTooLarge);
    // mime() throws before append() runs, so a refused photo leaves the draft as it was.
    photos_.append(CoachPhoto{bytes, CoachPhoto::mime(bytes)});
}

void CoachPhotoDraft::remove(int index) {
    if (index >= 0 && index < photos_.size())
        photos_.removeAt(index);
}

qsizetype CoachPhotoDraft::totalBytes() const {
    qsizetype total = 0;
    for (const CoachPhoto& photo : photos_)
        total += photo.bytes.size();
    return total;
}

QFuture<QStringList> pickCoachPhotoFiles(bool several) {
    return openFilesWithDialog(QStringLiteral("画像"),
                               {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                QStringLiteral("apng")},
                               several);
}

}  // namespace notes
