// A small window to drag a picture from, for the journeys on a virtual screen: a press
// inside it starts a drag (XDND on X11) carrying the PNG file given as its one argument,
// as its bytes ("image/png") and as a local file address. It prints where the drag ended.
//   drag-source <picture.png> [x y]   (the window's place on the screen; 0 0 by default)
// Built by the journey that uses it:
//   g++ -std=c++20 -fPIC drag-source.cpp $(pkg-config --cflags --libs Qt6Widgets) -o drag-source

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include <cstdio>

namespace {

class Source : public QLabel {
public:
    explicit Source(QString path) : path_(std::move(path)) {
        setPixmap(QPixmap(path_).scaled(120, 120, Qt::KeepAspectRatio));
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: #ffe0b0; border: 2px solid #c08040;"));
        setFixedSize(160, 160);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), file.readAll());
        data->setUrls({QUrl::fromLocalFile(path_)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(pixmap().scaled(48, 48, Qt::KeepAspectRatio));
        // The button stays held (the press's implicit grab): the drag follows the pointer.
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %s\n", action == Qt::CopyAction ? "copied" : "ignored");
        std::fflush(stdout);
    }

private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drag-source <picture.png> [x y]\n");
        return 2;
    }
    Source source(QString::fromLocal8Bit(argv[1]));
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (argc >= 4)
        source.move(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
    source.show();
    return app.exec();
}
