// Inputs the fuzz targets (tests/documents/fuzz) reached, replayed through the same
// readers: each must end in bytes or one of the readers' errors.

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafTransport.h"
#include "documents/DocumentErrors.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Goes through the folder's regular files in name order, so a replay meets the inputs in the same
// sequence each run. A missing folder or a file that does not open adds nothing, which is why the
// callers assert that the list is not empty.
QList<QByteArray> inputs(const char* folder) {
    QList<QByteArray> out;
    const QDir dir(QStringLiteral(QV_TEST_DATA_DIR "/fuzz/") + QLatin1StringView(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.append(f.readAll());
    }
    return out;
}

}  // namespace

TEST(FuzzRegression, ContainerReader) {
    const QList<QByteArray> files = inputs("reader");
    ASSERT_FALSE(files.isEmpty());
    for (const QByteArray& file : files) {
        try {
            // The decoded value is dropped, since only the way the call ends matters. Any
            // exception other than the two caught below escapes and fails the test.
            notes::CvLeafCodec::decode(file, std::nullopt);
        } catch (const notes::FormatError&) {
        } catch (const notes::DocumentTypeError&) {
        }
    }
}

TEST(FuzzRegression, Unwrap) {
    const QList<QByteArray> files = inputs("unwrap");
    ASSERT_FALSE(files.isEmpty());
    for (const QByteArray& file : files) {
        try {
            const QByteArray inner = notes::CvLeafTransport::unwrap(file);
            // A result longer than its input is accepted only up to kMaxInnerBytes.
            EXPECT_LE(inner.size(), std::max(file.size(), notes::CvLeafTransport::kMaxInnerBytes));
        } catch (const notes::FormatError&) {
        }
    }
}
