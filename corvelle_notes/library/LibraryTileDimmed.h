#pragma once

// A grid tile: its content fills it; when dimmed, a black overlay at 0x14 alpha in the
// highlight's shape lies over the content and lets pointers through.
//
// A widget paints only inside itself, so the overlay shows the part of that shape that lies
// on the tile (all of it: the shape reaches 12 beyond every edge).

#include <QPointer>
#include <QWidget>

namespace notes {

class LibraryTileDimmed : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kOverlay = 0x14000000;

    LibraryTileDimmed(QWidget* content, bool dimmed, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool dimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);
    // The overlay widget (shown only while dimmed).
    QWidget* overlay() const { return overlay_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> content_;
    QWidget* overlay_;
    bool dimmed_;
};

}  // namespace notes
