/*
 * Builds a sheet header as two nested layers. The outer widget fixes the height, decides which
 * side a close button goes to and stretches the frost over itself on each resize; a private stack
 * inside the frost places the title and the controls. The side must be settled before the stack is
 * built, since the stack takes its own pointers and isn't told of later changes. isCloseButton
 * recognises what closeButton makes by its glyph's name.
 */
#include "design/NotesStandardSheetHeader.h"

#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetTitle.h"

#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"

#include <QResizeEvent>

#include <algorithm>

namespace notes {

namespace {

// The stack inside the frost: title centred with side padding, controls at the edges.
class HeaderStack : public QWidget {
public:
    HeaderStack(QWidget* title, QWidget* leading, QWidget* trailing)
        : title_(title), leading_(leading), trailing_(trailing) {
        // Each of the three may be null. Reparenting hands the given widgets to the stack, which
        // then deletes them with itself.
        for (QWidget* w : {title, leading, trailing}) {
            if (w)
                w->setParent(this);
        }
        if (title && !title->accessibleName().isEmpty())
            title->setProperty("seriesRole", QStringLiteral("title"));
    }

    // The controls don't count here: they lie inside the 56 pixels kept free on both sides of the
    // title.
    QSize sizeHint() const override {
        int w = 2 * NotesStandardSheetHeader::kTitlePadding;
        if (title_)
            w += title_->sizeHint().width();
        return QSize(w, NotesStandardSheetHeader::kHeight);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int h = height();
        if (title_) {
            const int padding = NotesStandardSheetHeader::kTitlePadding;
            // A title taller than the header is cut to its height, and the rest is centred: a hint
            // of 30 in 72 gives a top of 21. At a width of 400 the title runs from 56 to 344;
            // below 112 its width is held at 0 instead of turning negative.
            const int th = std::min(h, title_->sizeHint().height());
            title_->setGeometry(padding, (h - th) / 2, std::max(0, width() - 2 * padding), th);
        }
        if (leading_) {
            const QSize s = leading_->sizeHint().boundedTo(QSize(width(), h));
            leading_->setGeometry(NotesStandardSheetHeader::kEdge, (h - s.height()) / 2, s.width(), s.height());
        }
        if (trailing_) {
            const QSize s = trailing_->sizeHint().boundedTo(QSize(width(), h));
            // Measured from the right edge: a control 44 wide in a header of 400 starts at 400 - 8
            // - 44 = 348.
            trailing_->setGeometry(width() - NotesStandardSheetHeader::kEdge - s.width(), (h - s.height()) / 2,
                                   s.width(), s.height());
        }
    }

private:
    // These become null when a widget is deleted elsewhere, so the null checks in resizeEvent
    // cover that case as well as a widget that was not given.
    QPointer<QWidget> title_, leading_, trailing_;
};

}  // namespace

NotesStandardSheetHeader::NotesStandardSheetHeader(QWidget* title, QWidget* leading, QWidget* trailing,
                                                   QWidget* parent)
    : QWidget(parent), title_(title), leading_(leading), trailing_(trailing) {
    setObjectName(QStringLiteral("notes-standard-sheet-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    // A close button always sits on the right.
    if (!trailing_ && leading_ && isCloseButton(leading_)) {
        // Only a lone control moves. With a trailing control present, a leading close button stays
        // on the left.
        trailing_ = leading_;
        leading_ = nullptr;
    }
    frost_ = new NotesFrostedHeader(new HeaderStack(title_, leading_, trailing_), this);
    // Gives the frost a geometry at once, before the first resize event arrives.
    frost_->setGeometry(rect());
}

NotesStandardSheetHeader* NotesStandardSheetHeader::withTitle(const QString& title, QWidget* leading,
                                                              QWidget* trailing, QWidget* parent) {
    return new NotesStandardSheetHeader(notesSheetTitle(title), leading, trailing, parent);
}

bool NotesStandardSheetHeader::isCloseButton(const QWidget* control) {
    // The cast of a null control gives null, so null counts as no close button. The same holds
    // below for a button without a glyph icon.
    const auto* button = qobject_cast<const series::SeriesGlassIconButton*>(control);
    if (!button)
        return false;
    const auto* glyph = qobject_cast<const series::SeriesGlyph*>(button->icon());
    return glyph && (glyph->name() == QLatin1String("close") || glyph->name() == QLatin1String("close_rounded"));
}

QWidget* NotesStandardSheetHeader::closeButton(const QString& tooltip, std::function<void()> onClose,
                                               std::optional<double> iconSize) {
    // The new button has no parent yet; a header that it is given to adopts it. Without a size the
    // glyph takes its default, while the options keep the empty value.
    auto* glyph = new series::SeriesGlyph(QStringLiteral("close"), iconSize.value_or(series::SeriesGlyph::kDefaultSize));
    series::SeriesGlassIconButton::Options options;
    options.onPressed = std::move(onClose);
    options.tooltip = tooltip;
    options.iconSize = iconSize;
    return new series::SeriesGlassIconButton(glyph, std::move(options));
}

QSize NotesStandardSheetHeader::sizeHint() const { return QSize(frost_->sizeHint().width(), kHeight); }

// A minimum width of 0 lets the sheet get narrower than the title's hint.
QSize NotesStandardSheetHeader::minimumSizeHint() const { return QSize(0, kHeight); }

void NotesStandardSheetHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frost_->setGeometry(rect());
}

}  // namespace notes
