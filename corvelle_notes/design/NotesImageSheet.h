#pragma once

// The image viewer of photos and lassoed regions: a form sheet holding a dialog whose
// body is the image, centred, in a pan-and-zoom viewer.

#include <QFuture>
#include <QImage>
#include <QPointF>
#include <QVariant>
#include <QWidget>

namespace series {
class ScaleRecognizer;
}

namespace notes {

class GlassDialog;

// Shows an image fitted into its bounds and centred, zoomed between a minimum and a
// maximum scale about a focal point and panned while zoomed in. Pinches and trackpad
// zooms scale, one pointer pans, the mouse wheel zooms about the cursor.
class NotesImageViewer : public QWidget {
    Q_OBJECT
public:
    NotesImageViewer(QImage image, double minScale = 1, double maxScale = 5, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    double minScale() const { return minScale_; }
    double maxScale() const { return maxScale_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }

    // Zooms to `scale` (kept within the limits) keeping the image point under `focal`
    // (widget coordinates) where it is.
    void zoomTo(double scale, QPointF focal);
    // Moves the image; it never leaves a gap at an edge it covers.
    void panBy(QPointF delta);
    // The image's rectangle on the widget now.
    QRectF imageRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void transformChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF fittedRect() const;
    void clampOffset();

    QImage image_;
    double minScale_;
    double maxScale_;
    double scale_ = 1;
    QPointF offset_;
    double gestureStartScale_ = 1;
    series::ScaleRecognizer* gesture_ = nullptr;
};

// The dialog of the image sheet (built by showNotesImageSheet; screens that host it in
// a route of their own use it directly).
GlassDialog* notesImageSheetDialog(QImage image, const QString& title, double maxScale = 5, double minScale = 1);

// Opens the image sheet. The application uses "画像" for photos (default scales) and
// "囲った範囲" for a lassoed region (0.5 to 6).
QFuture<QVariant> showNotesImageSheet(QWidget* context, QImage image, const QString& title, double maxScale = 5,
                                      double minScale = 1);

}  // namespace notes
