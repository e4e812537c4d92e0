/*
 * Builds the library's sidebar and the folder widgets that take drops, both sidebar rows and
 * folder cards. sidebar() stacks brand, destinations, folder list and settings, and leaves the
 * folder rows to be made as they near the viewport. Drop targets register themselves in the
 * state's shared folderParts, where targetAt() finds the one under a drag; dragOver() and
 * dropItem() then ask the state whether the item fits. The widgets may outlive the state, so they
 * test a guarded pointer before touching it. Moves and reorders are posted to the event loop
 * instead of running inside the drag or mouse handler.
 */
#include "library/LibrarySidebar.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "design/NotesRevealSidebar.h"
#include "design/NotesSidebarBrand.h"
#include "design/SlideNavigation.h"
#include "design/FolderCover.h"
#include "library/LibraryCloud.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryHome.h"
#include "library/LibraryHomeLayout.h"
#include "library/LibraryNavRow.h"
#include "library/LibraryPillButton.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

using namespace library_destination;

namespace {

const QString kNoFolders = QStringLiteral("まだフォルダはありません");
const QString kFolderMenu = QStringLiteral("フォルダのメニュー");

// Runs an action when the watched widget is clicked (pressed and released inside it).
class TapWatch : public QObject {
public:
    // Being a child of the watched widget, the filter is deleted with it; callers create it with
    // new and keep no pointer.
    TapWatch(QWidget* watched, std::function<void()> onTap) : QObject(watched), onTap_(std::move(onTap)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        // The press is swallowed, so the watched widget's own handler does not see it. A release
        // counts only after a press seen here.
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            pressed_ = false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the widget cancels the tap. The action is queued so that it runs
            // after this event has been delivered, when it may freely close or rebuild the widgets
            // around it; if the watch is deleted first, the queued call is dropped.
            if (widget->rect().contains(mouse->position().toPoint()) && onTap_)
                QMetaObject::invokeMethod(this, [this] { onTap_(); }, Qt::QueuedConnection);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The rounded, thinly outlined group around the folder rows.
class FolderGroup : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = libraryForeground(this);
        outline.setAlphaF(0.12);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole line
        // inside the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The folder rows of the sidebar, made only as they scroll into view: a library with a
// hundred folders builds the handful of rows that show and the rest on their way in.
class LazyRowColumn : public QWidget {
public:
    // The column takes its full height at once, before a row exists, so the scroll range is right
    // from the start: 100 rows of 50 reserve 5000 pixels. The builder must return a widget for any
    // index below the count, and the column becomes its parent.
    LazyRowColumn(int count, int rowHeight, std::function<QWidget*(int)> build)
        : rowHeight_(rowHeight), build_(std::move(build)), rows_(count, nullptr) {
        setFixedHeight(count * rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Makes rows as the scroll area's viewport passes over them.
    void follow(QScrollArea* scroll) {
        scroll_ = scroll;
        // The column is the connection's context, so scrolling stops calling fill() once the
        // column is destroyed.
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    }

protected:
    void showEvent(QShowEvent*) override { fill(); }
    void resizeEvent(QResizeEvent*) override {
        // Only rows already made are stretched to the new width; the others get their geometry
        // when fill() builds them. The resize may also have uncovered new places, hence the fill
        // afterwards.
        for (int i = 0; i < int(rows_.size()); ++i)
            if (rows_[i])
                rows_[i]->setGeometry(0, i * rowHeight_, width(), rowHeight_);
        fill();
    }

private:
    void fill() {
        // Guards the divisions by the row height below.
        if (rows_.empty() || rowHeight_ <= 0)
            return;
        QRect view = rect();
        if (scroll_) {
            const QWidget* port = scroll_->viewport();
            // The viewport's corner in this column's coordinates: scrolled down by 300, the view
            // starts near y 300. mapFrom() requires the viewport to be an ancestor of the column.
            view = QRect(mapFrom(port, QPoint(0, 0)), port->size());
        }
        // One screen ahead each way, so a scroll or a wheel step finds its rows made.
        const int ahead = std::max(view.height(), rowHeight_);
        // With rows of 50 and a view from 300 to 499, ahead is 200, so first is 100 / 50 = 2 and
        // last is 699 / 50 = 13. Both ends are clamped to the rows that exist.
        const int first = std::max(0, (view.top() - ahead) / rowHeight_);
        const int last = std::min(int(rows_.size()) - 1, (view.bottom() + ahead) / rowHeight_);
        for (int i = first; i <= last; ++i) {
            // A row is built once and then kept, even after it scrolls far out of view, so
            // repeated calls are cheap and row state survives scrolling.
            if (rows_[i])
                continue;
            QWidget* row = build_(i);
            row->setParent(this);
            row->setGeometry(0, i * rowHeight_, width(), rowHeight_);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            row->show();
            rows_[i] = row;
        }
    }

    int rowHeight_;
    std::function<QWidget*(int)> build_;
    std::vector<QWidget*> rows_;
    QPointer<QScrollArea> scroll_;
};

// The label has no parent yet, so its colour is worked out from the context widget. The caller
// hands it to a layout, which gives it an owner.
QLabel* smallLabel(const QString& text, double size, QFont::Weight weight, QWidget* context, double alpha = 1) {
    auto* label = new QLabel(text);
    label->setFont(libraryFont(label->font(), size, weight));
    QPalette palette = label->palette();
    QColor color = libraryForeground(context);
    color.setAlphaF(alpha);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Does nothing when the home is gone, is of another type or has no reveal, so callers need not
// check which layout is in use.
void closeDrawer(LibraryScreenState& state) {
    if (!state.homeParts)
        return;
    if (auto* home = qobject_cast<LibraryHome*>(state.homeParts->home.data()); home && home->reveal())
        home->reveal()->close();
}

}  // namespace

// LibraryFolderDropTarget ----------------------------------------------------------------

LibraryFolderDropTarget::LibraryFolderDropTarget(LibraryScreenState& state, const QString& folderKey, bool drawer,
                                                 QWidget* parent)
    : QWidget(parent), state_(state), guard_(&state), folderKey_(folderKey), drawer_(drawer) {
    // Targets can be made before sidebar() has run, for instance as folder cards, so the shared
    // parts are created on demand. Entries whose widget has been destroyed are swept out before
    // this one is added.
    if (!state.folderParts)
        state.folderParts = std::make_shared<LibraryScreenState::FolderParts>();
    state.folderParts->targets.removeAll(nullptr);
    state.folderParts->targets.append(this);
}

LibraryFolderDropTarget::~LibraryFolderDropTarget() {
    // The state may already be gone when the widget tree is torn down. state_ is a plain
    // reference, so guard_ has to be tested before it is used, here and in the other methods.
    if (guard_ && state_.folderParts)
        state_.folderParts->targets.removeAll(this);
}

// Called with the dragged item while it is over this target and with no value once it leaves. The
// answer from the state is kept as the holding flag, which the paint code of rows and cards reads.
void LibraryFolderDropTarget::dragOver(const std::optional<QString>& data) {
    if (!guard_)
        return;
    // A drag reports the same item again and again as it moves; the repeats stop here, before the
    // state is asked. A call without a value goes on, so that it can undo the hover.
    if (data == over_ && data)
        return;
    const std::optional<QString> previous = over_;
    over_ = data;
    const bool takes = data && state_.acceptsFolderDrop(*data, folderKey_);
    // Covers are opened or closed and a repaint asked for only when the answer flips, not on each
    // move.
    if (takes != holding_) {
        holding_ = takes;
        for (FolderCover* cover : findChildren<FolderCover*>())
            cover->setOpen(takes);
        update();
    }
    if (!sidebarRow() || !state_.dropHover)
        return;
    // dropHover is shared by the whole state. On leaving, it is cleared only if it still carries
    // the item that was over this row, so the hover of a different item is left alone. Cards have
    // returned above and do not set it.
    if (data) {
        state_.dropHover->setValue(*data);
    } else if (previous && state_.dropHover->value() == *previous) {
        state_.dropHover->clear();
    }
}

// Returns whether the folder accepts the item. True means the move has been scheduled, not that it
// has finished.
bool LibraryFolderDropTarget::dropItem(const QString& data) {
    if (!guard_)
        return false;
    // Ends the hover first, so the cover closes and the highlight goes even when the drop is
    // refused below.
    dragOver(std::nullopt);
    // dragOver() leaves dropHover alone for targets that are not sidebar rows, so a drop on a card
    // needs this second clearing.
    if (state_.dropHover && state_.dropHover->value() == data)
        state_.dropHover->clear();
    if (!state_.acceptsFolderDrop(data, folderKey_))
        return false;
    // The move runs after the drag has ended, outside the grid's drop handling.
    QPointer<LibraryScreenState> guard = guard_;
    // Copied because this target may be destroyed before the timer fires.
    const QString key = folderKey_;
    QTimer::singleShot(0, guard, [guard, data, key] {
        if (guard)
            guard->moveIntoFolder(data, key);
    });
    return true;
}

// Finds the target under a point given in the window's coordinates, or null when there is none.
// Targets are tested in the order they registered and the first match wins.
LibraryFolderDropTarget* LibraryScreenState::FolderParts::targetAt(QWidget* window, QPointF windowPosition) const {
    if (!window)
        return nullptr;
    // Targets sit at different depths of the widget tree, so the point goes through global
    // coordinates and is then mapped into each one.
    const QPointF global = window->mapToGlobal(windowPosition);
    for (const QPointer<LibraryFolderDropTarget>& target : targets) {
        // Skips targets that were destroyed, are hidden or belong to another window; their
        // rectangles could otherwise still contain the point.
        if (!target || !target->isVisible() || target->window() != window)
            continue;
        const QPointF local = target->mapFromGlobal(global);
        if (!QRectF(target->rect()).contains(local))
            continue;
        // A folder card takes only what is let go over its middle: its edges reorder.
        if (auto* card = qobject_cast<LibraryFolderCard*>(target.data()); card && !card->coverRect().isEmpty()) {
            // A card 200 wide takes drops from x 36 to 164 over its full height. Nearer the edges
            // the loop goes on, and with no other target there the result is null.
            const double reach = 36;
            const QRectF middle = QRectF(card->rect()).adjusted(reach, 0, -reach, 0);
            if (!middle.contains(local))
                continue;
        }
        return target;
    }
    return nullptr;
}

// LibrarySidebarFolderRow ------------------------------------------------------------------

LibrarySidebarFolderRow::LibrarySidebarFolderRow(LibraryScreenState& state, const QString& folderKey, bool drawer,
                                                 int itemCount, QWidget* parent)
    : LibraryFolderDropTarget(state, folderKey, drawer, parent), itemCount_(itemCount) {
    // Without a library the row still works: it shows the key as its title and takes the default
    // colour.
    Library* library = state.library.get();
    title_ = library ? library->folderTitle(folderKey) : folderKey;
    color_ = library ? library->folderColor(folderKey) : Library::kDefaultFolderColor;
    selected_ = state.folderParts ? state.folderParts->branch.contains(folderKey) : state.folderBranchSelected(folderKey);
    setObjectName(QStringLiteral("folder-drop-") + folderKey);
    setAccessibleName(title_);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* cover = new FolderCover(QColor::fromRgba(color_), QStringLiteral("plain"), itemCount > 0, false, this);
    // Lets presses on the cover fall through to the row, which handles tap and long press for its
    // whole area.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setObjectName(QStringLiteral("sidebar-folder-cover"));

    LibraryPillButton::Options options;
    options.tooltip = kFolderMenu;
    options.key = QStringLiteral("sidebar-folder-menu-") + folderKey;
    options.boxed = false;
    options.height = 32;
    // The menu button's action captures a guarded pointer and the key by value, so it does not
    // depend on this row or on the state staying alive.
    QPointer<LibraryScreenState> guard = guard_;
    options.onPressed = [guard, folderKey] {
        if (guard)
            guard->sidebarFolderMenu(folderKey);
    };
    menu_ = new LibraryPillButton(new LibraryGlyph(QStringLiteral("more"), std::nullopt, 20), options, this);
    // The anchor belongs to the state, not to the row: a rebuilt row attaches itself to the entry
    // already kept for its folder, and a new entry is inserted only when there is none.
    auto anchor = state.folderAnchors.find(folderKey);
    if (anchor == state.folderAnchors.end())
        anchor = state.folderAnchors.insert(folderKey, LibraryViewKey());
    anchor->attach(this);

    grip_ = new LibraryGlyph(QStringLiteral("grip"), std::nullopt, 18, this);
    grip_->setObjectName(QStringLiteral("sidebar-folder-grip-") + folderKey);
    grip_->setToolTip(QStringLiteral("ドラッグして並べ替え"));
    grip_->setCursor(Qt::SizeVerCursor);
    // The grip has no drag logic of its own; its mouse events are handled in this row's
    // eventFilter(). It starts hidden and is offered by enterEvent().
    grip_->installEventFilter(this);
    grip_->hide();

    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        // stop() on release or leave normally prevents this, but the press is checked again.
        // Clearing pressed_ makes the coming release count as no tap, so a long press opens the
        // menu without also opening the folder.
        if (!pressed_ || !guard_)
            return;
        longPressed_ = true;
        pressed_ = false;
        state_.sidebarFolderMenu(this->folderKey());
    });
}

QSize LibrarySidebarFolderRow::sizeHint() const { return QSize(236, kHeight); }

// Reached both from a mouse release on the row and from the SlideNavigationTarget wrapped around
// it.
void LibrarySidebarFolderRow::tap() {
    if (guard_)
        state_.openFolder(folderKey(), drawer());
}

void LibrarySidebarFolderRow::resizeEvent(QResizeEvent*) {
    if (auto* cover = findChild<FolderCover*>())
        cover->setGeometry(8, (height() - kCover) / 2, kCover, kCover);
    const QSize menu = menu_->sizeHint();
    menu_->setGeometry(width() - menu.width() - 4, (height() - menu.height()) / 2, menu.width(), menu.height());
    // Placed from the menu button's left edge, so the menu has to be laid out first. The 18 wide
    // grip starts 24 to its left, which leaves a gap of 6.
    grip_->setGeometry(menu_->x() - 24, (height() - 18) / 2, 18, 18);
}

void LibrarySidebarFolderRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = libraryForeground(this);
    if (lifted_) {
        // A lifted row sits on a raised surface.
        const bool dark = series::SeriesTheme::isDark(this);
        // The shadow goes first, 3 pixels lower than the surface painted over it, so just its
        // lower edge shows.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 4, -2, 0), 12, 12);
        painter.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -3), 12, 12);
    }
    // Painted after the raised surface so that it tints a lifted row too. A row holding a drag
    // gets the stronger fill, also when it is selected.
    if (selected_ || holding()) {
        QColor fill = series::SeriesTheme::isDark(this) ? QColor(Qt::white)
                                                         : QColor::fromRgba(library_home::kPrimaryColor);
        fill.setAlphaF(holding() ? 0.18 : 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
    }
    painter.setFont(libraryFont(font(), 15, selected_ ? QFont::DemiBold : QFont::Normal));
    painter.setPen(foreground);
    const double left = 8 + kCover + 12;
    // The title gives way to the grip only while the grip shows. That is why entering and leaving
    // the row ask for a repaint: the text has to be elided again for the new width.
    const double right = (grip_->isVisible() ? grip_->x() : menu_->x()) - 4;
    const QRectF text(left, 0, std::max(0.0, right - left), height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(text.width())));
}

// Other buttons neither start the long press nor arm a tap.
void LibrarySidebarFolderRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    longPressed_ = false;
    longPress_->start();
}

void LibrarySidebarFolderRow::mouseReleaseEvent(QMouseEvent* event) {
    longPress_->stop();
    // A tap needs a press that began on this row, did not turn into a long press and ends inside
    // the row. The flag is read before it is reset on the next line.
    const bool tapped = pressed_ && !longPressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped)
        tap();
}

void LibrarySidebarFolderRow::enterEvent(QEnterEvent*) {
    // The grip is offered where a pointer hovers: top-level rows only.
    if (!drawer() && guard_ && state_.library && state_.library->parentOf(folderKey()).isEmpty()) {
        grip_->show();
        update();
    }
}

void LibrarySidebarFolderRow::leaveEvent(QEvent*) {
    // Moving off the row gives up both the pending long press and the tap.
    longPress_->stop();
    pressed_ = false;
    // During a reorder the pointer may leave the row, yet the grip has to stay because it is the
    // widget receiving the drag.
    if (!reorderStart_) {
        grip_->hide();
        update();
    }
}

// Turns a press, move and release on the grip into one reorder. reorderStart_ holds the global y
// of the press and doubles as the sign that a reorder is running.
bool LibrarySidebarFolderRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grip_ || !guard_)
        return LibraryFolderDropTarget::eventFilter(watched, event);
    // Events that are not mouse events, such as paint or show, go on to the grip untouched.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // Global coordinates keep the distance right whatever happens to the position of the row
        // or grip meanwhile. Returning true keeps the press from the row, where it would start a
        // tap or a long press.
        reorderStart_ = mouse->globalPosition().y();
        lifted_ = true;
        raise();
        update();
        return true;
    }
    // Moves are swallowed without effect; the distance is read once, at the release.
    if (event->type() == QEvent::MouseMove && reorderStart_)
        return true;
    if (event->type() == QEvent::MouseButtonRelease && reorderStart_) {
        const double offset = mouse->globalPosition().y() - *reorderStart_;
        // Reset before the early return below, so the row is put down even if it is no longer in
        // the list.
        reorderStart_.reset();
        lifted_ = false;
        update();
        const QList<QPointer<LibrarySidebarFolderRow>> rows =
            state_.folderParts ? state_.folderParts->rows : QList<QPointer<LibrarySidebarFolderRow>>();
        // The list has one place for each top-level folder, with null for rows not built yet, so
        // the index found is the folder's position in the whole order and not among the visible
        // rows.
        const int from = int(rows.indexOf(this));
        if (from < 0)
            return true;
        // Rounds to whole rows: dragged down by 1.6 row heights from index 3 in a list of 5, steps
        // is 2 and the target 5 is clamped to 4. Less than half a row leaves the order alone.
        const int steps = int(std::lround(offset / kHeight));
        const int to = std::clamp(from + steps, 0, int(rows.size()) - 1);
        if (to != from) {
            QPointer<LibraryScreenState> guard = guard_;
            // Posted so that the row is not replaced while its own event filter is still running,
            // should the reorder rebuild the sidebar.
            QTimer::singleShot(0, guard, [guard, from, to] {
                if (guard)
                    guard->reorderSidebar(from, to);
            });
        }
        return true;
    }
    return false;
}

// LibraryFolderCard -------------------------------------------------------------------------

namespace {

// The card's favourite star.
class FolderFavoriteButton : public QWidget {
public:
    // The favourite state is fixed at construction and there is no setter, so showing a changed
    // state takes a new button.
    FolderFavoriteButton(bool favorite, std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent), favorite_(favorite), onPressed_(std::move(onPressed)) {
        setToolTip(favorite ? QStringLiteral("お気に入りを解除") : QStringLiteral("お気に入りに登録"));
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 36);
    }
    bool favorite() const { return favorite_; }
    QRgb iconColor() const {
        return favorite_ ? LibraryFolderCard::kFavoriteGold : libraryForeground(this).rgba();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QImage icon =
            NotesIcon::render(QStringLiteral("favorite"), 20, iconColor(), favorite_, devicePixelRatioF());
        painter.drawImage(QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), icon);
    }
    // The empty body accepts the press. It therefore does not travel up to the card, and the
    // matching release comes to this button instead of opening the folder.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && onPressed_)
            onPressed_();
    }

private:
    bool favorite_;
    std::function<void()> onPressed_;
};

}  // namespace

LibraryFolderCard::LibraryFolderCard(LibraryScreenState& state, const QString& folderKey, bool listLayout,
                                     int itemCount, QWidget* parent)
    : LibraryFolderDropTarget(state, folderKey, false, parent), listLayout_(listLayout), itemCount_(itemCount) {
    Library* library = state.library.get();
    title_ = library ? library->folderTitle(folderKey) : folderKey;
    color_ = library ? library->folderColor(folderKey) : Library::kDefaultFolderColor;
    const bool favorite = library && library->folderFavorite(folderKey);
    setObjectName(QStringLiteral("folder-card-") + folderKey);
    setAccessibleName(title_);
    setCursor(Qt::PointingHandCursor);

    auto* cover = new FolderCover(QColor::fromRgba(color_), QStringLiteral("plain"), itemCount > 0, false, this);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setObjectName(QStringLiteral("folder-card-cover"));

    QPointer<LibraryScreenState> guard = guard_;
    favorite_ = new FolderFavoriteButton(
        favorite,
        [guard, folderKey] {
            // The state is checked at the click, not when the card was built, since work may have
            // started in between.
            if (guard && !guard->busy)
                guard->toggleFolderFavorite(folderKey);
        },
        this);
    favorite_->setObjectName(QStringLiteral("folder-favorite-") + folderKey);

    LibraryPillButton::Options options;
    options.tooltip = kFolderMenu;
    options.key = QStringLiteral("folder-card-menu-") + folderKey;
    options.boxed = false;
    options.height = 34;
    // The press handler needs the button as the menu's anchor, but has to exist before the button
    // does. The shared holder is filled in after construction, and its QPointer reads null once
    // the button is destroyed.
    auto anchor = std::make_shared<QPointer<QWidget>>();
    options.onPressed = [guard, folderKey, favorite, anchor] {
        if (!guard || guard->busy || !*anchor)
            return;
        auto option = [](const QString& value, const QString& label, const QString& glyph) {
            series::SeriesChoiceOption choice;
            choice.value = value;
            choice.label = series::SeriesView::text(label);
            // The icon is passed as a function that makes a widget, so the choice list creates it
            // when it needs one. The star comes from NotesIcon, the other entries from
            // LibraryGlyph.
            choice.icon = series::SeriesView::widget([glyph]() -> QWidget* {
                if (glyph == QLatin1String("favorite"))
                    return new NotesIcon(glyph, std::nullopt, false, 22);
                return new LibraryGlyph(glyph, std::nullopt, 22);
            });
            choice.key = QStringLiteral("folder-menu-") + value;
            return choice;
        };
        // The values "cover", "name" and "star" are what folderCardAction() receives, so they must
        // stay in step with it. The star's label uses the favourite state captured when the card
        // was built.
        const QList<series::SeriesChoiceOption> options{
            option(QStringLiteral("cover"), QStringLiteral("フォルダを編集"), QStringLiteral("pencil")),
            option(QStringLiteral("name"), QStringLiteral("名前を変更"), QStringLiteral("folder")),
            option(QStringLiteral("star"), favorite ? QStringLiteral("お気に入りを解除") : QStringLiteral("お気に入り"),
                   QStringLiteral("favorite")),
        };
        QWidget* button = *anchor;
        // The menu answers through a future, so this handler returns at once and the choice is
        // acted on later.
        engine::whenDone(showNotesGlassChoices(button, series::seriesAnchorRect(button), options),
                         [guard, folderKey](QFuture<std::optional<series::SeriesChoiceResult>> chosen) {
                             std::optional<series::SeriesChoiceResult> result;
                             // A failed or cancelled future ends up like a menu closed without a
                             // choice: result stays empty and nothing happens.
                             try {
                                 result = engine::takeResult(chosen);
                             } catch (...) {
                             }
                             if (guard && result)
                                 guard->folderCardAction(folderKey, result->value.toString());
                         });
    };
    auto* menu = new LibraryPillButton(new LibraryGlyph(QStringLiteral("more"), std::nullopt, 20), options, this);
    *anchor = menu;
    menu_ = menu;
}

QString LibraryFolderCard::countText() const { return QString::number(itemCount_) + QStringLiteral("項目"); }

QRectF LibraryFolderCard::coverRect() const {
    if (listLayout_)
        return QRectF(0, 0, 100, height());
    const double textHeight = 58;
    const QRectF room(8, 8, width() - 16, std::max(10.0, height() - textHeight - 8));
    double w = room.width(), h = w / 1.15;
    if (h > room.height()) {
        h = room.height();
        w = h * 1.15;
    }
    return QRectF(room.center().x() - w / 2, room.center().y() - h / 2, w, h);
}

// Places cover, star and menu. The list's menu column is the last 104 pixels, the same width that
// paintEvent() keeps clear of text, so the two have to change together.
void LibraryFolderCard::resizeEvent(QResizeEvent*) {
    if (auto* cover = findChild<FolderCover*>()) {
        const QRectF box = listLayout_ ? QRectF(12, 10, 76, height() - 20) : coverRect().adjusted(10, 10, -10, -10);
        cover->setGeometry(box.toRect());
    }
    const int inset = listLayout_ ? 0 : 8;
    favorite_->move(width() - favorite_->width() - inset, inset);
    const QSize menu = menu_->sizeHint();
    if (listLayout_)
        menu_->setGeometry(width() - 104 + 8, (height() - menu.height()) / 2, menu.width(), menu.height());
    else
        menu_->setGeometry(width() - menu.width() - 4, height() - 54, menu.width(), menu.height());
}

void LibraryFolderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor surface = libraryForeground(this);
    // A card that would take the current drag is painted darker; dragOver() asks for the repaint.
    surface.setAlphaF(holding() ? 0.12 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(box, 16, 16);
    const QColor foreground = libraryForeground(this);
    QColor grey = foreground;
    grey.setAlphaF(0.55);
    QRectF titleBox, countBox;
    // Title and count share a left edge. In a list they stand around the vertical middle, in a
    // grid they hang from the bottom edge, where 40 pixels on the right are left for the menu
    // button.
    if (listLayout_) {
        const double left = 100 + 8;
        const double right = width() - 104;
        titleBox = QRectF(left, height() / 2.0 - 26, std::max(0.0, right - left), 36);
        countBox = QRectF(left, height() / 2.0 + 10, std::max(0.0, right - left), 18);
    } else {
        titleBox = QRectF(12, height() - 64, width() - 12 - 40, 38);
        countBox = QRectF(12, height() - 24, width() - 24, 16);
    }
    QFont bold = libraryFont(font(), 14, QFont::Bold);
    painter.setFont(bold);
    painter.setPen(foreground);
    // At most two lines, the second ending in an ellipsis.
    const QFontMetricsF metrics(bold);
    QString first = title_, second;
    if (metrics.horizontalAdvance(title_) > titleBox.width()) {
        int cut = int(title_.size());
        // Shortens the first line by one character at a time until it fits, but keeps at least one
        // so that a very narrow card still ends the loop. If ten characters fit, a title of 25
        // puts ten on the first line and elides the other 15 as needed.
        while (cut > 1 && metrics.horizontalAdvance(title_.left(cut)) > titleBox.width())
            --cut;
        first = title_.left(cut);
        second = metrics.elidedText(title_.mid(cut), Qt::ElideRight, titleBox.width());
    }
    const double line = metrics.height();
    // A one-line title is pushed to the bottom of its box, next to the count; a two-line title
    // starts at the top.
    const double top = second.isEmpty() ? titleBox.bottom() - line : titleBox.top();
    painter.drawText(QRectF(titleBox.left(), top, titleBox.width(), line), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty())
        painter.drawText(QRectF(titleBox.left(), top + line, titleBox.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         second);
    painter.setFont(libraryFont(font(), 12));
    painter.setPen(grey);
    painter.drawText(countBox, Qt::AlignLeft | Qt::AlignVCenter, countText());
}

// Ignored while the state is busy, like the star and the menu. Releases over those two buttons go
// to them and do not arrive here.
void LibraryFolderCard::mouseReleaseEvent(QMouseEvent* event) {
    if (guard_ && !state_.busy && rect().contains(event->position().toPoint()))
        state_.openFolder(folderKey());
}

// LibraryRootDropTarget ---------------------------------------------------------------------

LibraryRootDropTarget::LibraryRootDropTarget(LibraryScreenState& state, QWidget* row, bool drawer, QWidget* parent)
    : LibraryFolderDropTarget(state, QString(), drawer, parent), row_(row) {
    setObjectName(QStringLiteral("folder-root-drop"));
    row->setParent(this);
    row->show();
    setSizePolicy(row->sizePolicy());
}

QSize LibraryRootDropTarget::sizeHint() const { return row_->sizeHint(); }

void LibraryRootDropTarget::resizeEvent(QResizeEvent*) { row_->setGeometry(rect()); }

// Children are painted after their parent, so the highlight lies behind the row.
void LibraryRootDropTarget::paintEvent(QPaintEvent*) {
    if (!holding())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(library_home::kPrimaryColor);
    fill.setAlphaF(0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

// LibraryShortSidebarScroll -----------------------------------------------------------------

LibraryShortSidebarScroll::LibraryShortSidebarScroll(QWidget* upper, QWidget* settings, QWidget* parent)
    : QWidget(parent), upper_(upper), settings_(settings) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("short-sidebar-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // resizeEvent() sizes the upper part itself; a resizable scroll area would fit it to the
    // viewport and override that.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(upper_);
    // Over the sidebar's own surface.
    upper_->setAutoFillBackground(false);
    // The settings stay outside the scroll area, so they remain at the bottom however far the
    // upper part is scrolled. They may be null.
    if (settings_)
        settings_->setParent(this);
}

bool LibraryShortSidebarScroll::scrolls() const {
    return upper_->height() > scroll_->viewport()->height();
}

void LibraryShortSidebarScroll::resizeEvent(QResizeEvent*) {
    const int settingsHeight = settings_ ? settings_->sizeHint().height() : 0;
    // The settings and the gap above them come off first. In a very low window the remainder stops
    // at zero.
    const int room = std::max(0, height() - settingsHeight - (settings_ ? kGap : 0));
    scroll_->setGeometry(0, 0, width(), room);
    // Clear of the scroll bar when the upper part scrolls.
    const int bar = room < kUpperMinimum ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    // With enough room the upper part is exactly as tall as the viewport and nothing scrolls.
    // Below kUpperMinimum it keeps that minimum height, so it overflows and scrolls.
    upper_->resize(std::max(0, width() - bar), std::max(room, int(kUpperMinimum)));
    if (settings_)
        settings_->setGeometry(0, height() - settingsHeight, width(), settingsHeight);
}

// The state's sidebar ------------------------------------------------------------------------

QWidget* LibraryScreenState::folderDropTarget(const QString& key, bool drawer, bool card) {
    // The kept counts save counting again for every row or card; without them the folder is
    // counted on the spot.
    const int count = folderParts && folderParts->counts ? folderParts->counts->value(key) : folderItemCount(key);
    if (card)
        return new LibraryFolderCard(*this, key, listLayout, count);
    auto* row = new LibrarySidebarFolderRow(*this, key, drawer, count);
    // The wrapper is what callers put in their layout. It sends its activation to the row's tap(),
    // the same path as a click, and cards are returned without it.
    auto* target = new SlideNavigationTarget(row, [row] { row->tap(); });
    target->setObjectName(QStringLiteral("sidebar-folder-") + key);
    return target;
}

QWidget* LibraryScreenState::sidebar(bool drawer) {
    if (!folderParts)
        folderParts = std::make_shared<FolderParts>();
    ++folderParts->sidebarBuilds;
    // Rows of an earlier build must not stay in the list, because the reorder code takes its
    // indexes from it.
    folderParts->rows.clear();
    if (!folderParts->counts)
        recountFolders();
    auto* sidebar = new QWidget();
    sidebar->setObjectName(QStringLiteral("library-sidebar"));
    sidebar->setProperty("drawer", drawer);
    auto* outer = new QVBoxLayout(sidebar);
    // The screen's safe area is added to the side margins, so the content keeps clear of cut-outs
    // and rounded corners.
    const QMarginsF safe = series::SeriesMedia::of(screen()).padding;
    outer->setContentsMargins(int(safe.left()) + 24, 24, int(safe.right()) + 20, 20);
    outer->setSpacing(0);

    auto* upper = new QWidget();
    upper->setObjectName(QStringLiteral("sidebar-upper"));
    auto* rows = new QVBoxLayout(upper);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    // 1. The brand mark: the experiments screen.
    auto* brand = new NotesSidebarBrand(upper);
    brand->setObjectName(QStringLiteral("open-notes-experiments"));
    brand->setToolTip(QStringLiteral("実験環境"));
    rows->addWidget(brand);
    rows->addSpacing(12);
    // Without the service the brand gets neither the hand cursor nor a click handler.
    if (services().openExperiments) {
        brand->setCursor(Qt::PointingHandCursor);
        QPointer<LibraryScreenState> self(this);
        new TapWatch(brand, [self, drawer, brand] {
            if (!self)
                return;
            // The drawer is closed first, so it does not remain open behind the new page.
            if (drawer)
                closeDrawer(*self);
            self->openExperiments(brand);
        });
    }

    // 2. The destinations; "すべてのノート" takes drops for the top level.
    auto wrap = [](QWidget* row) {
        auto* nav = static_cast<LibraryNavRow*>(row);
        return new SlideNavigationTarget(row, [nav] { nav->tap(); });
    };
    {
        auto* root = new LibraryRootDropTarget(*this, nav(kAllNotes, drawer), drawer);
        // The navigation target encloses the drop target, which encloses the row, so the tap is
        // handed through to the innermost one.
        auto* target = new SlideNavigationTarget(root, [root] { static_cast<LibraryNavRow*>(root->row())->tap(); });
        rows->addWidget(target);
    }
    rows->addWidget(wrap(nav(kFavorites, drawer)));
    rows->addWidget(wrap(nav(kHidden, drawer, true)));
    rows->addWidget(wrap(nav(kTrash, drawer)));
    rows->addSpacing(12);

    // 3. The folder header with its "+".
    {
        auto* header = new QWidget(upper);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(4, 0, 0, 0);
        line->addWidget(smallLabel(QStringLiteral("フォルダ"), 13, QFont::DemiBold, screen(), 0.7), 1);
        LibraryPillButton::Options options;
        options.tooltip = QStringLiteral("ライブラリを作成");
        options.key = QStringLiteral("sidebar-create-folder");
        options.boxed = false;
        options.height = 30;
        const bool syncing = icloud && icloud->syncing();
        // Decided while building: during work or a sync the button gets no handler, and it takes
        // another build of the sidebar to give it one.
        if (!busy && !syncing) {
            QPointer<LibraryScreenState> self(this);
            options.onPressed = [self] {
                if (self)
                    self->createMenu(true);
            };
        }
        line->addWidget(new LibraryPillButton(new LibraryGlyph(QStringLiteral("plus"), std::nullopt, 18), options,
                                              header));
        rows->addWidget(header);
    }

    // 4. The top-level folders.
    QStringList top;
    // An order held by the state takes precedence over the library's own. Until the library has
    // loaded the list is empty and the text for no folders shows.
    if (library && library->loaded())
        top = sidebarOrder ? *sidebarOrder : library->childrenOf(QString());
    if (top.isEmpty()) {
        auto* none = smallLabel(kNoFolders, 13, QFont::Normal, screen(), 0.55);
        none->setObjectName(QStringLiteral("sidebar-no-folders"));
        none->setContentsMargins(4, 8, 4, 8);
        rows->addWidget(none);
        // There is no scroll area to take the spare height here, so the stretch keeps the rows
        // above at the top.
        rows->addStretch(1);
    } else {
        // Rows are built later, while scrolling, so the column's builder keeps its own copies of
        // counts and order. All rows of one build then agree with each other.
        const QHash<QString, int> counts = *folderParts->counts;
        auto* group = new FolderGroup();
        group->setObjectName(QStringLiteral("sidebar-folders-group"));
        auto* list = new QVBoxLayout(group);
        list->setContentsMargins(4, 4, 4, 4);
        list->setSpacing(0);
        // Rows keep their places in `rows`; those not made yet are null there.
        folderParts->rows = QList<QPointer<LibrarySidebarFolderRow>>(top.size());
        const std::shared_ptr<FolderParts> parts = folderParts;
        QPointer<LibraryScreenState> self(this);
        auto* column = new LazyRowColumn(int(top.size()), LibrarySidebarFolderRow::kHeight,
                                         [self, parts, top, counts, drawer](int i) -> QWidget* {
                                             // The column sets parent and geometry on whatever it
                                             // gets, so an empty widget is returned in place of
                                             // null once the state is gone.
                                             if (!self)
                                                 return new QWidget;
                                             const QString& key = top[i];
                                             auto* row = new LibrarySidebarFolderRow(*self, key, drawer,
                                                                                     counts.value(key));
                                             // A later sidebar() call may have cleared or resized
                                             // the shared list while this column still exists, so
                                             // the place is checked before it is written.
                                             if (i < parts->rows.size())
                                                 parts->rows[i] = row;
                                             auto* target = new SlideNavigationTarget(row, [row] { row->tap(); });
                                             target->setObjectName(QStringLiteral("sidebar-folder-") + key);
                                             return target;
                                         });
        column->setObjectName(QStringLiteral("sidebar-folder-rows"));
        list->addWidget(column);
        list->addStretch(1);
        auto* scroll = new QScrollArea();
        scroll->setObjectName(QStringLiteral("sidebar-folders"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The group follows the viewport's width, and the column's resizeEvent() passes that on to
        // the rows.
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(group);
        // The column measures itself against this viewport, so it has to be inside the scroll area
        // by the time it first fills.
        column->follow(scroll);
        group->setAutoFillBackground(false);
        rows->addWidget(scroll, 1);
    }

    // 5. The settings, apart at the bottom.
    QWidget* settings = nullptr;
    // Without the service settings stays null, and the upper part gets the whole height.
    if (services().openSettings) {
        const std::shared_ptr<Library> shared = library;
        QPointer<LibraryScreenState> self(this);
        auto* row = new LibraryNavRow(QStringLiteral("設定"), QStringLiteral("app-settings"), false,
                                      library_home::kPrimaryColor, false, library_home::kPrimaryColor,
                                      [self, sidebar, shared, drawer] {
                                          if (!self)
                                              return;
                                          const QSizeF size = series::SeriesMedia::of(sidebar).size;
                                          // The drawer closes only when the shorter side is under
                                          // 600: a 390 by 844 screen closes it, an 820 by 1180 one
                                          // leaves it open beneath the sheet.
                                          if (drawer && std::min(size.width(), size.height()) < 600)
                                              closeDrawer(*self);
                                          // The service is looked up again at the press, so the
                                          // one installed at that moment is used.
                                          if (const auto& open = self->services().openSettings)
                                              open(sidebar, shared);
                                      });
        row->setObjectName(QStringLiteral("library-settings"));
        settings = row;
    }
    auto* stack = new LibraryShortSidebarScroll(upper, settings);
    outer->addWidget(stack, 1);
    new SlideNavigation(sidebar);
    return sidebar;
}

}  // namespace notes
