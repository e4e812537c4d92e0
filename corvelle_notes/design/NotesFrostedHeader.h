#pragma once

// The frosted header: a sheet header that turns from opaque sheet colour into
// translucent glass as the sheet's content scrolls under it.

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace series {
class ObservableReal;
class SeriesBackdrop;
}  // namespace series

namespace notes {

// The frost fraction f is the header scroll fraction of the sheet around the header
// (0 at the top, 1 from 24 pixels of scroll on), 0 outside any scroll surface. Behind
// the child the header draws what lies beneath blurred with sigma 9 f and, over it, the
// form-sheet colour at alpha 1 - 0.62 f; inside a tool popover it adds no tint, and the
// popover's card (its glass, or its sheet colour) shows through. On a phone inside a form
// sheet its two top corners are rounded to 32 like the sheet's; elsewhere it is square.
// The header is the drag handle of its sheet.
//
// The blur is drawn from the sheet's one sigma-9 backdrop image at opacity f rather
// than blurred again for every f, and it is captured through the kit's backdrop cache:
// scrolling the content beneath asks for one new capture, never one per paint.
class NotesFrostedHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxSigma = 9;
    static constexpr double kClearedTint = 0.62;
    static constexpr double kPhoneCornerRadius = 32;

    explicit NotesFrostedHeader(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The content, laid over the whole header; the header takes its height.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    // The frost fraction in use, 0..1.
    double fraction() const;
    // The blur sigma the frost stands for: 9 f.
    double blurSigma() const { return kMaxSigma * fraction(); }
    // notesFormSheetColor at alpha 1 - 0.62 f; at alpha 0 inside a tool popover.
    QColor tint() const;
    // Whether the two top corners are rounded (form sheet on a phone).
    bool roundedTop() const;
    QPainterPath clipPath() const;

    series::SeriesBackdrop* backdrop() const { return backdrop_; }

    // The alpha of the tint and the sigma of the blur for a fraction.
    static double tintAlphaFor(double fraction);
    static double sigmaFor(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void updateShape();

    QPointer<QWidget> child_;
    QPointer<series::ObservableReal> fraction_;
    QMetaObject::Connection fractionConnection_;
    series::SeriesBackdrop* backdrop_ = nullptr;
};

}  // namespace notes
