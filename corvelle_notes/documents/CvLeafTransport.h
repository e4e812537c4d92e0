#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

namespace notes {

// The one-file ZIP wrapper in which a cvleaf file may travel. wrap writes a stored
// one-entry archive; unwrap takes the cvleaf file out of a one-entry archive made by
// any common tool (archive comment, deflate, data descriptor) and hands back anything
// else unchanged. Static operations only. Refusals are FormatErrors.
class CvLeafTransport {
public:
    CvLeafTransport() = delete;

    static constexpr qsizetype kMinBytes = 22;
    static constexpr qsizetype kMaxInnerBytes = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxReceivedBytes = kMaxInnerBytes + 4096;
    static constexpr qsizetype kMaxNameBytes = 255;
    static constexpr qsizetype kEndRecordSearch = 65535;

    // The wrapper of a cvleaf file under the given entry name (a buffer of its own).
    static QByteArray wrap(const QString& name, QByteArrayView cvleaf);

    // The inner cvleaf file, or the received bytes themselves when they are not a
    // one-entry ZIP.
    static QByteArray unwrap(const QByteArray& received);

    // Whether a name may be the name of a cvleaf file: longer than 7 characters, ending
    // in ".cvleaf" in any case, without "/", "\", ":" or control characters.
    static bool noteName(const QString& name);
};

// The background-worker entry of unwrap (message: the received bytes).
QFuture<QByteArray> unwrapCvLeafTransport(QByteArray received);

}  // namespace notes
