/*
 * Builds a themed pop-up list of options and reports the one that was picked.
 * showSeriesChoiceMenu() hands a builder to the anchored panel code; the builder makes the panel,
 * which makes one row per option in list order. A tap, a key press or an assistive action on a row
 * ends in activate(), then the panel's choose(), then the selection callback, which pops the route
 * with the value. Rows know their option only by its index, so the option list must not change
 * once the rows exist. Colours come from the theme around the widget, so they are read again on
 * show or paint.
 */
#include "corvelle_ui/controls/SeriesChoiceMenu.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesPaperReveal.h"
#include "corvelle_ui/controls/TintedIcon.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace series {

namespace {

// The 32 x 32 tile behind an option's icon: the icon at 20 in the on-surface colour, the
// tile in the primary colour at 0.07, both of the theme in force where the tile is shown.
class IconTile : public QWidget {
public:
    // A named glyph is built here at kIconSize, whatever size the view itself carries; any other
    // view is built as it is and resized. build() can give nullptr, and then only the tile is
    // painted.
    IconTile(const SeriesView& icon, QWidget* parent) : QWidget(parent) {
        setFixedSize(SeriesChoiceMenuPanel::kIconTile, SeriesChoiceMenuPanel::kIconTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!icon.glyphName().isEmpty()) {
            icon_ = new SeriesGlyph(icon.glyphName(), SeriesChoiceMenuPanel::kIconSize, std::nullopt, this);
        } else {
            icon_ = icon.build(this);
            if (icon_)
                icon_->resize(QSize(SeriesChoiceMenuPanel::kIconSize, SeriesChoiceMenuPanel::kIconSize));
        }
        // The icon widget serves only as the source for the tinted image; if visible, it would
        // also paint itself over the tile in its own colours.
        if (icon_)
            icon_->hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = SeriesTheme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), SeriesChoiceMenuPanel::kIconTileRadius,
                            SeriesChoiceMenuPanel::kIconTileRadius);
        painter.fillPath(tile, QColor::fromRgba(withOpacity(scheme.primary, 0.07)));
        if (!icon_)
            return;
        const qreal ratio = devicePixelRatioF();
        // The tinted image is kept between paints and made again when the pixel ratio or the theme
        // colour differs, for instance when the window moves from a 1.0 to a 2.0 screen.
        if (image_.image.isNull() || imageRatio_ != ratio || imageColor_ != scheme.onSurface) {
            image_ = tintedIconImage(icon_, scheme.onSurface, ratio);
            imageRatio_ = ratio;
            imageColor_ = scheme.onSurface;
        }
        drawCentredIcon(painter, QRectF(rect()), image_, 1.0);
    }

private:
    QWidget* icon_ = nullptr;
    TintedIconImage image_;
    qreal imageRatio_ = 0;
    QRgb imageColor_ = 0;
};

// The slot at the end of a row: the check mark on rows of the current value.
class CheckSlot : public QWidget {
public:
    CheckSlot(bool checked, QWidget* parent) : QWidget(parent), checked_(checked) {
        // The width is taken even when unchecked, so the check mark never changes how much room a
        // row's texts have to wrap in.
        setFixedWidth(SeriesChoiceMenuPanel::kCheckSlot);
        setMinimumHeight(SeriesChoiceMenuPanel::kCheckSlot);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool checked() const { return checked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!checked_)
            return;
        QPainter painter(this);
        const double size = SeriesChoiceMenuPanel::kCheckSlot;
        const QImage glyph = SeriesGlyph::render(QStringLiteral("check_rounded"), size,
                                                 SeriesTheme::of(this).colorScheme.onSurface, devicePixelRatioF());
        // The target rectangle fixes the size at 18 logical pixels however many pixels the image
        // has. In a slot 24 high the mark starts at y = (24 - 18) / 2 = 3.
        const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, glyph);
    }

private:
    bool checked_;
};

}  // namespace

// One row of the menu: tappable when its option is enabled; one accessibility element.
class SeriesChoiceMenuRow : public QWidget {
    Q_OBJECT
public:
    // The panel's option list must already be filled and must contain this index, because the row
    // reads its option from it here.
    SeriesChoiceMenuRow(SeriesChoiceMenuPanel* panel, int index, bool checked, QWidget* parent)
        : QWidget(parent), panel_(panel), index_(index), checked_(checked) {
        const SeriesChoiceOption& option = panel->options().at(index);
        enabled_ = option.enabled;
        // An option's own key wins; without one, the row at index 2 is named
        // "series-choice-row-2".
        setObjectName(option.key.isEmpty() ? QStringLiteral("series-choice-row-%1").arg(index) : option.key);
        setAttribute(Qt::WA_TranslucentBackground);
        // Makes Qt send the HoverEnter and HoverLeave events on which event() repaints the
        // highlight.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(SeriesChoiceMenuPanel::kRowMinHeight);
        // NoFocus takes a disabled row out of the focus chain, so Tab and the arrow keys pass over
        // it.
        setFocusPolicy(enabled_ ? Qt::StrongFocus : Qt::NoFocus);
        setAccessibleName(option.label.plainText());
        if (option.description)
            setAccessibleDescription(*option.description);

        auto* layout = new QHBoxLayout(this);
        const int pad = SeriesChoiceMenuPanel::kRowPadding;
        layout->setContentsMargins(pad, pad, pad, pad);
        layout->setSpacing(0);
        if (!option.icon.isEmpty()) {
            layout->addWidget(new IconTile(option.icon, this), 0, Qt::AlignVCenter);
            layout->addSpacing(SeriesChoiceMenuPanel::kIconGap);
        }
        auto* texts = new QWidget(this);
        // Lets a press on the label or description reach the row, whose recognizer handles the
        // tap; the attribute covers the child widgets too.
        texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The label takes the row's text style (a plain text view has none of its own).
        labelHolder_ = new QWidget(texts);
        auto* holderLayout = new QVBoxLayout(labelHolder_);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        // An empty label view builds nothing; the holder still exists, as applyLook() needs it.
        if (QWidget* label = option.label.build(labelHolder_)) {
            // A text label gets at least one line of 1.4 times its size: 14 * 1.4 = 19.6, rounded
            // up to 20. Other views keep their own height.
            if (option.label.isText())
                label->setMinimumHeight(int(std::ceil(SeriesChoiceMenuPanel::kLabelSize * 1.4)));
            holderLayout->addWidget(label);
        }
        column->addWidget(labelHolder_);
        if (option.description) {
            column->addSpacing(SeriesChoiceMenuPanel::kDescriptionGap);
            description_ = new QLabel(*option.description, texts);
            description_->setObjectName(QStringLiteral("series-choice-description"));
            description_->setTextFormat(Qt::PlainText);
            description_->setWordWrap(true);
            // 12 * 1.5 gives a minimum of 18; wrapped text may grow beyond it.
            description_->setMinimumHeight(int(std::ceil(SeriesChoiceMenuPanel::kDescriptionSize * 1.5)));
            column->addWidget(description_);
        }
        layout->addWidget(texts, 1, Qt::AlignVCenter);
        layout->addSpacing(SeriesChoiceMenuPanel::kCheckGap);
        layout->addWidget(new CheckSlot(checked, this), 0, Qt::AlignVCenter);
        // Has to follow the creation of the label holder and the description, since it styles
        // both. The Show event repeats it with the theme found at that time.
        applyLook();

        if (enabled_) {
            auto* tap = new TapRecognizer;
            PointerArea::attach(this)->addRecognizer(tap);
            connect(tap, &TapRecognizer::tap, this, [this] { activate(); });
        }
    }

    int index() const { return index_; }
    bool isChecked() const { return checked_; }
    bool isOptionEnabled() const { return enabled_; }

    // Shared end point of the tap, the keys and the assistive press action. The test for enabled
    // belongs here because the press action calls it without a check of its own.
    void activate() {
        if (enabled_ && panel_)
            panel_->choose(index_);
    }

    // Fonts and colours of the theme in force where the row is shown.
    void applyLook() {
        const ColorScheme scheme = SeriesTheme::of(this).colorScheme;
        hoverColor_ = withOpacity(scheme.onSurface, 0.08);
        // The font and colour are set on the holder and reach the label by inheritance. A disabled
        // row fades only its label, to 0.38; the description keeps its colour.
        seriesSetTextLook(labelHolder_, SeriesChoiceMenuPanel::kLabelSize, 600,
                          enabled_ ? scheme.onSurface : withOpacity(scheme.onSurface, 0.38));
        if (description_)
            seriesSetTextLook(description_, SeriesChoiceMenuPanel::kDescriptionSize, 400, scheme.onSurfaceVariant);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Hover and keyboard focus share one highlight, and a disabled row shows none.
        if (!enabled_ || !(underMouse() || hasFocus()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), SeriesChoiceMenuPanel::kRowRadius, SeriesChoiceMenuPanel::kRowRadius);
        painter.fillPath(path, QColor::fromRgba(hoverColor_));
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // Shown where it is placed: the theme in force there gives the look.
            applyLook();
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }
    // Keys handled here return without the base class and so stay accepted; others go to QWidget,
    // which lets the parents have them.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            activate();
            return;
        case Qt::Key_Down:
            // The request climbs through the parent widgets, so the scroll area also brings the
            // newly focused row into view.
            focusNextPrevChild(true);
            return;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    // Becomes null by itself when the panel is destroyed, which activate() checks.
    QPointer<SeriesChoiceMenuPanel> panel_;
    // Position in the panel's options and in its row list; both use the same numbering.
    int index_;
    bool checked_;
    bool enabled_ = true;
    // Filled by applyLook(), so that painting needs no theme lookup.
    QRgb hoverColor_ = 0;
    QWidget* labelHolder_ = nullptr;
    QLabel* description_ = nullptr;
};

namespace {

// A row for assistive technology: a button that reports whether it is enabled and whether
// it shows the current value.
class ChoiceRowAccessible : public QAccessibleWidget {
public:
    explicit ChoiceRowAccessible(SeriesChoiceMenuRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The cast holds because the factory makes this object only after matching the row's class
        // name.
        auto* row = static_cast<SeriesChoiceMenuRow*>(widget());
        s.disabled = !row->isOptionEnabled();
        // Set on unchecked rows as well, so that "not checked" is reported as a state and not as
        // the lack of one.
        s.checkable = true;
        s.checked = row->isChecked();
        return s;
    }
    // A disabled row offers no press action at all.
    QStringList actionNames() const override {
        auto* row = static_cast<SeriesChoiceMenuRow*>(widget());
        return row->isOptionEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<SeriesChoiceMenuRow*>(widget())->activate();
    }
    // Hides the inner labels and the icon tile: the row's own accessible name and description
    // already carry the texts, which would otherwise be read twice.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Qt asks with the qualified class name from the meta object, so this string must follow any
// change of the class or namespace name, and the row needs Q_OBJECT. Returning nullptr leaves the
// object to other factories.
QAccessibleInterface* choiceRowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("series::SeriesChoiceMenuRow") && object && object->isWidgetType())
        return new ChoiceRowAccessible(static_cast<SeriesChoiceMenuRow*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    // The initializer of a local static runs once per process, however many panels are made.
    static const bool installed = [] {
        QAccessible::installFactory(choiceRowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

// SeriesChoiceMenuPanel ---------------------------------------------------------------------

SeriesChoiceMenuPanel::SeriesChoiceMenuPanel(QList<SeriesChoiceOption> options,
                                             std::function<void(const QVariant&)> onSelected, QVariant current,
                                             std::optional<QColor> surfaceColor, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), onSelected_(std::move(onSelected)), current_(std::move(current)),
      surfaceColor_(surfaceColor) {
    // Comes before the rows, because Qt keeps the first accessibility interface it makes for a
    // widget; one made earlier would lack the row's state and action.
    installAccessibleFactory();
    setObjectName(QString::fromLatin1(kSurfaceKey));
    setAttribute(Qt::WA_TranslucentBackground);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the column as wide as the viewport, so long texts wrap instead of needing the disabled
    // horizontal scroll bar.
    scroll_->setWidgetResizable(true);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setAttribute(Qt::WA_TranslucentBackground);

    column_ = new QWidget;
    column_->setAttribute(Qt::WA_TranslucentBackground);
    // The scroll area takes ownership here, which is why the column starts without a parent. The
    // call also switches autoFillBackground on, so switching it off has to come afterwards.
    scroll_->setWidget(column_);
    // The scroll area fills its widget with the window colour; the list lies on the panel.
    column_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);
    for (int i = 0; i < options_.size(); ++i) {
        // Equal values all get the check mark, but only the first becomes currentRow_. With values
        // 1, 2, 2 and current 2, rows 1 and 2 are checked and row 1 is the one scrolled to.
        const bool checked = seriesSameValue(options_.at(i).value, current_);
        auto* row = new SeriesChoiceMenuRow(this, i, checked, column_);
        rows_ << row;
        if (checked && !currentRow_)
            currentRow_ = row;
        layout->addWidget(row);
    }
    // Takes up spare height below the last row, so the rows stay together at the top.
    layout->addStretch(1);
}

SeriesChoiceMenuPanel::~SeriesChoiceMenuPanel() = default;

QColor SeriesChoiceMenuPanel::surfaceColor() const {
    // An invalid colour counts as unset and falls back to the theme.
    if (surfaceColor_ && surfaceColor_->isValid())
        return *surfaceColor_;
    return QColor::fromRgba(SeriesTheme::of(this).colorScheme.surface);
}

// value() gives nullptr for an index outside the list.
QWidget* SeriesChoiceMenuPanel::row(int index) const { return rows_.value(index); }
QWidget* SeriesChoiceMenuPanel::currentRow() const { return currentRow_; }

bool SeriesChoiceMenuPanel::rowChecked(int index) const {
    auto* r = static_cast<SeriesChoiceMenuRow*>(rows_.value(index));
    return r && r->isChecked();
}

int SeriesChoiceMenuPanel::scrollOffset() const { return scroll_->verticalScrollBar()->value(); }

// An index out of range or a disabled option is ignored. The panel does not close itself; that is
// left to the callback. Picking the current value again is reported like any other choice.
void SeriesChoiceMenuPanel::choose(int index) {
    if (index < 0 || index >= options_.size() || !options_.at(index).enabled)
        return;
    if (onSelected_)
        onSelected_(options_.at(index).value);
}

QSize SeriesChoiceMenuPanel::sizeHint() const {
    const QSize column = column_->sizeHint();
    return QSize(column.width(), heightForWidth(column.width()));
}

// Wrapped texts make the height depend on the width. For a width of 300 the list is measured at
// 298 and 2 is added back for the border; max() keeps widths below 2 from going negative.
int SeriesChoiceMenuPanel::heightForWidth(int width) const {
    // The list lies inside the one-pixel border.
    QLayout* layout = column_->layout();
    if (layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(std::max(0, width - 2)) + 2;
    return column_->sizeHint().height() + 2;
}

void SeriesChoiceMenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both registrations are created together, so one test covers the two. They come first so that
    // the fill and border lie on top.
    if (shadow_) {
        shadow_->paintFallback(painter);
        nearShadow_->paintFallback(painter);
    }
    // A one-pixel pen is centred on its path, so moving the path in by half a pixel makes the line
    // cover exactly the outermost pixels of the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, surfaceColor());
    painter.setPen(QPen(QColor::fromRgba(SeriesTheme::of(this).colorScheme.outlineVariant), 1));
    painter.drawPath(path);
}

void SeriesChoiceMenuPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list keeps clear of the one-pixel border.
    scroll_->setGeometry(rect().adjusted(1, 1, -1, -1));
    // The shadow shape is taken from the panel's rectangle and would otherwise keep the old size.
    updateShadow();
}

void SeriesChoiceMenuPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show scrolls to the current row, so hiding and showing the panel again keeps
    // the user's position.
    if (scrolledOnce_)
        return;
    scrolledOnce_ = true;
    // After the first frame, while the panel is still shown (the timer forgets the call
    // if the panel goes first).
    QTimer::singleShot(0, this, [this] { scrollCurrentToMiddle(); });
}

bool SeriesChoiceMenuPanel::event(QEvent* event) {
    // Runs before QWidget::event() passes the Show on to showEvent(). The null test keeps later
    // shows from registering and connecting a second time.
    if (event->type() == QEvent::Show && !shadow_) {
        // Registered once the panel is placed, so that they find the shadow host beneath.
        shadow_ = new ShadowRegistration(this, {});
        nearShadow_ = new ShadowRegistration(this, {});
        if (auto* reveal = qobject_cast<SeriesPaperReveal*>(parentWidget()))
            connect(reveal, &SeriesPaperReveal::wholeChanged, this, [this] { updateShadow(); });
        updateShadow();
    }
    return QWidget::event(event);
}

void SeriesChoiceMenuPanel::updateShadow() {
    // Resizes can arrive before the first show, when there is no shadow yet.
    if (!shadow_)
        return;
    // While a reveal unrolls the panel, its clip cuts off the shadows outside the box.
    const auto* reveal = qobject_cast<const SeriesPaperReveal*>(parentWidget());
    // The shadows are switched, not faded: full strength without a reveal or once it is whole,
    // otherwise zero.
    const double shown = !reveal || reveal->whole() ? 1.0 : 0.0;
    const QRectF box(rect());
    // At full strength the alphas are qRound(30.6) = 31 here and qRound(10.2) = 10 for the near
    // shadow.
    shadow_->setStyle(ShadowStyle::roundedRect(box, kRadius, QColor(0, 0, 0, qRound(0.12 * 255 * shown)),
                                               QPointF(0, 8), 28));
    nearShadow_->setStyle(ShadowStyle::roundedRect(box, kRadius, QColor(0, 0, 0, qRound(0.04 * 255 * shown)),
                                                   QPointF(0, 1), 4));
}

bool SeriesChoiceMenuPanel::showsShadow() const {
    // Both shadows are switched by the same factor, so the alpha of this one answers for the pair.
    return shadow_ && shadow_->style().color.alpha() > 0;
}

void SeriesChoiceMenuPanel::scrollCurrentToMiddle() {
    // The call is delayed, so the panel may have been hidden since it was queued.
    if (!currentRow_ || !isVisible())
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Row positions are relative to the column, the same scale as the scroll bar. A row centred at
    // 400 in a viewport 200 high asks for 300; a row centred at 60 asks for -40, which is clamped
    // to the top.
    const int middle = currentRow_->geometry().center().y() - scroll_->viewport()->height() / 2;
    bar->setValue(std::clamp(middle, bar->minimum(), bar->maximum()));
}

// showSeriesChoiceMenu ----------------------------------------------------------------------

QFuture<std::optional<SeriesChoiceResult>> showSeriesChoiceMenu(QWidget* context, const QRectF& anchor,
                                                                QList<SeriesChoiceOption> options,
                                                                const QVariant& current,
                                                                SeriesChoiceMenuOptions menuOptions) {
    // The ready, empty result looks the same to the caller as a dismissed menu.
    if (options.isEmpty() || !context)
        return QtFuture::makeReadyFuture(std::optional<SeriesChoiceResult>());
    SeriesAnchoredPanelOptions panelOptions;
    panelOptions.width = menuOptions.width;
    // The lambda is not mutable, so each call copies the captured options into the panel and
    // leaves them intact.
    auto builder = [options = std::move(options), current, surface = menuOptions.surfaceColor](SeriesRoute& route) {
        // Chosen rows pop the panel's route with the chosen value.
        auto self = std::make_shared<QPointer<SeriesChoiceMenuPanel>>();
        // The callback needs the panel before its constructor has returned, so it holds a shared
        // slot that is filled right after. The slot holds a QPointer, which owns nothing and turns
        // null if the panel goes first.
        auto* panel = new SeriesChoiceMenuPanel(
            options,
            [self](const QVariant& value) {
                // Wrapping the value keeps a chosen null QVariant distinct from a dismissal, which
                // yields an empty optional.
                if (*self)
                    popSeriesAnchoredPanel(*self, QVariant::fromValue(SeriesChoiceResult{value}));
            },
            current, surface, route.host());
        *self = panel;
        return static_cast<QWidget*>(panel);
    };
    return showSeriesAnchoredPanelFor<SeriesChoiceResult>(context, anchor, std::move(builder), panelOptions);
}

}  // namespace series

#include "SeriesChoiceMenu.moc"
