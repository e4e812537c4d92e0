/*
 * Builds and runs one notebook card of the library, in either a list row or a grid card form. The
 * constructor creates the child widgets, hooks up taps, applies colours and fonts, then places
 * everything; that order matters because placement measures the fonts just applied. Later resizes
 * go back through placement, which restyles the children when the scale changes, while palette,
 * font and style changes only restyle. The small widgets at the top paint the text lines,
 * countdowns and favourite button, and the card itself paints just the cover's shadow and the
 * pressed tint. User actions leave through the callbacks held in the options.
 */
#include "library/LibraryNoteCard.h"

#include "design/PageCover.h"

#include "library/LibraryFavoriteIcon.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesPopupMenu.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "design/NotesMenu.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Shared by the cover and by the shadow painted behind it, so that both follow the same corners.
constexpr double kCoverRadius = 12;
// Used for the pressed tint and for the hit test on release, so the area that lights up is the
// area that accepts a tap.
constexpr double kTapRadius = 20;
constexpr quint32 kLightMetadata = 0xFF7B8796;
constexpr quint32 kLightFavoritePlate = 0xFFF2F6F9;
constexpr int kFavoriteBox = 44;

bool darkTheme(const QWidget* widget) { return series::SeriesTheme::of(widget).colorScheme.isDark(); }

// One line of text, cut with an ellipsis.
class ElidedLine : public QWidget {
public:
    // Mouse events pass through the line to whatever lies beneath it, so the text never swallows a
    // tap meant for the card.
    ElidedLine(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLook(const QFont& font, QColor color) {
        setFont(font);
        color_ = color;
        update();
    }
    QString text() const { return text_; }
    // Depends on the font given by setLook(), so the layout must read it after the look has been
    // applied.
    int lineHeight() const { return QFontMetrics(font()).height(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(color_);
        // The cut is worked out at each paint from the current width, and text_ keeps the full
        // string, so a wider line shows more text without being set again.
        const QString shown = QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString text_;
    QColor color_;
};

// The trash countdown of the card layout: a plate centred on the cover whose text is
// scaled down to fit; taps go through it.
class CountdownPlate : public QWidget {
public:
    CountdownPlate(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return text_; }
    void setColors(QColor plate, QColor ink) {
        plate_ = plate;
        ink_ = ink;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = libraryFont(QWidget::font(), 22, QFont::Bold);
        const QFontMetricsF metrics(font);
        // Measures the text in a box far larger than needed, so that it is the text's own size,
        // line break included, and not the widget's.
        const QRectF natural = metrics.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignCenter, text_);
        const QSizeF plateSize(natural.width() + 32, natural.height() + 24);
        // The scale never exceeds 1, so the plate shrinks but is not enlarged. Text of 88 x 64
        // gives a plate of 120 x 88; in a 60 x 60 widget the ratios are 0.5 and about 0.68, so
        // everything is drawn at 0.5.
        const double fit = std::min({1.0, width() / plateSize.width(), height() / plateSize.height()});
        // With the origin moved to the widget's centre before scaling, the plate, laid out
        // symmetrically around zero, stays centred at any scale.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(fit, fit);
        const QRectF plate(-plateSize.width() / 2, -plateSize.height() / 2, plateSize.width(), plateSize.height());
        QPainterPath path;
        path.addRoundedRect(plate, 16, 16);
        painter.fillPath(path, plate_);
        painter.setFont(font);
        painter.setPen(ink_);
        painter.drawText(plate, Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor plate_;
    QColor ink_;
};

// The trash countdown of the list layout: "削除まで" above "あと n 日".
class CountdownColumn : public QWidget {
public:
    CountdownColumn(int days, QWidget* parent = nullptr) : QWidget(parent), days_(days) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return QStringLiteral("削除まで\nあと%1日").arg(days_); }
    void setInk(QColor ink) {
        ink_ = ink;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(ink_);
        const QFont small = libraryFont(font(), 11, QFont::Normal);
        const QFont large = libraryFont(font(), 18, QFont::Bold);
        const double smallHeight = QFontMetricsF(small).height();
        painter.setFont(small);
        painter.drawText(QRectF(0, 0, width(), smallHeight), Qt::AlignCenter, QStringLiteral("削除まで"));
        const QString days = QStringLiteral("あと%1日").arg(days_);
        const QFontMetricsF metrics(large);
        // Only the width limits the larger line. The inner max keeps the divisor at 1 or more,
        // even if the text measures as zero wide.
        const double fit = std::min(1.0, width() / std::max(1.0, metrics.horizontalAdvance(days)));
        // The origin goes half a scaled line below the small caption, so the top of the large line
        // touches the caption's bottom whatever the scale.
        painter.translate(width() / 2.0, smallHeight + metrics.height() * fit / 2);
        painter.scale(fit, fit);
        painter.setFont(large);
        // The rectangle is divided by the scale that the painter will apply again. For a 60 wide
        // column and 80 wide text, fit is 0.75, the rectangle is 80 wide, and it lands on screen
        // as 60.
        painter.drawText(QRectF(-width() / fit / 2, -metrics.height() / 2, width() / fit, metrics.height()),
                         Qt::AlignCenter, days);
    }

private:
    int days_;
    QColor ink_;
};

// The round plate under the favourite button.
class FavoritePlate : public QWidget {
public:
    explicit FavoritePlate(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setColor(QColor color) {
        color_ = color;
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// The favourite button: a 44 x 44 icon button over a round plate. While selection is
// active its icon turns into the selection circle.
class FavoriteAction : public QAbstractButton {
public:
    // The three flags are copied here and have no setters; the icon is built from them, so showing
    // another state takes a new button.
    FavoriteAction(bool selecting, bool selected, bool favorite, QWidget* parent)
        : QAbstractButton(parent), selecting_(selecting), selected_(selected), favorite_(favorite) {
        setFixedSize(kFavoriteBox, kFavoriteBox);
        setCursor(Qt::PointingHandCursor);
        // Created before the icon, so the plate sits lower in the stacking order and the icon is
        // drawn on top.
        plate_ = new FavoritePlate(this);
    }
    FavoritePlate* plate() const { return plate_; }
    LibraryFavoriteIcon* icon() const { return icon_; }
    // The colour is stored even when no icon exists yet, because setMetrics() passes it to each
    // icon it builds.
    void setIconColor(QColor color) {
        color_ = color;
        if (icon_)
            icon_->setColor(color);
    }
    // Centres plate and icon in the fixed 44 x 44 box. A circle of 28 starts at 22 - 14 = 8 and an
    // icon of 24 at 22 - 12 = 10, on both axes.
    void setMetrics(double circle, double iconSize) {
        const QPointF centre(width() / 2.0, height() / 2.0);
        plate_->setGeometry(QRectF(centre.x() - circle / 2, centre.y() - circle / 2, circle, circle).toRect());
        // The icon takes its size at construction, so a new size means a new icon; an unchanged
        // size keeps the present one.
        if (!icon_ || icon_->iconSize() != iconSize) {
            delete icon_;
            icon_ = new LibraryFavoriteIcon(selecting_, selected_, favorite_, color_, iconSize, this);
            icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Qt does not show a child added to an already visible parent by itself, so a
            // replacement icon would stay hidden without this.
            icon_->show();
        }
        icon_->setGeometry(
            QRectF(centre.x() - iconSize / 2, centre.y() - iconSize / 2, iconSize, iconSize).toRect());
    }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override is required; the plate and
    // icon children do the drawing.
    void paintEvent(QPaintEvent*) override {}

private:
    bool selecting_;
    bool selected_;
    bool favorite_;
    QColor color_;
    FavoritePlate* plate_;
    LibraryFavoriteIcon* icon_ = nullptr;
};

}  // namespace

// LibraryPreviewFrame --------------------------------------------------------------------

LibraryPreviewFrame::LibraryPreviewFrame(bool listLayout, QWidget* cover, QWidget* parent)
    : QWidget(parent), listLayout_(listLayout), cover_(cover) {
    // Reparenting hands ownership of the cover to the frame.
    cover_->setParent(this);
    if (listLayout_)
        setFixedSize(kListSide, kListSide);
}

// Gives the cover's square in the frame's own coordinates. In the card layout it is the largest
// square that fits, centred across and aligned to the top: a 200 x 150 frame yields side 150 at x
// = 25, y = 0. A negative dimension gives side 0.
QRect LibraryPreviewFrame::coverBox(bool listLayout, QSize size) {
    if (listLayout)
        return {0, 0, kListSide, kListSide};
    const int side = std::max(0, std::min(size.width(), size.height()));
    return {(size.width() - side) / 2, 0, side, side};
}

void LibraryPreviewFrame::resizeEvent(QResizeEvent*) { cover_->setGeometry(coverBox(listLayout_, size())); }

// ExpandedIfList -------------------------------------------------------------------------

ExpandedIfList::ExpandedIfList(bool listLayout, QWidget* block, QWidget* parent)
    : QWidget(parent), listLayout_(listLayout), block_(block) {
    block_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// The block fills this wrapper exactly, so positions given to the title and metadata inside the
// block are also positions relative to the wrapper.
void ExpandedIfList::resizeEvent(QResizeEvent*) { block_->setGeometry(rect()); }

// LibraryNoteCard ------------------------------------------------------------------------

double LibraryNoteCard::scaleFor(double width, bool listLayout) {
    if (listLayout)
        return 1.0;
    // Explicit bounds: the minimum wins for any width, never a crossed clamp.
    return std::min(kMaxScale, std::max(kMinScale, width / kReferenceWidth));
}

// options.notebook must not be null, since it is dereferenced at once. build() has to come first
// because the later steps use its widgets, and applyLook() must precede layOut() so that line
// heights are right and the favourite colour is known when its icon is built.
LibraryNoteCard::LibraryNoteCard(LibraryNoteCardOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("note-card-") + options_.notebook->id());
    setCursor(Qt::PointingHandCursor);
    build();
    attachTap();
    applyLook();
    layOut();
}

// Returns an empty string when the card has no countdown. The cast relies on listLayout still
// having the value build() used to choose the widget class.
QString LibraryNoteCard::countdownText() const {
    if (!countdown_)
        return {};
    if (options_.listLayout)
        return static_cast<CountdownColumn*>(countdown_)->text();
    return static_cast<CountdownPlate*>(countdown_)->text();
}

// Gold marks a favourite only outside selection; while selecting, the icon serves as the selection
// circle and takes the normal foreground.
QRgb LibraryNoteCard::favoriteColor() const {
    if (!options_.selectionActive && options_.notebook->favorite)
        return kFavoriteGold;
    return libraryForeground(this).rgba();
}

QString LibraryNoteCard::favoriteTooltip() const {
    if (options_.selectionActive)
        return QStringLiteral("ノートを選択");
    return options_.notebook->favorite ? QStringLiteral("お気に入りを解除") : QStringLiteral("お気に入りに登録");
}

void LibraryNoteCard::build() {
    const Notebook& notebook = *options_.notebook;
    const QString id = notebook.id();

    // The first page, fit to the width, from the library's stored preview while the
    // notebook is known only by its summary.
    auto* cover = new PageCover(options_.notebook, options_.library, true, 0);
    cover->setRadius(kCoverRadius);
    cover->setObjectName(QStringLiteral("cover-") + id);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview_ = new LibraryPreviewFrame(options_.listLayout, cover, this);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Created without a parent; the ExpandedIfList constructor below adopts it and thereby owns
    // it.
    auto* block = new QWidget;
    block->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_ = new ElidedLine(notebook.title, block);
    // Twelve pages in a folder titled "仕事" give "12ページ  ·  仕事"; with no folder the separator is
    // left out too, giving "12ページ".
    QString metadata = QString::number(notebook.pages.size()) + QStringLiteral("ページ");
    if (!notebook.folder.isEmpty())
        metadata += QStringLiteral("  ·  ") + options_.folderTitle;
    metadata_ = new ElidedLine(metadata, block);
    metadata_->setObjectName(QStringLiteral("note-metadata-") + id);
    text_ = new ExpandedIfList(options_.listLayout, block, this);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // countdown_ exists only for a notebook that is deleted but not yet purged, so other code must
    // check it for null. Created after the preview, it is stacked above the cover.
    if (notebook.deleted && !notebook.purged) {
        const int days = options_.trashDaysRemaining;
        if (options_.listLayout)
            countdown_ = new CountdownColumn(days, this);
        else
            countdown_ = new CountdownPlate(QStringLiteral("削除まで\nあと%1日").arg(days), this);
        countdown_->setObjectName(QStringLiteral("trash-countdown-") + id);
    }

    auto* favorite = new FavoriteAction(options_.selectionActive, options_.selected, notebook.favorite, this);
    favorite->setObjectName(QStringLiteral("favorite-action-") + id);
    favorite->plate()->setObjectName(QStringLiteral("favorite-background-") + id);
    favorite->setToolTip(favoriteTooltip());
    favorite->setAccessibleName(favoriteTooltip());
    // The callback is looked up at the click, and an unset one makes the click do nothing.
    connect(favorite, &QAbstractButton::clicked, this, [this] {
        if (options_.onFavorite)
            options_.onFavorite();
    });
    favorite_ = favorite;

    NotesMenu::Options menu;
    menu.onSelected = [this](const QVariant& value) {
        if (options_.onMenuChoice)
            options_.onMenuChoice(value.toString());
    };
    // Entries are assembled from menuChoices whenever the builder is called, so they reflect what
    // that callback returns at that moment. Without the callback the list is empty.
    menu.itemBuilder = [this](QWidget*) {
        QList<series::SeriesPopupMenuEntry> entries;
        if (options_.menuChoices) {
            for (const series::SeriesChoiceOption& choice : options_.menuChoices())
                entries.append(series::SeriesPopupMenuEntry::item(choice.value, choice.label, choice.enabled));
        }
        return entries;
    };
    menu.subOptions = options_.menuSubOptions;
    // For cards this is just a starting size; layOut() replaces it with 42 times the current
    // scale.
    menu.size = options_.listLayout ? 44 : 42;
    menu_ = new NotesMenu(new series::SeriesGlyph(QStringLiteral("more_horiz_rounded"), 24), std::move(menu), this);
    // A card with feedback set leaves its menu unnamed, so looking up menuKey by object name does
    // not find that card's menu.
    if (!options_.feedback && !options_.menuKey.isEmpty())
        menu_->setObjectName(options_.menuKey);
}

// Pushes fonts and colours to the children from the current theme and scale_. It moves nothing, so
// a caller that changes scale_ must also place the children again, as layOut() does.
void LibraryNoteCard::applyLook() {
    const bool dark = darkTheme(this);
    const QColor foreground = libraryForeground(dark);
    static_cast<ElidedLine*>(title_)->setLook(libraryFont(font(), 18 * scale_, QFont::DemiBold), foreground);
    static_cast<ElidedLine*>(metadata_)
        ->setLook(libraryFont(font(), 12 * scale_, QFont::Normal),
                  dark ? QColor(Qt::white) : QColor::fromRgba(kLightMetadata));
    const series::Theme theme = series::SeriesTheme::of(this);
    if (countdown_) {
        if (options_.listLayout) {
            static_cast<CountdownColumn*>(countdown_)->setInk(foreground);
        } else {
            QColor plate = QColor::fromRgba(theme.colorScheme.surface);
            // Slightly translucent, so a little of the cover shows through the countdown plate.
            plate.setAlphaF(0.94f);
            static_cast<CountdownPlate*>(countdown_)->setColors(plate, foreground);
        }
    }
    auto* favorite = static_cast<FavoriteAction*>(favorite_);
    favorite->plate()->setColor(
        QColor::fromRgba(dark ? theme.colorScheme.surfaceContainerHighest : kLightFavoritePlate));
    favorite->setIconColor(QColor::fromRgba(favoriteColor()));
}

void LibraryNoteCard::resizeEvent(QResizeEvent*) { layOut(); }

// Places all children from the current size; it runs at construction and on every resize.
void LibraryNoteCard::layOut() {
    const double s = scaleFor(width(), options_.listLayout);
    if (s != scale_) {
        // scale_ must be stored before applyLook(), which sizes the fonts from it, and both must
        // come before the line heights are read below.
        scale_ = s;
        applyLook();
    }
    auto* title = static_cast<ElidedLine*>(title_);
    auto* metadata = static_cast<ElidedLine*>(metadata_);
    auto* favorite = static_cast<FavoriteAction*>(favorite_);
    const int titleHeight = title->lineHeight();
    const int metadataHeight = metadata->lineHeight();

    if (options_.listLayout) {
        const int side = LibraryPreviewFrame::kListSide;
        // Centres the cover vertically; in a row shorter than the cover it stays at the top
        // instead of going negative.
        preview_->setGeometry(0, std::max(0, (height() - side) / 2), side, side);
        const int left = side + kListCoverGap;
        const int blockWidth = std::max(0, width() - left - kListRightInset);
        const int countdownWidth = countdown_ ? kCountdownColumn : 0;
        // A countdown makes the title row at least 44 high. With a title of 27 and metadata of 18
        // the block is 44 + 18 = 62, so in a row 100 high it starts at 19 and the title sits 8
        // below that.
        const int rowHeight = std::max(titleHeight, countdown_ ? 44 : 0);
        const int blockHeight = rowHeight + metadataHeight;
        text_->setGeometry(left, std::max(0, (height() - blockHeight) / 2), blockWidth, blockHeight);
        // Only the title gives up width to the countdown; the metadata lies below that row and
        // keeps the full block width.
        title->setGeometry(0, (rowHeight - titleHeight) / 2, std::max(0, blockWidth - countdownWidth), titleHeight);
        metadata->setGeometry(0, rowHeight, blockWidth, metadataHeight);
        if (countdown_)
            countdown_->setGeometry(left + blockWidth - countdownWidth, text_->y(), countdownWidth, rowHeight);
        // The menu's right edge falls at width() - 52 and the favourite button starts at width() -
        // 48, which leaves 4 pixels between them.
        menu_->setGeometry(width() - 52 - 44, 0, 44, 44);
        favorite->setGeometry(width() - 4 - kFavoriteBox, 12, kFavoriteBox, kFavoriteBox);
        favorite->setMetrics(28, 24);
    } else {
        const int menuSide = int(std::lround(42 * s));
        const int rowHeight = std::max(titleHeight, menuSide);
        const int blockHeight = rowHeight + metadataHeight;
        const int gap = int(std::lround(10 * s));
        // The cover gets what the text leaves. At scale 1 with a title of 27, metadata of 18 and a
        // height of 270, the row is 42, the block 60 and the gap 10, so the cover area is 200 high
        // and the text starts at 210. Too little height gives 0.
        const int coverHeight = std::max(0, height() - blockHeight - gap);
        preview_->setGeometry(0, 0, width(), coverHeight);
        // Computed from the frame's size and not read from the cover widget, because Qt defers
        // resize events for hidden widgets and the cover may not have been placed yet.
        const QRect cover = LibraryPreviewFrame::coverBox(false, preview_->size());
        text_->setGeometry(0, coverHeight + gap, width(), blockHeight);
        title->setGeometry(0, (rowHeight - titleHeight) / 2, std::max(0, width() - menuSide), titleHeight);
        metadata->setGeometry(0, rowHeight, width(), metadataHeight);
        // Copies the present options and changes only the size, so the callbacks and sub-options
        // set in build() survive.
        menu_->setMenuOptions([&] {
            NotesMenu::Options menu = menu_->menuOptions();
            menu.size = menuSide;
            return menu;
        }());
        menu_->setGeometry(width() - menuSide, text_->y() + (rowHeight - menuSide) / 2, menuSide, menuSide);
        if (countdown_)
            countdown_->setGeometry(cover);
        const int inset = int(std::lround(4 * s));
        // The button's box stays 44 x 44 at every scale; only its inset, plate and icon follow the
        // scale.
        favorite->setGeometry(width() - inset - kFavoriteBox, inset, kFavoriteBox, kFavoriteBox);
        favorite->setMetrics(38 * s, 26 * s);
    }
}

void LibraryNoteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cover's geometry is relative to the frame, so adding the frame's position turns it into
    // card coordinates.
    const QRect cover = preview_->cover()->geometry().translated(preview_->pos());
    if (!cover.isEmpty()) {
        // Painted by the card because a child cannot draw outside its own bounds, and the shadow
        // extends past the cover. Children paint later, so the cover lies on top of it.
        series::SeriesShadow::paint(painter, series::ShadowStyle::roundedRect(QRectF(cover), kCoverRadius,
                                                                              QColor(0, 0, 0, 40), QPointF(0, 4), 12));
    }
    if (pressed_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kTapRadius, kTapRadius);
        painter.fillPath(path, QColor(libraryForeground(this).red(), libraryForeground(this).green(),
                                      libraryForeground(this).blue(), 20));
    }
}

void LibraryNoteCard::attachTap() {
    // The card takes its taps through the pointer stream so that the grid cell around it
    // stays on the pointer's path: a hold there lifts the card for a drag, and the tap
    // here loses the arena to it.
    auto* area = series::PointerArea::attach(this);
    auto* tap = new series::TapRecognizer(area);
    tap->setButtons(Qt::LeftButton);
    // Repaints only on a real change. The lambda captures just the card pointer and is copied into
    // the connections below, so it outlives this function.
    const auto setPressed = [this](bool on) {
        if (pressed_ == on)
            return;
        pressed_ = on;
        update();
    };
    connect(tap, &series::TapRecognizer::tapDown, this, [setPressed] { setPressed(true); });
    connect(tap, &series::TapRecognizer::tapCancel, this, [setPressed] { setPressed(false); });
    // The press tint is cleared even when the release is not accepted. The release point must lie
    // inside the rounded shape: on a large card (1, 1) is about 27 from the corner centre (20,
    // 20), beyond the radius of 20, so it does not count. onTap comes last, so this handler
    // touches nothing of the card after it.
    connect(tap, &series::TapRecognizer::tapUp, this, [this, setPressed](const series::TapDetails& d) {
        setPressed(false);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kTapRadius, kTapRadius);
        if (shape.contains(d.position) && options_.onTap)
            options_.onTap();
    });
    area->addRecognizer(tap);
}

void LibraryNoteCard::changeEvent(QEvent* event) {
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange) &&
        title_)
        applyLook();
    QWidget::changeEvent(event);
}

}  // namespace notes
