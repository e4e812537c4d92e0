/*
 * Builds a sheet's confirm control from three nested parts: the outer widget holds the action and
 * the enabled state, the kit's navigation motion inside it handles the press, and ConfirmButton,
 * made by the motion's builder, paints the circle and glyph. A tap goes from the button to the
 * motion's performAction(), whose onPressed option leads back to confirm(); the accessible button
 * calls confirm() directly. Whether there is an action is fixed at construction and settles the
 * initial enabled state and the drag claim.
 */
#include "design/NotesSheetConfirm.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QEvent>
#include <QPainter>

namespace notes {

namespace {

// The round check button inside the motion: it taps through the motion, and claims
// drags that start on it so that they never move the sheet.
class ConfirmButton : public QWidget {
public:
    ConfirmButton(series::SeriesGlassNavigationMotion& motion, bool claimsDrags) : motion_(&motion) {
        setFixedSize(NotesSheetConfirm::kButtonSize, NotesSheetConfirm::kButtonSize);
        glyph_ = new series::SeriesGlyph(QStringLiteral("check_rounded"), NotesSheetConfirm::kIconSize,
                                         NotesSheetConfirm::kForeground, this);
        // Presses on the glyph go to the button beneath it, where the recognisers sit.
        glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // (50 - 30) / 2 leaves 10 pixels on every side of the glyph.
        const int inset = (NotesSheetConfirm::kButtonSize - NotesSheetConfirm::kIconSize) / 2;
        glyph_->setGeometry(inset, inset, NotesSheetConfirm::kIconSize, NotesSheetConfirm::kIconSize);
        series::PointerArea* area = series::PointerArea::attach(this);
        auto* tap = new series::TapRecognizer(this);
        area->addRecognizer(tap);
        QObject::connect(tap, &series::TapRecognizer::tap, this, [this] {
            if (motion_ && motion_->hasTapHandler())
                motion_->performAction();
        });
        if (claimsDrags) {
            for (auto axis : {series::DragRecognizer::Axis::Vertical, series::DragRecognizer::Axis::Horizontal})
                area->addRecognizer(new series::DragRecognizer(axis, this));
        }
        // The motion decides the icon's opacity and the button copies it at each change; the
        // circle behind the glyph is not faded here.
        QObject::connect(&motion, &series::SeriesGlassNavigationMotion::presentationChanged, this, [this] {
            if (motion_)
                glyph_->setOpacity(motion_->iconOpacity());
        });
    }

    QSize sizeHint() const override { return QSize(NotesSheetConfirm::kButtonSize, NotesSheetConfirm::kButtonSize); }

    // Without an action the button takes the disabled colours of filled icon buttons:
    // on-surface at 0.12 behind the glyph at 0.38.
    QColor background() const {
        if (isEnabled())
            return QColor::fromRgba(NotesSheetConfirm::kColor);
        return QColor::fromRgba(series::withOpacity(series::Theme::of(this).colorScheme.onSurface, 0.12));
    }
    QRgb foreground() const {
        if (isEnabled())
            return NotesSheetConfirm::kForeground;
        return series::withOpacity(series::Theme::of(this).colorScheme.onSurface, 0.38);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background());
        painter.drawEllipse(QRectF(rect()));
    }
    void changeEvent(QEvent* event) override {
        // Disabling an ancestor also reaches this button as an EnabledChange, so setEnabled() on
        // the outer control is enough to recolour the circle and the glyph.
        if (event->type() == QEvent::EnabledChange) {
            glyph_->setColor(foreground());
            update();
        }
        QWidget::changeEvent(event);
    }
    // The theme is known once the button is in its window.
    void showEvent(QShowEvent* event) override {
        glyph_->setColor(foreground());
        QWidget::showEvent(event);
    }

private:
    // Guarded because the button does not own the motion; both handlers check it before use.
    QPointer<series::SeriesGlassNavigationMotion> motion_;
    series::SeriesGlyph* glyph_ = nullptr;
};

}  // namespace

NotesSheetConfirm::NotesSheetConfirm(std::function<void()> onConfirm, const QString& label, const QString& buttonKey,
                                     QWidget* parent)
    : QWidget(parent), onConfirm_(std::move(onConfirm)), label_(label) {
    // One button named by the label, enabled only with an action.
    series::SeriesAccessibleButton::attach(this, [this] { return hasAction() && isEnabled(); }, [this] { confirm(); });
    setAccessibleName(label);
    const bool enabled = bool(onConfirm_);

    series::SeriesGlassNavigationMotion::Options options;
    // Left empty without an action, so the motion has nothing to run.
    if (enabled)
        options.onPressed = [this] { confirm(); };
    options.isNavigationControl = true;
    options.animated = true;
    options.fadeOnAction = true;
    options.followsDrag = true;
    options.destinationLabel = label;
    options.menuColor = QColor::fromRgba(kColor);
    options.menuTextColor = QColor(Qt::white);
    // The builder captures enabled and buttonKey by value, so it does not depend on the
    // constructor's arguments still being alive when it runs; button_ follows the button it made
    // last.
    auto* motion = new series::SeriesGlassNavigationMotion(
        std::move(options),
        [this, enabled, buttonKey](series::SeriesGlassNavigationMotion& m) -> QWidget* {
            auto* button = new ConfirmButton(m, enabled);
            if (!buttonKey.isEmpty())
                button->setObjectName(buttonKey);
            button_ = button;
            return button;
        },
        this);
    motion->setGeometry(kSpace, kSpace, kButtonSize, kButtonSize);
    // The 7 pixels around the button take the motion's growth.
    motion->setEffectTarget(this);
    motion_ = motion;
    setFixedSize(sizeHint());
    // Passes the disabled state down to the motion and the button, which picks its colours from
    // isEnabled().
    setEnabled(enabled);
}

// Both conditions are checked here because the accessible button, the motion and outside callers
// all arrive at this method, and the control may have been disabled since it was built.
void NotesSheetConfirm::confirm() {
    if (onConfirm_ && isEnabled())
        onConfirm_();
}

// 50 + 2 × 7 makes 64 each way.
QSize NotesSheetConfirm::sizeHint() const { return QSize(kButtonSize + 2 * kSpace, kButtonSize + 2 * kSpace); }

QSize NotesSheetConfirm::minimumSizeHint() const { return sizeHint(); }

}  // namespace notes
