/*
 * Covers the way a photo takes from encoded bytes to a picture on a note. NoteImageModel works out
 * a stepped decode size, asks PhotoDecodeQueue for a turn, and runs a decoder whose result becomes
 * its picture; the queue limits how many run and holds new ones back while ink is being written.
 * Most model tests use a fake decoder and manual clocks, so building, draining events, finishing a
 * decode and advancing time are separate steps. The last model test runs the real decoder on
 * generated images, and the visibility rule is checked on its own.
 */
#include "documents/NoteImageModel.h"
#include "documents/PhotoDecodeQueue.h"

#include "ink/InkActivity.h"

#include "PdfFakeEngine.h"
#include "support/ManualActivityClock.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace notes;
using testing_support::drainPostedEvents;
using testing_support::waitFor;

namespace {

// Each request notes its name when its turn comes and keeps the finish callback under that name.
// The slot stays taken until the test calls it.
struct QueueFixture {
    testing_support::ManualActivityClock activityClock;
    InkActivity activity{&activityClock};
    PhotoDecodeQueue queue{&activity};
    // Start order, which is what the tests compare; a name missing here never got a turn.
    QStringList started;
    QMap<QString, std::function<void()>> finishes;
    const int editor = 0;

    PhotoDecodeTicketPtr request(const QString& name) {
        return queue.request([this, name](std::function<void()> finish) {
            started.append(name);
            finishes[name] = std::move(finish);
        });
    }
};

// Decodes that finish when the test says so.
struct FakeDecoder {
    struct Decode {
        QByteArray bytes;
        QSize bound;
        std::shared_ptr<QPromise<ImageHandle>> promise;
    };
    QList<Decode> decodes;

    NoteImageDecoder decoder() {
        return [this](QByteArray bytes, QSize bound) {
            auto promise = engine::startedPromise<ImageHandle>();
            decodes.append(Decode{bytes, bound, promise});
            return promise->future();
        };
    }
    void finish(qsizetype i, QRgb colour = 0xff112233) {
        // The picture is exactly as large as the bound, so its size tells which decode it came
        // from.
        engine::finishWith(decodes[i].promise, doctest::solidImage(decodes[i].bound, colour));
        drainPostedEvents();
    }
    void fail(qsizetype i) {
        // An exception on the future is how a decoder reports bytes it cannot read; finish() then
        // ends the future so the waiting model can react.
        decodes[i].promise->setException(std::make_exception_ptr(std::runtime_error("undecodable")));
        decodes[i].promise->finish();
        drainPostedEvents();
    }
};

// Adds the app clock that times the resize delay, and a fake decoder, to the queue and the writing
// signal.
struct PhotoFixture : QueueFixture {
    testing_support::ManualAppClock clock;
    FakeDecoder fake;
    QByteArray bytes = QByteArray(100, 'j');

    NoteImageServices services() { return {&queue, &activity, fake.decoder()}; }
    // Passing other bytes through with gives a model on a different buffer; without it, models
    // share the buffer of the fixture's bytes.
    std::unique_ptr<NoteImageModel> model(QSizeF box = QSizeF(300, 200), double scale = 1, const QByteArray* with = nullptr) {
        auto m = std::make_unique<NoteImageModel>(
            NoteImageInputs{with ? *with : bytes, box, scale, NoteImageFit::Fill, 2048}, services());
        return m;
    }
    void build(NoteImageModel& m, qreal ratio = 1) {
        // build() only asks for a turn. The queue starts decodes from the event loop, so the drain
        // is what makes the decode appear in the fake.
        m.build(ratio);
        drainPostedEvents();
    }
};

QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(0xff8040c0);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// A PNG whose header claims a picture of the given size (with a valid checksum).
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = encoded(QSize(4, 4), "png");
    // Signature (8), length (4), "IHDR" (4), then width and height.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes, 17 in total from offset 12, and is
    // stored behind them at 12 + 17 = 29. With the old checksum the picture could be refused as
    // damaged, and the claimed size would not be tested.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

}  // namespace

TEST(PhotoDecodeQueue, StartsTwoAtATimeInOrderAndNoneWhileThePenIsDown) {
    QueueFixture f;
    // The ticket is dropped at once, and the request still gets its turn: letting go of a ticket
    // does not cancel it.
    f.request("a");
    f.request("b");
    f.request("c");
    EXPECT_TRUE(f.started.isEmpty());  // from the event loop, not inside the request
    drainPostedEvents();
    EXPECT_EQ(f.started, (QStringList{"a", "b"}));
    EXPECT_EQ(f.queue.running(), 2);
    f.finishes["b"]();
    // If this were counted again, the queue would believe that a slot is free and could run more
    // than two.
    f.finishes["b"]();  // a second finish changes nothing
    drainPostedEvents();
    EXPECT_EQ(f.started, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(f.queue.running(), 2);

    f.activity.setWriting(&f.editor, true);
    // This frees a slot, so from here on only the pen holds d back.
    f.finishes["a"]();
    f.request("d");
    drainPostedEvents();
    EXPECT_EQ(f.started.size(), 3);
    f.activity.setWriting(&f.editor, false);
    drainPostedEvents();
    EXPECT_EQ(f.started.size(), 3);  // still within the 140 ms after the pen
    // The delay after the pen is measured on the activity clock, and its end alone makes the queue
    // start d; no new request is needed.
    f.activityClock.advance(InkActivity::kReleaseDelay);
    drainPostedEvents();
    EXPECT_EQ(f.started.last(), QStringLiteral("d"));
    f.finishes["c"]();
    f.finishes["d"]();
    drainPostedEvents();
    EXPECT_EQ(f.queue.running(), 0);
}

TEST(PhotoDecodeQueue, CancellingAWaitingTicketRemovesItAStartedOneStays) {
    QueueFixture f;
    PhotoDecodeTicketPtr a = f.request("a");
    PhotoDecodeTicketPtr b = f.request("b");
    PhotoDecodeTicketPtr c = f.request("c");
    PhotoDecodeTicketPtr d = f.request("d");
    drainPostedEvents();
    // c has not started, so it leaves the queue and only d remains waiting.
    c->cancel();
    EXPECT_EQ(f.queue.waiting(), 1);
    // a is already running. Cancelling neither frees its slot nor marks it finished; only its
    // finish callback does.
    a->cancel();
    EXPECT_EQ(f.queue.running(), 2);
    EXPECT_FALSE(a->finished());
    f.finishes["a"]();
    drainPostedEvents();
    EXPECT_EQ(f.started, (QStringList{"a", "b", "d"}));
    f.finishes["b"]();
    f.finishes["d"]();
    drainPostedEvents();
    EXPECT_EQ(f.queue.running(), 0);
    EXPECT_EQ(f.queue.waiting(), 0);
}

// Each side is box times ratio, rounded up to a multiple of 256 and kept between 256 and the
// maximum. For 300 × 200 at 3.45 that is 1035 and 690, so 1280 and 768. A side of exactly 256
// stays, 257 goes to 512. Zero, negative and NaN sides give 256, an infinite one the maximum.
TEST(NoteImageDecodeSize, StepsOf256WithinTheMaximum) {
    struct Case {
        QSizeF box;
        double ratio;
        int maximum;
        QSize wanted;
    };
    const double inf = qInf();
    const QList<Case> cases{
        {{300, 200}, 2.3 * 1.5, 2048, {1280, 768}},
        {{10, 10}, 1, 2048, {256, 256}},
        {{5000, 5000}, 1, 2048, {2048, 2048}},
        {{5000, 5000}, 1, 4096, {4096, 4096}},
        {{256, 257}, 1, 2048, {256, 512}},
        {{0, -5}, 1, 2048, {256, 256}},
        {{inf, qQNaN()}, 1, 2048, {2048, 256}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteImageModel::wantedDecodeSize(c.box, c.ratio, c.maximum), c.wanted) << c.box.width();

    // The smaller of the two factors counts: 768 / 2000 = 0.384 is below 1280 / 3000 = 0.427, so
    // the width is 3000 * 0.384 = 1152.
    EXPECT_EQ(NoteImageModel::fittedSize(QSize(3000, 2000), QSize(1280, 768)), QSize(1152, 768));
    EXPECT_EQ(NoteImageModel::fittedSize(QSize(10, 10), QSize(256, 256)), QSize(10, 10));  // never enlarged
}

TEST(NoteImageModel, DecodesAtTheSteppedSizeAndFollowsZoomOnlyAcrossSteps) {
    PhotoFixture f;
    auto m = f.model(QSizeF(300, 200), 2.3);
    int rebuilds = 0;
    QObject::connect(m.get(), &NoteImageModel::rebuildNeeded, [&] { ++rebuilds; });
    // The model's scale and the ratio given to build() multiply: 2.3 * 1.5 = 3.45.
    f.build(*m, 1.5);
    ASSERT_EQ(f.fake.decodes.size(), 1);
    EXPECT_EQ(f.fake.decodes[0].bound, QSize(1280, 768));
    // The decoder gets the same buffer, so the encoded photo is not copied on its way through the
    // queue.
    EXPECT_TRUE(f.fake.decodes[0].bytes.isSharedWith(f.bytes));
    f.fake.finish(0);
    EXPECT_EQ(m->picture().image().size(), QSize(1280, 768));
    EXPECT_EQ(f.queue.running(), 0);

    // 1 -> 1.05 stays within the step: nothing new.
    auto small = f.model(QSizeF(300, 200), 1.0);
    f.build(*small);
    ASSERT_EQ(f.fake.decodes.size(), 2);
    EXPECT_EQ(f.fake.decodes[1].bound, QSize(512, 256));
    // At 1.05 the sides are 315 and 210, which still round up to 512 and 256.
    small->update(NoteImageInputs{f.bytes, QSizeF(300, 200), 1.05, NoteImageFit::Fill, 2048});
    f.build(*small);
    f.clock.advance(1000);
    f.build(*small);
    EXPECT_EQ(f.fake.decodes.size(), 2);

    // Zoom 2 changes the step: taken up 160 ms later, while the older picture stays.
    f.fake.finish(1);
    // At 2.0 the sides are 600 and 400, so the wanted size becomes 768 × 512.
    small->update(NoteImageInputs{f.bytes, QSizeF(300, 200), 2.0, NoteImageFit::Fill, 2048});
    f.build(*small);
    EXPECT_TRUE(small->isResizeTimerPending());
    f.clock.advance(NoteImageModel::kResizeMs - 1);
    EXPECT_EQ(small->decodeSize(), QSize(512, 256));
    f.clock.advance(1);
    EXPECT_EQ(small->decodeSize(), QSize(768, 512));
    // The timer only changes the decode size. The new decode starts with the next build, and the
    // old picture is shown until it finishes.
    f.build(*small);
    ASSERT_EQ(f.fake.decodes.size(), 3);
    EXPECT_EQ(f.fake.decodes[2].bound, QSize(768, 512));
    EXPECT_EQ(small->picture().image().size(), QSize(512, 256));
    f.fake.finish(2);
    EXPECT_EQ(small->picture().image().size(), QSize(768, 512));
    small->frameDrawn();
}

TEST(NoteImageModel, NoResizeWhileWritingAndAnUndecodablePhotoShowsNothingAndFreesItsSlot) {
    PhotoFixture f;
    auto m = f.model();
    f.build(*m);
    // A failed decode must give its slot back too, or two broken photos would block the queue for
    // good.
    f.fake.fail(0);
    EXPECT_TRUE(m->picture().isNull());
    EXPECT_EQ(f.queue.running(), 0);

    f.activity.setWriting(&f.editor, true);
    m->update(NoteImageInputs{f.bytes, QSizeF(300, 200), 3.0, NoteImageFit::Fill, 2048});
    f.build(*m);
    // The build sees a new wanted size, but no timer is started while the pen is writing, however
    // much time passes.
    EXPECT_FALSE(m->isResizeTimerPending());
    f.clock.advance(1000);
    EXPECT_EQ(m->decodeSize(), QSize(512, 256));
    f.activity.setWriting(&f.editor, false, true);
    // The end of writing starts the timer without another build. At 3.0 the sides are 900 and 600,
    // so 1024 × 768 follows.
    EXPECT_TRUE(m->isResizeTimerPending());
    f.clock.advance(NoteImageModel::kResizeMs);
    EXPECT_EQ(m->decodeSize(), QSize(1024, 768));
}

TEST(NoteImageModel, APhotoComingBackShowsItsLastPictureAtOnceKeyedByItsBufferNotItsBytes) {
    // The ready pictures are static and outlive a model, so they are cleared at both ends to keep
    // other tests apart.
    NoteImageModel::clearReady();
    PhotoFixture f;
    auto first = f.model();
    f.build(*first);
    f.fake.finish(0, 0xff445566);
    first.reset();  // scrolled out of view

    auto again = f.model();
    // Already there before the first build, taken from what the destroyed model left behind.
    EXPECT_EQ(again->picture().image().pixel(0, 0), 0xff445566u);
    f.build(*again);  // the same decode size: nothing to decode
    EXPECT_EQ(f.fake.decodes.size(), 1);
    EXPECT_EQ(again->picture().image().pixel(0, 0), 0xff445566u);
    // This constructor copies the characters, so the content is equal but the buffer is another
    // one, and no ready picture is found for it.
    const QByteArray equalBytes(f.bytes.constData(), f.bytes.size());
    auto other = f.model(QSizeF(300, 200), 1, &equalBytes);
    EXPECT_TRUE(other->picture().isNull());

    // New bytes for a live view drop its picture before the new one is prepared.
    again->update(NoteImageInputs{equalBytes, QSizeF(300, 200), 1, NoteImageFit::Fill, 2048});
    EXPECT_TRUE(again->picture().isNull());
    EXPECT_FALSE(again->decodeSize().has_value());

    // A view gone before its turn: its ticket never starts a decode.
    auto gone = f.model(QSizeF(100, 100), 1, &equalBytes);
    // Called directly and not through the fixture, which would drain events and start the decode
    // before the model is gone.
    gone->build(1);
    gone.reset();
    drainPostedEvents();
    EXPECT_EQ(f.fake.decodes.size(), 1);
    EXPECT_EQ(f.queue.running(), 0);
    NoteImageModel::clearReady();
}

TEST(NoteImageModel, TheRealDecoderDecodesWithinTheBoundsAndNeverAtAClaimedHugeSize) {
    // 3000 × 2000 fits the bound by its height, at a factor of 0.384. The 10 × 10 picture further
    // down keeps its size, as smaller ones are not enlarged.
    const ImageHandle jpeg = waitFor(NoteImageModel::decodePhoto(encoded(QSize(3000, 2000), "jpg"), QSize(1280, 768)));
    EXPECT_EQ(jpeg.image().size(), QSize(1152, 768));
    const ImageHandle png = waitFor(NoteImageModel::decodePhoto(encoded(QSize(600, 300), "png"), QSize(256, 256)));
    EXPECT_EQ(png.image().size(), QSize(256, 128));
    const ImageHandle tiny = waitFor(NoteImageModel::decodePhoto(encoded(QSize(10, 10), "png"), QSize(256, 256)));
    EXPECT_EQ(tiny.image().size(), QSize(10, 10));

    // The header claims 2,500,000,000 pixels while the data holds 16. Such a picture has to be
    // refused with an exception, as plain garbage is.
    EXPECT_ANY_THROW(waitFor(NoteImageModel::decodePhoto(pngClaiming(50000, 50000), QSize(2048, 2048))));
    EXPECT_ANY_THROW(waitFor(NoteImageModel::decodePhoto(QByteArray("not a picture"), QSize(256, 256))));
}

// The object spans 100 to 150 both ways. Without a viewport it counts as visible; a shared edge or
// corner has no area and does not count, while an overlap of 1 × 1 is enough.
TEST(NoteImageVisibility, OnlyAPositiveOverlapCounts) {
    const QRectF object(100, 100, 50, 50);
    EXPECT_TRUE(noteImageVisible(object, std::nullopt));
    EXPECT_TRUE(noteImageVisible(object, QRectF(0, 0, 101, 101)));
    EXPECT_FALSE(noteImageVisible(object, QRectF(0, 0, 100, 100)));    // touches a corner
    EXPECT_FALSE(noteImageVisible(object, QRectF(150, 100, 10, 50)));  // touches the right edge
    EXPECT_FALSE(noteImageVisible(object, QRectF(100, 0, 50, 100)));   // touches the top edge
    EXPECT_TRUE(noteImageVisible(object, QRectF(120, 120, 1, 1)));
}
