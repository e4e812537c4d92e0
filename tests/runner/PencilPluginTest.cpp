// The stylus channel's native side (drops on the window, the pen's barrel button and its
// eraser end) and the memory pressure watcher over files written by the test.

#include "runner/plugins/MemoryPressurePlugin.h"
#include "runner/plugins/PencilPlugin.h"

#include "engine/Messenger.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborMap>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillvane;

namespace {

// The buffer writes straight into the returned array. Callers pick different sizes so that a
// decoded picture shows which file it came from.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A non-fatal check is used because the fatal ones cannot stand in a function that returns a
// value. The file is closed on return, so its path can be read at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The editor's side of the channel: records what arrives.
struct Received {
    // Method name and arguments, in order of arrival.
    QList<std::pair<QString, QCborValue>> calls;
    // Calls travel through the event loop.
    void settle() {
        // A fixed number of rounds, since handling one call may post the next. It does not wait
        // for a given count, so it also serves to show that nothing arrived; each round is limited
        // to 5 ms.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The handler keeps the address of this object, so the object must stay in place for as long
    // as calls are delivered.
    void listen(engine::Messenger& messenger) {
        messenger.setMethodHandler(QString::fromLatin1(PencilBridge::kChannel),
                                   [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                       calls.append({call.method, call.arguments});
                                       reply(engine::MethodResult::success());
                                   });
    }
};

}  // namespace

TEST(PencilBridge, DroppedImagesTakeDataFirstAndOnlyLocalPictureFiles) {
    QTemporaryDir dir;
    const QByteArray picture = png(30, 20);
    const QString local = writeFile(dir, QStringLiteral("a.png"), picture);
    const QString text = writeFile(dir, QStringLiteral("b.txt"), "just words");
    // Zeros after the picture bring the file to exactly one byte over the cap: picture size + (cap
    // - picture size + 1) = cap + 1. The next file is padded the same way to the cap itself, so
    // both sides of the limit are covered.
    const QString huge = writeFile(dir, QStringLiteral("c.png"),
                                   picture + QByteArray(PencilBridge::kDropFileCap - picture.size() + 1, '\0'));
    const QString atCap = writeFile(dir, QStringLiteral("d.png"),
                                    picture + QByteArray(PencilBridge::kDropFileCap - picture.size(), '\0'));

    // Encoded bytes must come through unchanged, hence the comparison byte for byte.
    QMimeData data;
    data.setData(QStringLiteral("image/png"), picture);
    EXPECT_EQ(PencilBridge::droppedImages(data), QList<QByteArray>{picture});

    // Here the data holds a decoded image and no file bytes, so the bridge has to encode it. The
    // test can only decode the result and compare its size.
    QMimeData image;
    image.setImageData(QImage(5, 6, QImage::Format_RGB32));
    const QList<QByteArray> fromImage = PencilBridge::droppedImages(image);
    ASSERT_EQ(fromImage.size(), 1);
    EXPECT_EQ(QImage::fromData(fromImage.first()).size(), QSize(5, 6));

    // Five addresses go in, and a.png, c.png and d.png are expected back in that order. The count
    // is asserted first because the entries are then read by index.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(local), QUrl(QStringLiteral("https://example.com/x.png")),
                   QUrl::fromLocalFile(text), QUrl::fromLocalFile(huge), QUrl::fromLocalFile(atCap)});
    const QList<QByteArray> taken = PencilBridge::droppedImages(files);
    ASSERT_EQ(taken.size(), 3) << "the remote address and the text are left";
    EXPECT_EQ(taken[0], picture);
    EXPECT_EQ(taken[1].size(), PencilBridge::kDropFileCap) << "the longer file is read up to the cap only";
    EXPECT_EQ(taken[2].size(), PencilBridge::kDropFileCap);
}

TEST(PencilBridge, ADropOnTheWindowSendsOneImageDropPerImageAtItsPoint) {
    engine::Messenger messenger;
    Received received;
    received.listen(messenger);
    QWidget window;
    window.resize(400, 300);
    PencilBridge bridge(&messenger, &window);
    // A widget refuses drops by default, so this shows that constructing the bridge switched them
    // on.
    EXPECT_TRUE(window.acceptDrops());
    window.show();

    QTemporaryDir dir;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeFile(dir, QStringLiteral("a.png"), png(10, 10))),
                  QUrl::fromLocalFile(writeFile(dir, QStringLiteral("b.png"), png(20, 10)))});
    // As a drag arrives: it enters (and is accepted), then drops.
    QDragEnterEvent enter(QPoint(120, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The event is sent straight to the window, with no real drag behind it. Both images share the
    // one drop point.
    QDropEvent drop(QPointF(120, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    received.settle();

    ASSERT_EQ(received.calls.size(), 2);
    // Each call carries the point as separate x and y values, equal to the position in the window.
    for (const auto& [method, arguments] : received.calls) {
        EXPECT_EQ(method, QStringLiteral("imageDrop"));
        EXPECT_EQ(arguments.toMap().value(QStringLiteral("x")).toDouble(), 120);
        EXPECT_EQ(arguments.toMap().value(QStringLiteral("y")).toDouble(), 80);
    }
    // The second call holds the 20 by 10 picture, so the images are sent in the order of the
    // addresses.
    EXPECT_EQ(QImage::fromData(received.calls[1].second.toMap().value(QStringLiteral("bytes")).toByteArray()).size(),
              QSize(20, 10));
}

TEST(PencilBridge, TheBarrelButtonAndTheEraserEndSendTheShortcut) {
    engine::Messenger messenger;
    Received received;
    received.listen(messenger);
    QWidget window;
    window.resize(200, 200);
    PencilBridge bridge(&messenger, &window);
    // The two devices share name and id and differ only in the pointer type, as the two ends of
    // one pen do.
    QPointingDevice pen(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position |
                        QInputDevice::Capability::Pressure, 1, 3);
    QPointingDevice eraser(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position |
                           QInputDevice::Capability::Pressure, 1, 3);
    // `button` is the one that changed and `buttons` are those held after the change. A plain
    // widget ignores tablet events, so an accepted event means that the bridge consumed it.
    auto tablet = [&](QEvent::Type type, const QPointingDevice& device, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
        QTabletEvent event(type, &device, QPointF(50, 50), QPointF(50, 50), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                           button, buttons);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };

    // The tip goes down: no shortcut. The barrel button during the stroke: one, consumed.
    tablet(QEvent::TabletPress, pen, Qt::LeftButton, Qt::LeftButton);
    received.settle();
    EXPECT_TRUE(received.calls.isEmpty());
    // The tip is still held while the middle button goes down, which is how a barrel press in the
    // middle of a stroke looks.
    EXPECT_TRUE(tablet(QEvent::TabletPress, pen, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton));
    tablet(QEvent::TabletRelease, pen, Qt::MiddleButton, Qt::LeftButton);
    tablet(QEvent::TabletRelease, pen, Qt::LeftButton, Qt::NoButton);
    received.settle();
    // One call after the press and both releases: letting go of the barrel button or the tip sends
    // nothing.
    ASSERT_EQ(received.calls.size(), 1);
    EXPECT_EQ(received.calls[0].first, QStringLiteral("toggleEraser"));

    // Turned round to the eraser end, and back: one shortcut each.
    tablet(QEvent::TabletPress, eraser, Qt::LeftButton, Qt::LeftButton);
    tablet(QEvent::TabletRelease, eraser, Qt::LeftButton, Qt::NoButton);
    tablet(QEvent::TabletPress, pen, Qt::LeftButton, Qt::LeftButton);
    received.settle();
    // The total runs on from above: one for the barrel button, one for the first eraser press and
    // one for the pen press after it. The change of end is what counts, since the very first pen
    // press sent nothing.
    EXPECT_EQ(received.calls.size(), 3);
}

// Of the six averages only avg10 on the "some" line is taken: 12.5, not 3.00 or the zeros of the
// "full" line.
TEST(MemoryPressureWatcher, ReadsTheFigures) {
    EXPECT_EQ(MemoryPressureWatcher::stallShare("some avg10=12.50 avg60=3.00 avg300=1.00 total=9\n"
                                                "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"),
              12.5);
    // A "full" line alone or a figure that is no number gives no value, which is distinct from a
    // share of zero.
    EXPECT_EQ(MemoryPressureWatcher::stallShare("full avg10=50.00\n"), std::nullopt);
    EXPECT_EQ(MemoryPressureWatcher::stallShare("some avg10=abc\n"), std::nullopt);
    // The pair is available memory first and total second, the reverse of their order in the text.
    // MemFree, here 10, must not be mistaken for MemAvailable.
    const auto memory = MemoryPressureWatcher::availableMemory("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:  40 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->first, 40);
    EXPECT_EQ(memory->second, 1000);
    // Without MemAvailable there is no answer at all, even though the total is known.
    EXPECT_EQ(MemoryPressureWatcher::availableMemory("MemTotal: 1000 kB\n"), std::nullopt);
}

TEST(MemoryPressureWatcher, ReportsEachCrossingOnce) {
    QTemporaryDir dir;
    const QString pressure = dir.filePath(QStringLiteral("memory"));
    const QString meminfo = dir.filePath(QStringLiteral("meminfo"));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Half of the memory is available at the start, so the first steps depend on the stall figure
    // alone.
    write(meminfo, "MemTotal: 1000000 kB\nMemAvailable: 500000 kB\n");
    int reports = 0;
    MemoryPressureWatcher watcher({pressure, meminfo}, [&] { ++reports; });

    // An empty text leaves that file as the step before wrote it, and `reports` is the running
    // total rather than the count of one step.
    struct Step {
        QByteArray pressure;
        QByteArray meminfo;
        int reports;
    } steps[] = {
        {"some avg10=1.00 avg60=0 avg300=0 total=0\n", {}, 0},
        {"some avg10=25.00 avg60=0 avg300=0 total=0\n", {}, 1},
        {"some avg10=30.00 avg60=0 avg300=0 total=0\n", {}, 1},  // still short: no second report
        {"some avg10=0.50 avg60=0 avg300=0 total=0\n", {}, 1},
        {{}, "MemTotal: 1000000 kB\nMemAvailable: 10000 kB\n", 2},  // little memory left
        {{}, "MemTotal: 1000000 kB\nMemAvailable: 900000 kB\n", 2},
    };
    // 25.00 raises the total to 1, 30.00 is the same shortage, and 0.50 ends it. Then 10000 of
    // 1000000 kB, or 1 percent, brings the total to 2 while the stall figure is still 0.50, so
    // either figure alone is enough to report. At 90 percent the shortage ends without a report.
    for (const Step& step : steps) {
        if (!step.pressure.isEmpty())
            write(pressure, step.pressure);
        if (!step.meminfo.isEmpty())
            write(meminfo, step.meminfo);
        watcher.poll();
        EXPECT_EQ(reports, step.reports);
    }
    // Files that are not there (a kernel without pressure figures) report nothing.
    MemoryPressureWatcher missing({dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("none"))},
                                  [&] { ++reports; });
    // The folder has no file named "none", so both reads fail, and poll() must answer false.
    EXPECT_FALSE(missing.poll());
}
