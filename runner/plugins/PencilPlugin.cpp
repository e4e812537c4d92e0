/*
 * Passes pen gestures and dropped pictures on to the application. One event filter sits on both
 * the application and the window: tablet events go to tablet(), while drags and drops on the
 * window go through mayHoldImages and droppedImages, and everything found leaves through send().
 * Since an event can pass the filter more than once, the last tablet event and the verdict on it
 * are remembered.
 */
#include "runner/plugins/PencilPlugin.h"

#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quillvane {

namespace {

// Whether the bytes start like a picture Qt can read.
bool looksLikePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is told from the content, not from a file name. Only the start is examined, so a
    // picture cut at the cap still passes.
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

// At most `cap` bytes of a local file (a longer one is cut there: the editor then refuses
// it for the notebook's limit, with its message); nothing when unreadable or no picture.
QByteArray readPicture(const QString& path, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(cap);
    if (bytes.isEmpty() || !looksLikePicture(bytes))
        return {};
    return bytes;
}

}  // namespace

PencilBridge::PencilBridge(engine::Messenger* messenger, QWidget* window, QObject* parent)
    : QObject(parent), messenger_(messenger), window_(window) {
    if (window_) {
        // Qt sends no drag or drop events to a widget that does not accept drops, so the filter
        // would see none without this.
        window_->setAcceptDrops(true);
        window_->installEventFilter(this);
    }
    // Proximity events go to the application object itself, and pen events to whichever widget is
    // under the pen; a filter on the window alone would miss them.
    if (qApp)
        qApp->installEventFilter(this);
}

PencilBridge::~PencilBridge() {
    if (qApp)
        qApp->removeEventFilter(this);
    // window_ is a guarded pointer and reads as null once the window is gone.
    if (window_)
        window_->removeEventFilter(this);
}

// Runs on each drag movement, so it looks only at formats and addresses and opens nothing. Its yes
// is provisional: a local text file passes here and yields no image at the drop.
bool PencilBridge::mayHoldImages(const QMimeData& data) {
    if (data.hasImage())
        return true;
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            return true;
    return false;
}

// Tries three sources in order and stops at the first that gives a picture. Several formats in one
// drop are usually the same picture in different encodings, so just one is returned; only the file
// list can give more than one image.
QList<QByteArray> PencilBridge::droppedImages(const QMimeData& data) {
    // Encoded picture data as the other application gave it.
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = data.data(format);
        // Data over the cap is passed over here, not cut as a file is, and the next format or
        // source gets its turn.
        if (!bytes.isEmpty() && bytes.size() <= kDropFileCap && looksLikePicture(bytes))
            return {bytes};
    }
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG") && png.size() <= kDropFileCap)
                return {png};
        }
    }
    // Files that are unreadable or no picture are left out one by one: two pictures and a text
    // file give two images.
    QList<QByteArray> images;
    for (const QUrl& url : data.urls()) {
        // Remote addresses are not fetched.
        if (!url.isLocalFile())
            continue;
        const QByteArray bytes = readPicture(url.toLocalFile(), kDropFileCap);
        if (!bytes.isEmpty())
            images.append(bytes);
    }
    return images;
}

void PencilBridge::send(const QString& method, const QCborValue& arguments) {
    if (messenger_)
        (void)messenger_->invoke(QString::fromLatin1(kChannel), method, arguments);
}

bool PencilBridge::tablet(QTabletEvent* event) {
    const QPointingDevice* device = event->pointingDevice();
    // Devices that report no id share the entry 0.
    const qint64 id = device ? device->systemId() : 0;
    const QPointingDevice::PointerType end = event->pointerType();
    bool consumed = false;
    // The tip reports itself as the left button, so any other named button is on the barrel.
    if (event->type() == QEvent::TabletPress && event->button() != Qt::LeftButton &&
        event->button() != Qt::NoButton) {
        // The barrel button: the shortcut, never a contact of its own.
        send(QStringLiteral("toggleEraser"));
        consumed = true;
    } else if (event->type() == QEvent::TabletRelease && event->button() != Qt::LeftButton &&
               event->button() != Qt::NoButton) {
        // The release is swallowed without a message, so one click of the button toggles once.
        consumed = true;
    }
    if (end == QPointingDevice::PointerType::Pen || end == QPointingDevice::PointerType::Eraser) {
        const auto known = ends_.constFind(id);
        // A device seen for the first time has no earlier end and is only recorded. The sequence
        // pen, pen, eraser, pen therefore sends two toggles, at the third and fourth events.
        if (known != ends_.cend() && *known != end)
            send(QStringLiteral("toggleEraser"));
        ends_.insert(id, end);
    }
    return consumed;
}

bool PencilBridge::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity: {
        // An event that a widget passes on to its parent comes by again: it counts once.
        auto* tabletEvent = static_cast<QTabletEvent*>(event);
        // An address alone does not identify an event, as a later one can lie at the same place;
        // type, button, pen end and timestamp tell them apart.
        const TabletKey key{tabletEvent, tabletEvent->type(), tabletEvent->button(), tabletEvent->pointerType(),
                            tabletEvent->timestamp()};
        if (key == lastTablet_)
            return lastConsumed_;
        lastTablet_ = key;
        lastConsumed_ = tablet(tabletEvent);
        // Qt makes a mouse event out of a tablet event nobody accepted, which would bring the
        // barrel press back as a click.
        if (lastConsumed_)
            event->accept();
        return lastConsumed_;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == window_) {
            // Enter and move events both derive from QDropEvent, so one cast serves the two.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData() && mayHoldImages(*drag->mimeData())) {
                // Copy is forced so that the source application does not take the drop for a move
                // and remove its original.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
        }
        break;
    case QEvent::Drop:
        if (watched == window_) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData())
                break;
            // Relative to the window, since only events watched on it get here. All images of one
            // drop carry this same point.
            const QPointF at = drop->position();
            for (const QByteArray& bytes : droppedImages(*drop->mimeData())) {
                QCborMap map;
                map.insert(QStringLiteral("x"), at.x());
                map.insert(QStringLiteral("y"), at.y());
                map.insert(QStringLiteral("bytes"), bytes);
                send(QStringLiteral("imageDrop"), map);
            }
            // Also reached when no picture was found: nothing is sent then, but the drop still
            // counts as handled.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void RegisterPencilPlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    messenger->setMethodHandler(QString::fromLatin1(PencilBridge::kChannel),
                                [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                    // "attach": an editor is open; the bridge is always on.
                                    Q_UNUSED(call);
                                    reply(engine::MethodResult::success());
                                });
    // The handler is set before this test, so calls are answered even without a view; only the
    // event watching needs one.
    QWidget* view = registrar->view();
    if (!view)
        return;
    // Lives with the view.
    new PencilBridge(messenger, view->window(), view);
}

}  // namespace quillvane
