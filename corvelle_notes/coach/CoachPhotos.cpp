#include "coach/CoachPhotos.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/FormatError.h"

#include <QCborArray>
#include <QCborMap>
#include <boost/json.hpp>

#include <stdexcept>

namespace notes {

QString CoachPhoto::mime(const QByteArray& bytes) {
    if (bytes.size() >= 3 && bytes.startsWith(QByteArray::fromHex("ffd8ff")))
        return QStringLiteral("image/jpeg");
    if (bytes.size() >= 8 && bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a")))
        return QStringLiteral("image/png");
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
    if (totalBytes() + bytes.size() > kMostTotal)
        throw FormatError(kTotalTooLarge);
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
    QCborMap group;
    group.insert(QStringLiteral("label"), QStringLiteral("画像"));
    QCborArray extensions;
    for (const char* extension : {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"})
        extensions.append(QString::fromLatin1(extension));
    group.insert(QStringLiteral("extensions"), extensions);
    QCborMap arguments;
    arguments.insert(QStringLiteral("acceptedTypes"), QCborArray{group});
    auto promise = engine::startedPromise<QStringList>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kFileSelector))
                         .invoke(several ? QStringLiteral("openFiles") : QStringLiteral("openFile"), arguments),
                     [promise](QFuture<engine::MethodResult> answered) {
                         const engine::MethodResult result =
                             answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
                         if (!result.isSuccess()) {
                             promise->setException(std::make_exception_ptr(std::runtime_error(
                                 ("file dialog: " + result.errorCode() + " " + result.errorMessage()).toStdString())));
                             promise->finish();
                             return;
                         }
                         QStringList paths;
                         if (result.value().isString())
                             paths.append(result.value().toString());
                         for (const QCborValue& path : result.value().toArray())
                             if (path.isString())
                                 paths.append(path.toString());
                         engine::finishWith(promise, paths);
                     });
    return promise->future();
}

}  // namespace notes
