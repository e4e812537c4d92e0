// The licence registry and the licences of the three bundled fonts.

#include "shell/LicenceRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace notes {
namespace {

// The registry is static, so a reset on both sides keeps collectors of other tests out of the
// counts here and leaves none behind.
class LicenceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { LicenceRegistry::reset(); }
    void TearDown() override { LicenceRegistry::reset(); }
};

TEST_F(LicenceRegistryTest, TheBundledFontsAreListedInOrderWithTheirOwnLicenceTexts) {
    registerFontLicences(QStringLiteral(QV_SOURCE_DIR "/assets"));
    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    // ASSERT stops the test on a wrong size, before the loop indexes five entries.
    ASSERT_EQ(entries.size(), 5);
    const QStringList expected{QStringLiteral("KleeOne"), QStringLiteral("Yomogi"), QStringLiteral("YuseiMagic"),
                               QStringLiteral("ZenKurenaido"), QStringLiteral("HinaMincho")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].packages, QStringList{expected[i]});
        EXPECT_TRUE(entries[i].text.contains(QStringLiteral("SIL OPEN FONT LICENSE"), Qt::CaseInsensitive)) << i;
        // The package name is also the stem of the file name: KleeOne is read from
        // KleeOne-OFL.txt. Comparing the whole text catches a licence listed under the wrong font.
        QFile file(QStringLiteral(QV_SOURCE_DIR "/assets/fonts/") + expected[i] + QStringLiteral("-OFL.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(entries[i].text, QString::fromUtf8(file.readAll())) << i;
    }
}

TEST_F(LicenceRegistryTest, TextsAreReadWhenAskedForNotWhenRegistered) {
    QTemporaryDir assets;
    ASSERT_TRUE(QDir(assets.path()).mkpath(QStringLiteral("fonts")));
    // No licence file exists yet at this point. One collector stands for all five fonts, and it
    // reads the files only when entries() is called, so the text written below is still found.
    registerFontLicences(assets.path());
    EXPECT_EQ(LicenceRegistry::collectorCount(), 1);
    QFile klee(assets.filePath(QStringLiteral("fonts/KleeOne-OFL.txt")));
    ASSERT_TRUE(klee.open(QIODevice::WriteOnly));
    klee.write("Klee licence");
    klee.close();

    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    // Four of the five files are missing, yet their entries stay, so the positions do not shift.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].text, QStringLiteral("Klee licence"));
    EXPECT_TRUE(entries[1].text.isEmpty()) << "a missing file gives an empty text";
}

}  // namespace
}  // namespace notes
