#include "documents/IdleResourceSlot.h"
#include "documents/PdfDocumentReuse.h"

#include "PdfFakeEngine.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace notes;
using doctest::openCraftedDocument;
using testing_support::drainPostedEvents;
using testing_support::waitFor;

namespace {

// A reuse whose engine opens every buffer as a new one-page document and counts opens.
struct ReuseFixture {
    testing_support::ManualAppClock clock;
    int opens = 0;
    PdfDocumentReuse reuse{[this](QByteArray) {
        ++opens;
        return engine::readyFuture(openCraftedDocument());
    }};

    PdfDocumentPtr open(const QByteArray& bytes) { return waitFor(reuse.open(bytes)); }
};

QByteArray pdfBytes(qsizetype size = 64) { return QByteArray(size, 'p'); }

}  // namespace

TEST(IdleResourceSlot, KeepsOneResourceFor45SecondsFoundOnlyThroughItsOwnBuffer) {
    testing_support::ManualAppClock clock;
    QList<int> disposed;
    IdleResourceSlot<int> slot([&](int resource) { disposed.append(resource); });
    const QByteArray key = pdfBytes();
    const QByteArray equalCopy(key.constData(), key.size());  // equal bytes, another buffer

    slot.keep(key, 1, key.size());
    EXPECT_FALSE(slot.take(equalCopy).has_value());
    EXPECT_TRUE(slot.holds());
    const QByteArray sameBuffer = key;  // shares the buffer
    EXPECT_EQ(slot.take(sameBuffer), 1);
    EXPECT_FALSE(slot.holds());
    EXPECT_TRUE(disposed.isEmpty());

    // Replaced: the first is disposed when the second enters; the second expires.
    slot.keep(key, 2, 10);
    slot.keep(equalCopy, 3, 10);
    EXPECT_EQ(disposed, QList<int>{2});
    clock.advance(IdleResourceSlot<int>::kIdleMs - 1);
    EXPECT_TRUE(slot.holds());
    clock.advance(1);
    EXPECT_EQ(disposed, (QList<int>{2, 3}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(PdfDocumentReuse, TheSameBufferWithin45SecondsIsNotOpenedAgainButEqualBytesAreAndExpiryDisposes) {
    ReuseFixture f;
    const QByteArray bytes = pdfBytes();
    PdfDocumentPtr first = f.open(bytes);
    f.reuse.release(first);
    f.clock.advance(44'999);
    EXPECT_EQ(f.open(bytes), first);
    EXPECT_EQ(f.opens, 1);
    EXPECT_FALSE(first->isDisposed());

    // Equal bytes in another buffer: a new document; the kept one stays until it expires.
    f.reuse.release(first);
    PdfDocumentPtr other = f.open(QByteArray(bytes.constData(), bytes.size()));
    EXPECT_NE(other, first);
    EXPECT_EQ(f.opens, 2);
    EXPECT_EQ(f.reuse.keptDocument(), first);
    f.clock.advance(45'000);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(f.reuse.keptDocument(), nullptr);

    // A kept document closed behind the slot's back is not handed out again.
    f.reuse.release(other);
    PdfDocumentPtr again = f.open(bytes);
    f.reuse.release(again);
    EXPECT_EQ(f.reuse.keptDocument(), again);
    again->dispose();
    PdfDocumentPtr fresh = f.open(bytes);
    EXPECT_NE(fresh, again);
    EXPECT_FALSE(fresh->isDisposed());
    f.reuse.release(fresh);
}

TEST(PdfDocumentReuse, ReleaseEdgeCases) {
    ReuseFixture f;
    // A document opened elsewhere is disposed at once.
    PdfDocumentPtr foreign = openCraftedDocument();
    f.reuse.release(foreign);
    EXPECT_TRUE(foreign->isDisposed());
    f.reuse.release(nullptr);

    // 64 MiB exactly is kept; one byte more is disposed at release.
    const QByteArray limit(IdleResourceSlot<PdfDocumentPtr>::kMaxBytes, 'p');
    PdfDocumentPtr kept = f.open(limit);
    f.reuse.release(kept);
    EXPECT_EQ(f.reuse.keptDocument(), kept);
    const QByteArray over(IdleResourceSlot<PdfDocumentPtr>::kMaxBytes + 1, 'p');
    PdfDocumentPtr large = f.open(over);
    f.reuse.release(large);
    EXPECT_TRUE(large->isDisposed());
    EXPECT_EQ(f.reuse.keptDocument(), kept);

    // Two releases in a row: the first is disposed when the second enters.
    PdfDocumentPtr a = f.open(pdfBytes());
    PdfDocumentPtr b = f.open(pdfBytes());
    f.reuse.release(a);
    EXPECT_TRUE(kept->isDisposed());
    EXPECT_FALSE(a->isDisposed());
    f.reuse.release(b);
    EXPECT_TRUE(a->isDisposed());
    EXPECT_EQ(f.reuse.keptDocument(), b);

    // A second release of the kept document, or of one the slot already disposed,
    // disposes nothing more and leaves the slot as it is.
    f.reuse.release(b);
    EXPECT_FALSE(b->isDisposed());
    EXPECT_EQ(f.reuse.keptDocument(), b);
    f.reuse.release(a);
    EXPECT_EQ(f.reuse.keptDocument(), b);
    f.reuse.release(b);
    f.clock.advance(45'000);
    EXPECT_TRUE(b->isDisposed());
    f.reuse.release(b);  // after the slot disposed it
    EXPECT_EQ(f.reuse.keptDocument(), nullptr);
}

TEST(PdfDocumentReuse, SuspensionQuittingAndMemoryPressureClearTheSlotOtherStatesDoNot) {
    ReuseFixture f;
    const QByteArray bytes = pdfBytes();
    const auto keepOne = [&] {
        PdfDocumentPtr document = f.open(bytes);
        f.reuse.release(document);
        return document;
    };
    PdfDocumentPtr document = keepOne();
    EXPECT_TRUE(f.reuse.isRegistered());
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationHidden})
        f.reuse.didChangeAppLifecycleState(state);
    EXPECT_EQ(f.reuse.keptDocument(), document);
    f.reuse.didChangeAppLifecycleState(Qt::ApplicationSuspended);
    EXPECT_TRUE(document->isDisposed());

    document = keepOne();
    f.reuse.didHaveMemoryPressure();
    EXPECT_TRUE(document->isDisposed());
    document = keepOne();
    f.reuse.didDetach();
    EXPECT_TRUE(document->isDisposed());
    EXPECT_EQ(f.clock.pendingCount(), 0);
}

TEST(PdfDocumentReuse, ABufferThatDoesNotOpenFailsAndLeavesTheSlotAsItWas) {
    testing_support::ManualAppClock clock;
    PdfDocumentReuse reuse;  // the real engine
    const QByteArray good = doctest::craftPdf({doctest::CraftedPdfPage{QSizeF(100, 100)}});
    PdfDocumentPtr document = waitFor(reuse.open(good));
    ASSERT_EQ(document->pageCount(), 1);
    reuse.release(document);

    QFuture<PdfDocumentPtr> broken = reuse.open(QByteArray("not a pdf at all"));
    EXPECT_THROW(waitFor(broken), PdfOpenError);
    EXPECT_EQ(reuse.keptDocument(), document);
    EXPECT_FALSE(document->isDisposed());
    EXPECT_EQ(waitFor(reuse.open(good)), document);
    reuse.release(document);
}
