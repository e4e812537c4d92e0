#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTabletEvent>

class QMimeData;
class QWidget;

namespace engine {
class Messenger;
}

namespace quillvane {

// The native side of the stylus channel "corvelle.notes/pencil". It answers "attach";
// it takes images dropped on the main window (image data, or local files read up to
// kDropFileCap bytes; remote addresses are ignored) and sends one "imageDrop" {x, y,
// bytes} per image, in the window's logical coordinates; and it sends "toggleEraser" for
// a press of the pen's barrel button (consumed: it never becomes a contact) and for a
// change between the pen's tip and its eraser end.
class PencilBridge : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "corvelle.notes/pencil";
    // One byte more than a notebook can take: a file read this far (a longer one is cut
    // here) is refused by the editor with the notebook's limit message.
    static constexpr qint64 kDropFileCap = 26'214'401;

    // Watches `window` for drops and the application for tablet events.
    PencilBridge(engine::Messenger* messenger, QWidget* window, QObject* parent = nullptr);
    ~PencilBridge() override;

    // The images of a drop: encoded image data as it came, else the image re-encoded as
    // PNG, else the local files that hold a picture (each read up to kDropFileCap bytes).
    static QList<QByteArray> droppedImages(const QMimeData& data);
    // Whether the data holds anything droppedImages might take.
    static bool mayHoldImages(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(const QString& method, const QCborValue& arguments = {});
    bool tablet(QTabletEvent* event);

    engine::Messenger* messenger_;
    QPointer<QWidget> window_;
    // The end of the pen last seen (tip or eraser), per device.
    QHash<qint64, QPointingDevice::PointerType> ends_;
    // The tablet event last handled: a widget's parent sees the same event again.
    struct TabletKey {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        Qt::MouseButton button = Qt::NoButton;
        QPointingDevice::PointerType end = QPointingDevice::PointerType::Unknown;
        quint64 timestamp = 0;
        bool operator==(const TabletKey&) const = default;
    };
    TabletKey lastTablet_;
    bool lastConsumed_ = false;
};

}  // namespace quillvane
