/*
 * Turns taps and key presses into edits of a shared NotePage, and supplies the preview, name
 * field, swatch, wrapping row, collapsible section and rule slider for the same forms. A choice
 * field opens the glass choices, a future brings the chosen value back to choose(), and the
 * picker's callback changes the page in place before it calls the owner. The pickers do not redraw
 * themselves after an edit: the owner has to call refresh(), which derives label, value, choices
 * and enabled state from the page again. The pickers dereference the page as soon as they are
 * constructed, so it must not be null.
 */
#include "design/NotebookPaperControls.h"

#include "design/NotesHapticSlider.h"

#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "ink/InkPainter.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "engine/Futures.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace notes {

namespace {

// Starts from the widget's own font so that family and style carry over; without a widget it falls
// back to the default QFont.
QFont captionFont(const QWidget* widget) {
    QFont font = widget ? widget->font() : QFont();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Rounds each side to a whole number for display only: a page of 700.4 by 900.6 reads "700 × 901",
// while the page keeps its exact size.
QString roundedSize(const NotePage& page) {
    return QString::number(std::lround(page.width)) + QStringLiteral(" × ") + QString::number(std::lround(page.height));
}

// Matches by the names used in paperSizeTable(), so renaming the square entry there without
// changing the literal here would give it the portrait icon.
QString sizeIcon(const QString& name) {
    if (name == QStringLiteral("正方形"))
        return QStringLiteral("paper-square");
    if (name == kWhiteboardSizeName)
        return QStringLiteral("paper-landscape");
    return QStringLiteral("paper-portrait");
}

// Builds one row of the glass choices. The value is what comes back to PaperChoiceField::choose(),
// so it has to be something the field's onChanged can read: a size name, a bool or a pattern id in
// this code.
series::SeriesChoiceOption choiceOption(const QVariant& value, const QString& label, const QString& icon,
                                        std::optional<QString> description, const QString& key) {
    series::SeriesChoiceOption option;
    option.value = value;
    option.label = series::SeriesView::text(label);
    // An empty name leaves the option without an icon, as the rows of the pattern picker need.
    // Otherwise the option gets a factory, not a widget, and the name is captured by value because
    // the factory runs after this function has returned.
    if (!icon.isEmpty()) {
        option.icon = series::SeriesView::widget([icon]() -> QWidget* { return new NotesIcon(icon, std::nullopt, false, 24); });
    }
    option.description = std::move(description);
    option.key = key;
    return option;
}

}  // namespace

// Built on first use and kept until the program ends, so the returned reference stays valid. Each
// entry must have its short side as the width, because currentPaperSizeName() compares the width
// with a page's short side; an entry given in landscape would not be recognised.
const QList<PaperSizeEntry>& paperSizeTable() {
    static const QList<PaperSizeEntry> table{
        {QStringLiteral("A4"), QSizeF(800, 1132), QStringLiteral("210 × 297 mm")},
        {QStringLiteral("A5"), QSizeF(566, 800), QStringLiteral("148 × 210 mm")},
        {QStringLiteral("B5"), QSizeF(692, 980), QStringLiteral("182 × 257 mm")},
        {QStringLiteral("レター"), QSizeF(816, 1056), QStringLiteral("216 × 279 mm")},
        {QStringLiteral("正方形"), QSizeF(800, 800), QStringLiteral("縦横が同じ長さ")},
    };
    return table;
}

// The id is what a page stores in its paper field and what a chosen row hands back; the label is
// for display. Changing an id therefore makes pages that already hold it show as unknown.
const QList<PaperPattern>& paperPatterns() {
    static const QList<PaperPattern> patterns{
        {QStringLiteral("plain"), QStringLiteral("無地")},    {QStringLiteral("ruled"), QStringLiteral("横罫")},
        {QStringLiteral("grid"), QStringLiteral("方眼")},     {QStringLiteral("dots"), QStringLiteral("ドット")},
        {QStringLiteral("cornell"), QStringLiteral("コーネル")}, {QStringLiteral("english"), QStringLiteral("英語")},
        {QStringLiteral("music"), QStringLiteral("五線譜")},
    };
    return patterns;
}

QString paperPatternLabel(const QString& id) {
    for (const PaperPattern& pattern : paperPatterns()) {
        if (pattern.id == id)
            return pattern.label;
    }
    return kCustomSizeName;
}

QString currentPaperSizeName(const NotePage& page) {
    if (page.whiteboard)
        return kWhiteboardSizeName;
    // Sorting the sides makes the match independent of orientation: a page of 1132 × 800 gives
    // short 800 and long 1132, which is A4.
    const double shortSide = std::min(page.width, page.height);
    const double longSide = std::max(page.width, page.height);
    for (const PaperSizeEntry& entry : paperSizeTable()) {
        // The comparison is exact. That works for sizes set by applyPaperSize(), which copies the
        // table's numbers; a page of 800.4 × 1132 is reported as a custom size.
        if (entry.size->width() == shortSide && entry.size->height() == longSide)
            return entry.name;
    }
    return kCustomSizeName;
}

QList<PaperSizeEntry> paperSizeChoices(const NotePage& page, bool allowWhiteboard) {
    // A copy, so the entries appended below do not reach the shared table.
    QList<PaperSizeEntry> choices = paperSizeTable();
    const QString current = currentPaperSizeName(page);
    // A whiteboard page keeps its entry even where whiteboards are not offered, so that the
    // current value is present among the choices.
    if (allowWhiteboard || page.whiteboard)
        choices.append({kWhiteboardSizeName, std::nullopt, QStringLiteral("自由に広がるキャンバス")});
    if (current == kCustomSizeName)
        choices.append({kCustomSizeName, std::nullopt, roundedSize(page)});
    return choices;
}

// Does not tell the caller whether anything changed, so PaperSizePicker calls its owner after each
// choice, even when the same size is picked again.
void applyPaperSize(NotePage& page, const QString& name) {
    // These two names have no size of their own, so only the flag changes. Width and height
    // survive a switch to whiteboard, and choosing a sized entry later still sees the old
    // orientation.
    if (name == kWhiteboardSizeName || name == kCustomSizeName) {
        page.whiteboard = name == kWhiteboardSizeName;
        return;
    }
    for (const PaperSizeEntry& entry : paperSizeTable()) {
        if (entry.name != name)
            continue;
        page.whiteboard = false;
        // Table sizes are portrait, so a landscape page takes them with the sides exchanged: a
        // page of 1132 × 800 set to A5 becomes 800 × 566. A square page counts as portrait here,
        // so going from landscape A4 to square and back to A4 ends at 800 × 1132.
        if (page.width > page.height) {
            page.width = entry.size->height();
            page.height = entry.size->width();
        } else {
            page.width = entry.size->width();
            page.height = entry.size->height();
        }
        return;
    }
}

// Equal sides count as portrait.
bool isLandscapePage(const NotePage& page) { return page.width > page.height; }

// Compares before it swaps, because a swap without the check would turn a page away from the
// orientation asked for. The result lets the caller skip its notification when the page already
// fits.
bool applyPaperOrientation(NotePage& page, bool landscape) {
    if (landscape == isLandscapePage(page))
        return false;
    std::swap(page.width, page.height);
    return true;
}

// The returned widget has to remain a QLabel: NotebookNameField casts it back with static_cast to
// change its text and to set its buddy.
QWidget* makeNotebookFormLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont(parent));
    label->setContentsMargins(0, 0, 0, 10);
    return label;
}

QWidget* makePaperControlLabel(const QString& label, QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* caption = new QLabel(label, box);
    caption->setFont(captionFont(box));
    column->addWidget(caption);
    // Adding the child to the layout reparents it to the box. That is why the pickers can create
    // their field without a parent and still have it deleted along with them.
    column->addWidget(child);
    return box;
}

// PaperChoiceField -------------------------------------------------------------------------

PaperChoiceField::PaperChoiceField(Options options, QWidget* parent) : QWidget(parent) {
    // Strong focus lets the field be reached by Tab as well as by click; keyPressEvent() depends
    // on it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOptions(std::move(options));
}

// Replaces the whole set, callback included, so callers fill in a complete Options each time. The
// widget's enabled state and its accessible name follow the new options.
void PaperChoiceField::setOptions(Options options) {
    options_ = std::move(options);
    setEnabled(options_.enabled);
    setAccessibleName(options_.label);
    update();
}

QSize PaperChoiceField::sizeHint() const { return QSize(200, kHeight); }

void PaperChoiceField::open() {
    // Both flags are needed: isEnabled() is also false when an ancestor is disabled, which
    // options_.enabled does not show.
    if (!options_.enabled || !isEnabled())
        return;
    NotesGlassChoicesArgs args;
    args.textOnly = options_.textOnly;
    args.value = options_.value;
    args.width = 280;
    // The choices finish later, and the field may have been deleted by then, for example when its
    // form closes. The guarded pointer turns null in that case and the callback does nothing.
    QPointer<PaperChoiceField> self(this);
    engine::whenDone(showNotesGlassChoices(this, series::seriesAnchorRect(this), options_.options, args),
                     [self](QFuture<std::optional<series::SeriesChoiceResult>> chosen) {
                         // The order matters: result() may be read only once the future is known
                         // to hold one, so cancellation and an empty future are ruled out first.
                         // An empty optional means that no value was chosen and also leaves the
                         // page as it is.
                         if (!self || chosen.isCanceled() || chosen.resultCount() == 0 || !chosen.result())
                             return;
                         self->choose(chosen.result()->value);
                     });
}

// Passes the value on without comparing it with the current one and without touching options_; the
// label changes when the owner refreshes the picker.
void PaperChoiceField::choose(const QVariant& value) {
    if (options_.onChanged)
        options_.onChanged(value);
}

void PaperChoiceField::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release inside the box, so dragging off the field before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void PaperChoiceField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open();
        return;
    }
    // Other keys go to the base class, which leaves them unhandled so that a parent can still
    // react to them.
    QWidget::keyPressEvent(event);
}

void PaperChoiceField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    const QRgb onSurface = scheme.onSurface;
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // Half a pixel inwards puts the centre line of the 1-wide pen on pixel centres, which keeps
    // the straight edges sharp and the whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(onSurface, 0.3)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 14, 14);
    double x = 12;
    if (!options_.icon.isEmpty()) {
        // Rendered for the screen's pixel ratio and then drawn into a 24 × 24 logical rectangle,
        // so the icon stays crisp on dense displays.
        const QImage icon = NotesIcon::render(options_.icon, 24, onSurface, false, devicePixelRatioF());
        painter.drawImage(QRectF(x, (height() - 24) / 2.0, 24, 24), icon);
        x += 24 + 8;
    }
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(onSurface));
    // Right margin 12, arrow 20 and gap 4 make 36. In a field 200 wide with an icon the text
    // starts at 44 and gets 200 − 44 − 36 = 120; a longer label is elided. The clamp to 0 covers a
    // field narrower than these parts.
    const double arrowRoom = 12 + 20 + 4;
    const QRectF textRect(x, 0, std::max(0.0, width() - x - arrowRoom), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(options_.label, Qt::ElideRight, int(textRect.width())));
    // The expand-more arrow, 20 wide.
    const QPointF centre(width() - 12 - 10, height() / 2.0);
    QPen pen(QColor::fromRgba(onSurface), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(QList<QPointF>{centre + QPointF(-5, -2.5), centre + QPointF(0, 2.5), centre + QPointF(5, -2.5)});
}

// Pickers ----------------------------------------------------------------------------------

PaperSizePicker::PaperSizePicker(PaperPickerInputs inputs, bool allowWhiteboard, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), allowWhiteboard_(allowWhiteboard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new PaperChoiceField({});
    column->addWidget(makePaperControlLabel(QStringLiteral("用紙サイズ"), field_, this));
    refresh();
}

void PaperSizePicker::setEnabledFlag(bool enabled) {
    inputs_.enabled = enabled;
    refresh();
}

// Rebuilds the field from the page. The object name follows the current size, such as
// "paper-size-A4", so a lookup by name has to use the size shown at that moment.
void PaperSizePicker::refresh() {
    const NotePage& page = *inputs_.page;
    const QString current = currentPaperSizeName(page);
    PaperChoiceField::Options options;
    options.label = current;
    options.value = current;
    options.icon = QStringLiteral("paper-portrait");
    for (const PaperSizeEntry& entry : paperSizeChoices(page, allowWhiteboard_))
        options.options.append(choiceOption(entry.name, entry.name, sizeIcon(entry.name), entry.description,
                                            QStringLiteral("paper-size-option-") + entry.name));
    options.enabled = inputs_.enabled;
    // The callback sits in the field's options, so it holds a guarded pointer to the picker
    // instead of a bare this.
    QPointer<PaperSizePicker> self(this);
    options.onChanged = [self](const QVariant& value) {
        if (!self)
            return;
        // The page changes before the owner is told, so that an owner which refreshes in its
        // callback already reads the new size.
        applyPaperSize(*self->inputs_.page, value.toString());
        if (self->inputs_.onChanged)
            self->inputs_.onChanged();
    };
    field_->setObjectName(QStringLiteral("paper-size-") + current);
    field_->setOptions(std::move(options));
}

PaperOrientationPicker::PaperOrientationPicker(PaperPickerInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new PaperChoiceField({});
    field_->setObjectName(QStringLiteral("paper-orientation-picker"));
    column->addWidget(makePaperControlLabel(QStringLiteral("向き"), field_, this));
    refresh();
}

void PaperOrientationPicker::setEnabledFlag(bool enabled) {
    inputs_.enabled = enabled;
    refresh();
}

void PaperOrientationPicker::refresh() {
    const NotePage& page = *inputs_.page;
    const bool landscape = isLandscapePage(page);
    PaperChoiceField::Options options;
    options.label = landscape ? QStringLiteral("横") : QStringLiteral("縦");
    options.value = landscape;
    options.icon = landscape ? QStringLiteral("paper-landscape") : QStringLiteral("paper-portrait");
    options.options = {
        choiceOption(false, QStringLiteral("縦"), QStringLiteral("paper-portrait"), std::nullopt,
                     QStringLiteral("paper-orientation-portrait")),
        choiceOption(true, QStringLiteral("横"), QStringLiteral("paper-landscape"), std::nullopt,
                     QStringLiteral("paper-orientation-landscape")),
    };
    // A page with equal sides would look the same after a turn, so the choice is closed for it.
    // Since this depends on the page, the picker must be refreshed after each size change.
    options.enabled = inputs_.enabled && page.width != page.height;
    QPointer<PaperOrientationPicker> self(this);
    options.onChanged = [self](const QVariant& value) {
        if (!self)
            return;
        // Picking the present orientation again returns false and does not disturb the owner.
        if (applyPaperOrientation(*self->inputs_.page, value.toBool()) && self->inputs_.onChanged)
            self->inputs_.onChanged();
    };
    field_->setOptions(std::move(options));
}

PaperDimensionsPicker::PaperDimensionsPicker(PaperPickerInputs inputs, bool allowWhiteboard, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Each picker gets its own copy of the inputs. The copies point to the same page, so both edit
    // one page, but the enabled flag is separate in each and has to be forwarded by
    // setEnabledFlag().
    size_ = new PaperSizePicker(inputs_, allowWhiteboard, this);
    orientation_ = new PaperOrientationPicker(inputs_, this);
    row->addWidget(size_, 1, Qt::AlignTop);
    row->addWidget(orientation_, 1, Qt::AlignTop);
    refresh();
}

void PaperDimensionsPicker::setEnabledFlag(bool enabled) {
    inputs_.enabled = enabled;
    size_->setEnabledFlag(enabled);
    orientation_->setEnabledFlag(enabled);
    refresh();
}

// Call after either picker has changed the page: a new size can alter the orientation picker's
// enabled state, and the whiteboard flag decides whether it is shown.
void PaperDimensionsPicker::refresh() {
    size_->refresh();
    orientation_->refresh();
    // A hidden widget takes no room in the layout, so the size picker gets the full width on a
    // whiteboard page.
    orientation_->setVisible(!inputs_.page->whiteboard);
}

NotebookPaperPicker::NotebookPaperPicker(PaperPickerInputs inputs, const QString& keyPrefix, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), keyPrefix_(keyPrefix) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeNotebookFormLabel(QStringLiteral("用紙"), this));
    field_ = new PaperChoiceField({}, this);
    column->addWidget(field_);
    refresh();
}

void NotebookPaperPicker::setEnabledFlag(bool enabled) {
    inputs_.enabled = enabled;
    refresh();
}

// Shows the label but keeps the id as the value. A page with an unknown id shows the custom label,
// and no row has a matching value.
void NotebookPaperPicker::refresh() {
    PaperChoiceField::Options options;
    options.label = paperPatternLabel(inputs_.page->paper);
    options.value = inputs_.page->paper;
    options.textOnly = true;
    for (const PaperPattern& pattern : paperPatterns())
        options.options.append(choiceOption(pattern.id, pattern.label, {}, std::nullopt, keyPrefix_ + pattern.id));
    options.enabled = inputs_.enabled;
    QPointer<NotebookPaperPicker> self(this);
    options.onChanged = [self](const QVariant& value) {
        if (!self)
            return;
        self->inputs_.page->paper = value.toString();
        if (self->inputs_.onChanged)
            self->inputs_.onChanged();
    };
    field_->setOptions(std::move(options));
}

// NotebookPaperPreview ---------------------------------------------------------------------

NotebookPaperPreview::NotebookPaperPreview(NotePagePtr page, QWidget* child, QWidget* parent)
    : QWidget(parent), page_(std::move(page)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the width: a preview laid out 480 wide is asked for its height and
    // answers 240.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setChild(child);
}

void NotebookPaperPreview::setPage(NotePagePtr page) {
    page_ = std::move(page);
    update();
}

void NotebookPaperPreview::setChild(QWidget* child) {
    // Without this check, setting the present child again would delete the very widget that is to
    // be shown.
    if (child_ == child)
        return;
    // The preview owns its child. The guarded pointer is null if the child was already deleted
    // elsewhere, and deleting null does nothing.
    delete child_;
    child_ = child;
    if (child_) {
        child_->setParent(this);
        child_->setGeometry(rect());
        // Needed because setParent() hides a widget, even one that was visible before.
        child_->show();
    }
    update();
}

std::pair<double, double> NotebookPaperPreview::placement(QSizeF box, QSizeF page) {
    // Avoids dividing by zero for a page without width: scale 1 and no offset.
    if (page.width() <= 0)
        return {1.0, 0.0};
    const double scale = box.width() / page.width();
    // The offset is negative when the page is taller than the box, which crops top and bottom
    // equally. A4 in 480 × 240: the scale is 480 / 800 = 0.6, the scaled height 679.2 and the
    // offset (240 − 679.2) / 2 = −219.6.
    return {scale, (box.height() - page.height() * scale) / 2};
}

void NotebookPaperPreview::resizeEvent(QResizeEvent*) {
    if (child_)
        child_->setGeometry(rect());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The clip path in paintEvent() does not reach child widgets, so the mask is what rounds the
    // corners of a child. It is tied to the size and has to be built again on each resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void NotebookPaperPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    if (!child_ && page_) {
        // The clip, offset and scale apply to the paper alone; restoring the painter afterwards
        // lets the border be drawn in widget coordinates at its true width of 1.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(box, Qt::white);
        const auto [scale, dy] = placement(box.size(), QSizeF(page_->width, page_->height));
        // Translate before scaling, because the offset is in widget pixels; the other way round it
        // would be multiplied by the scale. From here on the painter works in page coordinates.
        painter.translate(0, dy);
        painter.scale(scale, scale);
        InkPainterOptions options;
        // The preview is for the paper, so strokes and texts are switched off even when the page
        // has some.
        options.drawInk = false;
        options.showTexts = false;
        options.cacheStrokes = false;
        InkPainter(page_, options).paint(painter, QSizeF(page_->width, page_->height));
        painter.restore();
    }
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// NotebookNameField ------------------------------------------------------------------------

NotebookNameField::NotebookNameField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The cast relies on makeNotebookFormLabel() returning a QLabel.
    label_ = static_cast<QLabel*>(makeNotebookFormLabel(options_.label, this));
    field_ = new QLineEdit(this);
    if (!options_.key.isEmpty())
        field_->setObjectName(options_.key);
    // Also limits the starting text: 90 characters with a limit of 80 are cut to the first 80.
    field_->setMaxLength(options_.maxLength);
    field_->setPlaceholderText(options_.hint);
    field_->setText(options_.text);
    field_->setEnabled(options_.enabled);
    field_->setMinimumHeight(48);
    field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(127,127,127,0.45); border-radius: 12px;"
                                         " padding: 0 12px; background: transparent; font-size: 16px; }"));
    // With a buddy set, an ampersand in the label marks a shortcut key that moves the focus to the
    // field.
    label_->setBuddy(field_);
    error_ = new QLabel(this);
    error_->setObjectName(options_.key.isEmpty() ? QStringLiteral("name-field-error") : options_.key + QStringLiteral("-error"));
    error_->setWordWrap(true);
    error_->setContentsMargins(12, 6, 12, 0);
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.error));
    error_->setPalette(errorPalette);
    // Hidden until setErrorText() gives a text, so the form keeps no empty line for it.
    error_->hide();
    column->addWidget(label_);
    column->addWidget(field_);
    column->addWidget(error_);
    // textEdited is sent for the user's typing but not for setText(), so code that sets the text
    // does not trigger onChanged.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (options_.onChanged)
            options_.onChanged(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (options_.onSubmitted)
            options_.onSubmitted();
    });
    // Focus given to the whole widget goes on to the line edit.
    setFocusProxy(field_);
}

void NotebookNameField::setLabel(const QString& label) {
    options_.label = label;
    label_->setText(label);
}

void NotebookNameField::setErrorText(const std::optional<QString>& error) {
    error_->setText(error.value_or(QString()));
    // An empty text counts as no error, so either form clears the message.
    error_->setVisible(error.has_value() && !error->isEmpty());
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// form is not yet on screen, and an error set early would then be reported as empty.
QString NotebookNameField::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// Disables just the line edit; the caption and any error text keep their normal look.
void NotebookNameField::setEditable(bool enabled) {
    options_.enabled = enabled;
    field_->setEnabled(enabled);
}

// NotebookColorSwatch ----------------------------------------------------------------------

NotebookColorSwatch::NotebookColorSwatch(quint32 color, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), color_(color), onTap_(std::move(onTap)) {
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void NotebookColorSwatch::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void NotebookColorSwatch::tap() {
    // Checked here because tap() is public: a direct call on a disabled swatch does nothing
    // either.
    if (isEnabled() && onTap_)
        onTap_();
}

void NotebookColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void NotebookColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
    // The top byte of the colour is its alpha, so a value written without one, such as 0x00FF0000,
    // would paint as fully transparent.
    painter.setBrush(QColor::fromRgba(color_));
    painter.drawEllipse(inner);
    if (selected_) {
        const QRgb ring = series::SeriesTheme::isDark(this) ? 0xFFFFFFFF : series::SeriesTheme::of(this).colorScheme.primary;
        painter.setPen(QPen(QColor::fromRgba(ring), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is 40 across with a pen of 2, so its inner edge has radius 19. The colour disc
        // with its outline reaches 16.5, which leaves a gap of 2.5 between them.
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

// NotebookWrapRow --------------------------------------------------------------------------

NotebookWrapRow::NotebookWrapRow(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the child by making it its own. The child is shown explicitly because reparenting
// hides it, and updateGeometry() makes the surrounding layout ask for the size again.
void NotebookWrapRow::addItem(QWidget* child) {
    child->setParent(this);
    child->show();
    items_.append(child);
    updateGeometry();
}

// Flows the children from left to right and returns the height used; with apply false it only
// measures. Measuring and placing share this one loop so that the height promised to the layout
// fits the later arrangement.
int NotebookWrapRow::place(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QPointer<QWidget>& item : items_) {
        // Deleted and hidden children are skipped entirely, so they leave no gap.
        if (!item || item->isHidden())
            continue;
        const QSize size = item->sizeHint();
        // With width 100, spacing 10 and three items of 44 × 44, the second ends at 54 + 44 = 98
        // and fits; the third would end at 152 and starts a row at y = 54, for a height of 98. The
        // test x > 0 keeps an item wider than the row at the start of its row instead of leaving
        // an empty row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + spacing_;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

int NotebookWrapRow::heightForWidth(int width) const { return place(width, false); }

QSize NotebookWrapRow::sizeHint() const {
    int width = 0;
    for (const QPointer<QWidget>& item : items_) {
        if (item && !item->isHidden())
            width += item->sizeHint().width() + spacing_;
    }
    // Removes the spacing counted after the last item: three items of 44 with spacing 10 give 162
    // − 10 = 152, just enough for one row. Without items the clamp turns −10 into 0.
    width = std::max(0, width - spacing_);
    return QSize(width, place(width, false));
}

// Far smaller than the one-row width of sizeHint(), so that a layout may narrow the row and make
// it wrap.
QSize NotebookWrapRow::minimumSizeHint() const { return QSize(44, 44); }

void NotebookWrapRow::resizeEvent(QResizeEvent*) { place(width(), true); }

// NotebookFormSection ----------------------------------------------------------------------

namespace {

// Known only inside this source, which is why the section stores it as a plain QWidget and casts
// it back. It reports taps through a function and does not change its own state.
class SectionHeader : public QWidget {
public:
    SectionHeader(const QString& title, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), title_(title), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(48);
        setAccessibleName(title);
    }
    // Set by NotebookFormSection::setExpanded(), which must also call update(), since a plain
    // field does not cause a repaint.
    bool open = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRgb onSurface = series::SeriesTheme::of(this).colorScheme.onSurface;
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.setFont(captionFont(this));
        painter.setPen(QColor::fromRgba(onSurface));
        painter.drawText(QRectF(0, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
        const QPointF centre(width() - 12, height() / 2.0);
        QPen pen(QColor::fromRgba(onSurface), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The y axis points down. Closed, the middle point lies 2.5 below the centre and the arrow
        // points down; open, the sign flips and it points up.
        const double d = open ? -2.5 : 2.5;
        painter.drawPolyline(QList<QPointF>{centre + QPointF(-5, -d), centre + QPointF(0, d), centre + QPointF(5, -d)});
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onTap_)
            onTap_();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QString title_;
    std::function<void()> onTap_;
};

}  // namespace

NotebookFormSection::NotebookFormSection(const QString& title, const QString& key, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Capturing this is sound because the header is a child of the section and is deleted with it.
    header_ = new SectionHeader(title, [this] { setExpanded(!expanded_); }, this);
    column->addWidget(header_);
    // The section takes over the content, which must not be null.
    content_->setParent(this);
    column->addWidget(content_);
    // Matches the initial false of expanded_ and of the header's open flag.
    content_->hide();
}

// The one place that changes the state, which keeps the flag, the arrow and the content's
// visibility in step. Hidden content takes no room, so the section shrinks to its header.
void NotebookFormSection::setExpanded(bool expanded) {
    expanded_ = expanded;
    static_cast<SectionHeader*>(header_)->open = expanded;
    header_->update();
    content_->setVisible(expanded);
}

NotesHapticSlider* makeRuleSlider(const NotePagePtr& page, RuleSliderKind kind, std::function<void()> changed,
                                  const QString& key, QWidget* parent) {
    const bool spacing = kind == RuleSliderKind::Spacing;
    // A pointer to member picks the number once, so reading the start value and writing later
    // changes go to the same field of the page.
    double NotePage::*field = spacing ? &NotePage::ruleSpacing : &NotePage::ruleWidth;
    NotesHapticSliderOptions options;
    options.value = (*page).*field;
    // The range has to come from the same kind as the field, since the two numbers differ widely
    // in scale.
    options.minimum = spacing ? 8 : 0.2;
    options.maximum = spacing ? 120 : 4;
    // The callback keeps its own copy of the page pointer, so it does not depend on the caller's
    // variable. The page is written before changed runs, so a repaint started there sees the new
    // value.
    options.onChanged = [page, field, changed = std::move(changed)](double value) {
        (*page).*field = value;
        if (changed)
            changed();
    };
    auto* slider = new NotesHapticSlider(options, parent);
    slider->setObjectName(key);
    return slider;
}

}  // namespace notes
