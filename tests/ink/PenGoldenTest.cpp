#include "PenPaintTestSupport.h"
#include "PenSheet.h"
#include "support/GoldenImage.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

using namespace ink_testing;

namespace {

// The looks of every pen kind on the fixed stroke set. scripts/update-goldens writes the
// images anew (then look at them before committing).
const PenSheet kSheets[] = {
    {"pen", "pen"},
    {"ballpoint", "ballpoint"},
    {"fountain_round", "fountain"},
    {"fountain_ink", "fountain", 0xff1b2f6b, "solid", SheetNibs::InkLoad},
    {"brush", "brush", 0xff202020},
    {"pencil", "pencil", 0xff3a3a3a},
    {"pencil_light", "pencil", 0xa0c03030},
    {"pencil_tilt", "pencil", 0xff3a3a3a, "solid", SheetNibs::Tilt},
    {"crayon", "crayon", 0xffd0463c},
    {"permanent", "permanent", 0xff2b5fb0},
    {"permanent_wet", "permanent", 0xff2b5fb0, "solid", SheetNibs::None, true},
    {"marker", "marker", 0xffffd21f},
    {"marker_translucent", "marker", 0x80ff4f8b},
    {"fineliner", "fineliner"},
    {"felt", "felt", 0xff2e7d4f},
    {"calligraphy", "calligraphy"},
    {"other", "quill"},
    {"pattern_fine", "pen", 0xff1e2a4a, "fine"},
    {"pattern_coarse", "ballpoint", 0xff1e2a4a, "coarse"},
    {"pattern_wave", "pen", 0xff1e2a4a, "wave:24"},
    {"pattern_wave_pencil", "pencil", 0xff3a3a3a, "wave:12"},
    {"pattern_fine_marker", "marker", 0xffffd21f, "fine"},
};

std::string sheetName(const ::testing::TestParamInfo<PenSheet>& info) { return info.param.name.toStdString(); }

class PenGolden : public ::testing::TestWithParam<PenSheet> {};

}  // namespace

TEST_P(PenGolden, MatchesTheStoredLookAtOneAndTwoTimes) {
    const PenSheet& sheet = GetParam();
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderPenSheet(sheet, ratio);
        // Small antialiasing differences are tolerated; a changed look is not.
        const auto agree = [](const QImage& rendered, const QImage& stored) -> ::testing::AssertionResult {
            const PixelDifference d = pixelDifference(rendered.convertToFormat(QImage::Format_ARGB32),
                                                      stored.convertToFormat(QImage::Format_ARGB32), 24);
            if (d.count <= rendered.width() * rendered.height() / 1000)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << d.count << " pixels differ, largest difference " << d.largest;
        };
        EXPECT_TRUE(testing_support::matchesGolden(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                                   QStringLiteral("%1@%2x").arg(sheet.name).arg(ratio), agree));
    }
}

// The looks are deterministic: the same sheet painted twice is the same to the bit.
TEST_P(PenGolden, PaintsTheSameTwice) {
    const PenSheet& sheet = GetParam();
    const QImage first = renderPenSheet(sheet, 2);
    const QImage second = renderPenSheet(sheet, 2);
    EXPECT_EQ(first, second);
}

// Strokes are cached as recorded pictures and replayed, also enlarged on a 2x screen:
// the replay has the tones of the stroke painted directly (the pencil's grain is
// resampled on the way, so its single grains may move).
TEST_P(PenGolden, LooksTheSameReplayedFromAPicture) {
    const PenSheet& sheet = GetParam();
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const bool grain = sheet.penStyle == u"pencil" || sheet.penStyle == u"crayon";
        const int block = (grain ? 10 : 3) * ratio;
        const QImage direct = blockAverage(renderPenSheet(sheet, ratio), block);
        const QImage replayed = blockAverage(renderPenSheet(sheet, ratio, true), block);
        const PixelDifference d = pixelDifference(direct, replayed, 24);
        EXPECT_LE(d.count, direct.width() * direct.height() / 100) << "largest difference " << d.largest;
    }
}

INSTANTIATE_TEST_SUITE_P(Pens, PenGolden, ::testing::ValuesIn(kSheets), sheetName);
