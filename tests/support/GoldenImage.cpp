/*
 * Compares a rendered image with a stored one and, on a mismatch, can leave the rendered image in
 * a separate output folder. The comparison goes from cheap to dear: missing golden, differing
 * size, then the caller's own agreement check. Each failure yields a reason, which goes into the
 * note beside the kept image. Keeping an image never turns a failure into a pass.
 */
#include "support/GoldenImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

namespace {

// Puts the rendered image into the output folder for scripts/update-goldens, with a note
// holding the golden's path and why it was written. Never into the golden's own folder
// or the test data beside it.
::testing::AssertionResult keepRendered(const QImage& rendered, const QString& goldenPath, const QString& why) {
    // Without the variable nothing is kept, and that counts as success so the caller reports only
    // the mismatch itself.
    const QString output = qEnvironmentVariable("QV_GOLDEN_OUTPUT");
    if (output.isEmpty())
        return ::testing::AssertionSuccess();
    const QString outputPath = QFileInfo(output).absoluteFilePath();
    // Two steps up from the image: for /t/data/gold/x.png this is /t/data, so sibling folders of
    // the goldens are covered as well.
    const QString dataFolder = QFileInfo(QFileInfo(goldenPath).absolutePath()).absolutePath();
    // The added slash keeps the prefix test to whole folder names: /t/data/out is refused,
    // /t/data2 is not.
    if (outputPath == dataFolder || outputPath.startsWith(dataFolder + QLatin1Char('/')))
        return ::testing::AssertionFailure() << "QV_GOLDEN_OUTPUT " << output.toStdString()
                                             << " lies among the test data; goldens are never written by a test";
    if (!QDir().mkpath(outputPath))
        return ::testing::AssertionFailure() << "cannot make " << outputPath.toStdString();
    // One flat folder for every golden: the name carries the golden's folder.
    QString flat = QFileInfo(goldenPath).absoluteFilePath();
    // For example /t/data/gold/x.png becomes _t_data_gold_x.png, so goldens of the same name in
    // different folders do not overwrite each other.
    flat.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString imagePath = outputPath + QLatin1Char('/') + flat;
    QFile note(imagePath + QStringLiteral(".golden"));
    if (!rendered.save(imagePath, "PNG") || !note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "cannot write " << imagePath.toStdString();
    note.write(QFileInfo(goldenPath).absoluteFilePath().toUtf8() + '\n' + why.toUtf8() + '\n');
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult matchesGolden(const QImage& rendered, const QString& goldenFolder, const QString& name,
                                         const ImageAgreement& agree) {
    if (qEnvironmentVariableIsSet("QV_UPDATE_GOLDENS"))
        return ::testing::AssertionFailure()
               << "QV_UPDATE_GOLDENS is set: a test run never rewrites goldens; use scripts/update-goldens";
    const QString path = goldenFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A file that is absent or cannot be decoded gives a null image, and both are handled as a new
    // golden below.
    const QImage stored(path);
    QString why;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (stored.isNull()) {
        why = QStringLiteral("new");
        result = ::testing::AssertionFailure() << path.toStdString() << " is missing";
    } else if (stored.size() != rendered.size()) {
        why = QStringLiteral("size %1x%2 was %3x%4")
                  .arg(rendered.width())
                  .arg(rendered.height())
                  .arg(stored.width())
                  .arg(stored.height());
        result = ::testing::AssertionFailure() << name.toStdString() << ": " << why.toStdString();
    } else {
        // Reached only with equal sizes, so the agreement function may walk both images with the
        // same coordinates.
        result = agree(rendered, stored);
        if (!result)
            why = QString::fromStdString(result.message());
    }
    if (!result) {
        const ::testing::AssertionResult kept = keepRendered(rendered, path, why);
        // If keeping fails too, both messages are joined, so the mismatch is not hidden by the
        // write error.
        if (!kept)
            return ::testing::AssertionFailure() << result.message() << "; " << kept.message();
    }
    return result;
}

}  // namespace testing_support
