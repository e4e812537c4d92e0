// The handwriting channel over zinnia and the system's Japanese model: the grouping of
// strokes into lines and characters alone, the recogniser with the real model, and the
// channel's answers and refusals.

#include "runner/plugins/HandwritingPlugin.h"

#include "engine/Engine.h"
#include "engine/Messenger.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace quillvane;
using handwriting::Stroke;

namespace {

// A polyline through `corners`, eight points per segment, moved by `offset`.
Stroke polyline(std::initializer_list<QPointF> corners, QPointF offset = {}) {
    // The braced list is copied into a QList because the code below needs indexing and last(),
    // which an initializer_list lacks. At least one corner must be given, since last() must not be
    // called on an empty list.
    const QList<QPointF> c(corners);
    Stroke stroke;
    // Each segment gives its start and the seven points after it but not its end, so a corner
    // shared by two segments appears once. Two corners give 9 points in all and three give 17,
    // counting the final corner appended after the loop.
    for (qsizetype k = 0; k + 1 < c.size(); ++k)
        for (int i = 0; i < 8; ++i)
            stroke.append(offset + c[k] + (c[k + 1] - c[k]) * (i / 8.0));
    stroke.append(offset + c.last());
    return stroke;
}

// The list is taken by value, so the character constants shared by the tests keep their
// coordinates and only the returned copy is shifted.
QList<Stroke> moved(QList<Stroke> strokes, QPointF offset) {
    for (Stroke& stroke : strokes)
        for (QPointF& p : stroke)
            p += offset;
    return strokes;
}

// Characters in stroke order, each in a box of about 300 units.
const QList<Stroke> kJu = {polyline({{50, 150}, {250, 150}}), polyline({{150, 40}, {150, 260}})};
const QList<Stroke> kKuchi = {polyline({{70, 60}, {70, 240}}), polyline({{70, 60}, {230, 60}, {230, 240}}),
                              polyline({{70, 240}, {230, 240}})};
const QList<Stroke> kKawa = {polyline({{70, 50}, {60, 250}}), polyline({{150, 70}, {150, 220}}),
                             polyline({{240, 40}, {240, 260}})};
const QList<Stroke> kKa = {polyline({{40, 140}, {170, 130}, {165, 190}, {150, 250}, {110, 230}}),
                           polyline({{140, 30}, {100, 150}, {60, 260}}), polyline({{250, 40}, {262, 55}, {268, 70}})};
// The marks lie at x 278 to 298, right of kKa, which ends at x 268. They share no x range with it,
// so reading the two together as one character needs more than horizontal overlap.
const QList<Stroke> kVoicedMark = {polyline({{278, 15}, {290, 45}}), polyline({{286, 12}, {298, 42}})};

// The angle reaches 199 * 0.2 = 39.8 radians, a little over six full turns, while the radius grows
// from 5 to 124.4.
Stroke spiral() {
    Stroke stroke;
    for (int i = 0; i < 200; ++i) {
        const double angle = i * 0.2, radius = 5 + i * 0.6;
        stroke.append(QPointF(150 + radius * std::cos(angle), 150 + radius * std::sin(angle)));
    }
    return stroke;
}

// Builds the map that readStrokes and the channel take: an array of strokes, each an array of [x,
// y] pairs. The image entry rides along in every map built here, so the accepted ones also show
// that a further key does no harm.
QCborValue strokesArgument(const QList<Stroke>& strokes) {
    QCborArray list;
    for (const Stroke& stroke : strokes) {
        QCborArray points;
        for (const QPointF& p : stroke)
            points.append(QCborArray{p.x(), p.y()});
        list.append(points);
    }
    return QCborMap{{QStringLiteral("image"), QByteArray("png")}, {QStringLiteral("strokes"), list}};
}

// Looks only for the file. Tests that need the model skip without it, while a file that is present
// but cannot be opened still fails at open().
bool modelInstalled() { return QFileInfo::exists(QString::fromLatin1(handwriting::kModelPath)); }

}  // namespace

TEST(HandwritingGrouping, StrokesFormLinesByVerticalOverlapAndGroupsByHorizontalOverlap) {
    // 十 and 口 on one row, 川 on the next; a stroke without points is left out.
    QList<Stroke> strokes = kJu + moved(kKuchi, {350, 0}) + QList<Stroke>{Stroke{}} + moved(kKawa, {0, 400});
    // Groups refer to strokes by their index in this list: 0 and 1 are 十, 2 to 4 are 口, 5 is the
    // empty stroke and 6 to 8 are 川. The empty stroke is left out but keeps its number, so 川
    // starts at 6.
    const QList<handwriting::Line> lines = handwriting::groupStrokes(strokes);
    // The sizes are asserted, not merely expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(lines[0].groups.size(), 2);
    EXPECT_EQ(lines[0].groups[0].strokes, QList<int>({0, 1}));
    EXPECT_EQ(lines[0].groups[1].strokes, QList<int>({2, 3, 4}));
    // The three strokes of 川 do not overlap in x: three groups, joined later by score.
    ASSERT_EQ(lines[1].groups.size(), 3);
    EXPECT_EQ(lines[1].groups[0].strokes, QList<int>({6}));
    EXPECT_EQ(lines[1].groups[2].strokes, QList<int>({8}));
    // The box is the extent of the moved points: x stays 60 to 240, and y 40 to 260 becomes 440 to
    // 660 through the offset of 400.
    EXPECT_EQ(lines[1].box, QRectF(QPointF(60, 440), QPointF(240, 660)));
    EXPECT_TRUE(handwriting::groupStrokes({Stroke{}, Stroke{}}).isEmpty());
    // A single point is a stroke too.
    EXPECT_EQ(handwriting::groupStrokes({Stroke{QPointF(3, 4)}}).size(), 1);
}

TEST(HandwritingGrouping, ASpiralTurnsFarMoreThanAnyCharacter) {
    // The limit is held from both sides: the spiral must exceed it, while strokes with real
    // corners, such as the bent second stroke of 口 and the hooked first stroke of kKa, must stay
    // below it.
    EXPECT_GT(handwriting::strokeTurning(spiral()), handwriting::kMaximumTurning);
    for (const Stroke& stroke : kKuchi + kKa)
        EXPECT_LT(handwriting::strokeTurning(stroke), handwriting::kMaximumTurning);
}

TEST(HandwritingGrouping, MalformedOrOversizedMapsAreRefused) {
    QList<Stroke> strokes;
    QString reason;
    // Each of these three maps is well formed down to its single point and wrong only there: a
    // coordinate that is not a number, a third coordinate, and text in place of a number.
    const QCborValue nan = QCborMap{{QStringLiteral("strokes"), QCborArray{QCborArray{QCborArray{1.0, std::nan("")}}}}};
    const QCborValue three = QCborMap{{QStringLiteral("strokes"), QCborArray{QCborArray{QCborArray{1, 2, 3}}}}};
    const QCborValue text = QCborMap{{QStringLiteral("strokes"), QCborArray{QCborArray{QCborArray{QStringLiteral("1"), 2}}}}};
    for (const QCborValue& bad : {QCborValue(), QCborValue(QStringLiteral("x")), QCborValue(QCborMap{}),
                                  QCborValue(QCborMap{{QStringLiteral("strokes"), 4}}), nan, three, text}) {
        EXPECT_FALSE(handwriting::readStrokes(bad, &strokes, &reason)) << bad.toDiagnosticNotation().toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    // The limits: 3000 strokes with 100000 points pass, one more of either is refused.
    QList<Stroke> most(handwriting::kMaxStrokes, Stroke{QPointF(0, 0)});
    // The other 2999 strokes have one point each, so the last gets 100000 - 3000 + 1 = 97001
    // points and the total is exactly 100000.
    most.last() = Stroke(handwriting::kMaxPoints - handwriting::kMaxStrokes + 1, QPointF(1, 1));
    EXPECT_TRUE(handwriting::readStrokes(strokesArgument(most), &strokes, &reason));
    EXPECT_EQ(strokes.size(), handwriting::kMaxStrokes);
    // Now 100001 points in an unchanged 3000 strokes, so only the point limit can refuse the map.
    most.last().append(QPointF(2, 2));
    EXPECT_FALSE(handwriting::readStrokes(strokesArgument(most), &strokes, &reason));
    // The extra point goes again before a stroke is added, so that only the stroke limit is
    // exceeded. The added stroke is empty and counts all the same.
    most.last().removeLast();
    most.append(Stroke{});
    EXPECT_FALSE(handwriting::readStrokes(strokesArgument(most), &strokes, &reason));
}

TEST(HandwritingRecognizer, ReadsCharactersLinesVoicedKanaAndLeavesDrawings) {
    if (!modelInstalled())
        GTEST_SKIP() << "tegaki-zinnia-japanese is not installed";
    handwriting::Recognizer recognizer(QString::fromLatin1(handwriting::kModelPath));
    ASSERT_TRUE(recognizer.open());
    // The characters span x 50 to 250, 420 to 580 and 760 to 940. The gaps of 170 and 180 must not
    // produce a space, whereas the gap of 520 in the "a wide gap" case must.
    const QList<Stroke> row = kJu + moved(kKuchi, {350, 0}) + moved(kKawa, {700, 0});
    const struct {
        const char* name;
        QList<Stroke> strokes;
        QString text;
    } cases[] = {
        {"side by side", row, QStringLiteral("十口川")},
        {"one character", kKawa, QStringLiteral("川")},
        {"voiced mark", kKa + kVoicedMark, QStringLiteral("が")},
        {"two rows", kJu + moved(kKuchi, {0, 400}), QStringLiteral("十\n口")},
        {"a wide gap", kJu + moved(kKuchi, {700, 0}), QStringLiteral("十 口")},
        {"a spiral", {spiral()}, QString()},
        {"no points", {Stroke{}}, QString()},
    };
    // One recogniser handles all cases in turn, so anything left over from one drawing would show
    // in the text of the next.
    for (const auto& c : cases)
        EXPECT_EQ(recognizer.recognize(c.strokes), c.text) << c.name;
    // Moved and scaled writing reads the same.
    QList<Stroke> small = moved(row, {-5000, 123});
    // Shifting comes before scaling, so the left end of 十 moves from x 50 to (50 - 5000) / 10 =
    // -495 and its width shrinks from 200 to 20. Neither negative coordinates nor small writing
    // may change the result.
    for (Stroke& stroke : small)
        for (QPointF& p : stroke)
            p /= 10;
    EXPECT_EQ(recognizer.recognize(small), QStringLiteral("十口川"));
}

TEST(HandwritingChannel, AnswersOnItsWorkerAndRefusesBadMaps) {
    if (!modelInstalled())
        GTEST_SKIP() << "tegaki-zinnia-japanese is not installed";
    QTemporaryDir empty;
    engine::Engine engine{engine::EngineProject(empty.path())};
    handwriting::registerChannel(engine.registrarForPlugin(QStringLiteral("HandwritingPlugin")),
                                 QString::fromLatin1(handwriting::kModelPath));
    const QString channel = QString::fromLatin1(handwriting::kChannel);
    for (const char* method : {"available", "ready", "download"}) {
        const auto answer = testing_support::waitFor(engine.messenger().invoke(channel, QString::fromLatin1(method)));
        ASSERT_TRUE(answer.isSuccess()) << method;
        EXPECT_TRUE(answer.value().toBool()) << method;
    }
    const auto text = testing_support::waitFor(
        engine.messenger().invoke(channel, QStringLiteral("recognize"), strokesArgument(kJu + moved(kKuchi, {350, 0}))));
    ASSERT_TRUE(text.isSuccess());
    EXPECT_EQ(text.value().toString(), QStringLiteral("十口"));
    // Here strokes is a number instead of an array. The refusal must reach the caller as an error
    // code, not as empty text.
    const auto malformed = testing_support::waitFor(
        engine.messenger().invoke(channel, QStringLiteral("recognize"), QCborMap{{QStringLiteral("strokes"), 1}}));
    EXPECT_EQ(malformed.errorCode(), QStringLiteral("bad-argument"));
    const auto tooMany = testing_support::waitFor(engine.messenger().invoke(
        channel, QStringLiteral("recognize"), strokesArgument(QList<Stroke>(3001, Stroke{QPointF(1, 1)}))));
    EXPECT_EQ(tooMany.errorCode(), QStringLiteral("bad-argument"));
    // An unknown method is answered as not available, which is distinct from the bad-argument
    // error.
    EXPECT_TRUE(testing_support::waitFor(engine.messenger().invoke(channel, QStringLiteral("other"))).isNotAvailable());
}

TEST(HandwritingChannel, WithoutTheModelNothingIsAvailable) {
    QTemporaryDir empty;
    engine::Engine engine{engine::EngineProject(empty.path())};
    // The path lies in a fresh temporary directory, so the file cannot exist and this test runs
    // whether or not the system has the model.
    handwriting::registerChannel(engine.registrarForPlugin(QStringLiteral("HandwritingPlugin")),
                                 empty.filePath(QStringLiteral("missing.model")));
    const QString channel = QString::fromLatin1(handwriting::kChannel);
    for (const char* method : {"available", "ready", "download"}) {
        // A missing model is an ordinary answer of false to these three methods, not an error.
        // Only recognize, below, must not succeed.
        const auto answer = testing_support::waitFor(engine.messenger().invoke(channel, QString::fromLatin1(method)));
        ASSERT_TRUE(answer.isSuccess()) << method;
        EXPECT_FALSE(answer.value().toBool()) << method;
    }
    const auto text =
        testing_support::waitFor(engine.messenger().invoke(channel, QStringLiteral("recognize"), strokesArgument(kJu)));
    EXPECT_FALSE(text.isSuccess());
}
