/*
 * Lays out the library's home page from a shared LibraryScreenState: sidebar or drawer, header,
 * toolbar, body, and overlays for creating notes and acting on a selection. Controls change the
 * state and ask it to rebuild; rebuild reads it back, recomputes the contents, replaces the
 * header, toolbar and overlays, and hands new settings to the note grid. The contents must come
 * first, since the body, the delete-all row and the overlay positions depend on them. Parent
 * resizes arrive through an event filter, which asks for a rebuild when the layout class changes.
 */
#include "library/LibraryHome.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "design/GlassButton.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "design/NotesRevealSidebar.h"
#include "design/NotesSidebarBrand.h"
#include "design/RefreshCreateButton.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "library/AnimatedNoteGrid.h"
#include "design/FolderCover.h"
#include "library/LibraryActionIcon.h"
#include "library/LibrarySwipeDelete.h"
#include "library/LibraryCloud.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryEmptyState.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryLayoutSwitch.h"
#include "library/LibraryNavRow.h"
#include "library/LibraryPillButton.h"
#include "library/LibraryProgress.h"
#include "library/LibrarySearchFrame.h"
#include "library/LibraryScreen.h"
#include "library/LibraryServices.h"
#include "library/LibrarySidebar.h"
#include "model/Library.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesAppearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

using namespace library_destination;
using namespace library_home;

const QString LibraryHome::kSortSaveFailed = QStringLiteral("並び替えの設定を保存できませんでした");
const QString LibraryHome::kOrderSaveFailed = QStringLiteral("並び順を保存できませんでした");
const QString LibraryHome::kSizeSaveFailed = QStringLiteral("一覧の大きさを保存できませんでした");
const QString LibraryHome::kUnlockRequired = QStringLiteral("生体認証が必要です。");

namespace {

// The default is built on first use and shared by the whole process. defaultCreateCard returns a
// reference to this slot, so a caller that keeps the reference sees a card set later.
LibraryCreateCard& createCardSlot() {
    static LibraryCreateCard card;
    return card;
}

// The faint rounded plate under a stand-in tile; answers the plate's box.
QRectF paintTilePlate(QPainter& painter, const QWidget* tile) {
    // The painter is left with no pen and a five percent brush. LibraryPlainCard relies on the
    // missing pen to draw its cover without an outline, and must set its own brush before drawing.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(tile->rect()).adjusted(1, 1, -1, -1);
    QColor surface = libraryForeground(tile);
    surface.setAlphaF(0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(box, 16, 16);
    return box;
}

// One line of text that ends in an ellipsis when it does not fit.
class ElidedTitle : public QWidget {
public:
    ElidedTitle(const QString& text, double size, QWidget* parent = nullptr) : QWidget(parent), text_(text), size_(size) {
        setObjectName(QStringLiteral("library-section-title"));
        setAccessibleName(text);
        // The small minimum lets a layout squeeze the title far below its text width; paintEvent
        // then shortens the text with an ellipsis instead of widening the header.
        setMinimumWidth(40);
        // The height is one and a half times the font size: the wide header's 32 gives 48 pixels,
        // the narrow header's 18 gives 27. sizeHint repeats the same product.
        setFixedHeight(int(size * 1.5));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString text() const { return text_; }
    QSize sizeHint() const override {
        // Measured with the same bold font that paintEvent uses, so that a title given its full
        // hint is not elided. The two extra pixels leave room for rounding.
        return QSize(QFontMetrics(libraryFont(font(), size_, QFont::Bold)).horizontalAdvance(text_) + 2,
                     int(size_ * 1.5));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(libraryFont(font(), size_, QFont::Bold));
        painter.setPen(libraryForeground(this));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    double size_;
};

// A plain notebook card for a notebook the note card cannot draw yet: its colour and
// title.
class LibraryPlainCard : public QWidget {
public:
    // The list flag selects the geometry in paintEvent: a narrow cover at the left with the title
    // beside it, or a large cover with the title beneath.
    LibraryPlainCard(const QString& title, QColor color, bool list, QWidget* parent = nullptr)
        : QWidget(parent), title_(title), color_(color), list_(list) {
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF box = paintTilePlate(painter, this);
        // In the grid, a 200 by 240 tile has a 198 by 238 plate, so the cover is 178 by 182 and
        // ends at y 193. In the list the cover is a fixed 56 wide and takes the plate's height
        // less 20.
        const QRectF cover = list_ ? QRectF(box.left() + 12, box.top() + 10, 56, box.height() - 20)
                                   : QRectF(box.left() + 10, box.top() + 10, box.width() - 20, box.height() - 56);
        painter.setBrush(color_);
        painter.drawRoundedRect(cover, 10, 10);
        // In a 400 wide list row the plate ends at x 399 and the cover at 69, so the title starts
        // at 85 and is 302 wide, which leaves 12 before the plate's edge. In the grid the title
        // takes a 36 high strip that starts 6 below the cover.
        const QRectF text = list_ ? QRectF(cover.right() + 16, box.top(), box.right() - cover.right() - 28, box.height())
                                  : QRectF(box.left() + 12, cover.bottom() + 6, box.width() - 24, 36);
        painter.setFont(libraryFont(font(), 14, QFont::Bold));
        painter.setPen(libraryForeground(this));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(text.width())));
    }

private:
    QString title_;
    QColor color_;
    bool list_;
};

// The selection bar's capsule: an opaque surface with a thin blue-grey border.
class SelectionBarSurface : public QWidget {
public:
    explicit SelectionBarSurface(QWidget* parent = nullptr) : QWidget(parent) {}
    QWidget* child() const { return child_; }
    // The child becomes owned by the capsule through its Qt parent. It must not be null, and an
    // earlier child is not removed, so this is meant for a single call per capsule.
    void setChild(QWidget* child) {
        child_ = child;
        child->setParent(this);
        child->setGeometry(inner());
    }
    // Clear of the round ends, so that the child may fill its box.
    QRect inner() const { return rect().adjusted(height() / 2 - 8, 2, -(height() / 2 - 8), -2); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = series::SeriesTheme::isDark(this);
        // The half-pixel inset centres the one pixel border on whole pixels, so that it is neither
        // blurred nor cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor border(0x8C, 0xA0, 0xB8);
        border.setAlphaF(0.38);
        painter.setPen(QPen(border, 1));
        painter.setBrush(dark ? QColor(0x18, 0x18, 0x18) : QColor(Qt::white));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    void resizeEvent(QResizeEvent*) override {
        // A resize may arrive before setChild has run, hence the test. Later ones keep the child
        // inside the round ends: a capsule of 600 by 56 gives it 560 by 52, inset 20 at the sides
        // and 2 above and below.
        if (child_)
            child_->setGeometry(inner());
    }

private:
    QPointer<QWidget> child_;
};

}  // namespace

// The view ------------------------------------------------------------------------------

void LibraryHome::setDefaultCreateCard(LibraryCreateCard createCard) { createCardSlot() = std::move(createCard); }
const LibraryCreateCard& LibraryHome::defaultCreateCard() { return createCardSlot(); }

// The state is held by reference and may go before this widget does, so stateGuard_ is tested in
// rebuild, placeOverlays and eventFilter before the state is touched. The constructor makes just
// the lasting parts; the rest appears with the first rebuild.
LibraryHome::LibraryHome(LibraryScreenState& state, QWidget* parent)
    : QWidget(parent), state_(state), stateGuard_(&state) {
    setObjectName(QStringLiteral("library-home"));
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent) {
        // The view is not in a layout of its parent. It follows the parent's size by watching its
        // resize events in eventFilter.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    main_ = new QWidget(this);
    main_->setObjectName(QStringLiteral("library-main"));
    main_->installEventFilter(this);
    column_ = new QVBoxLayout(main_);
    column_->setContentsMargins(20, 16, 20, 0);
    column_->setSpacing(10);
    body_ = new QWidget(main_);
    body_->setObjectName(QStringLiteral("library-body"));
    body_->installEventFilter(this);
    // The field belongs to the state, so one that already exists is taken over with its text
    // instead of being replaced.
    if (!state_.searchField) {
        state_.searchField = new QLineEdit();
        state_.searchField->setObjectName(QStringLiteral("library-search"));
    }
    QLineEdit* field = state_.searchField;
    // textEdited fires for typing but not for setText or clear, so code that changes the text has
    // to update the query itself, as clearSearch does. The connection ends with this view, even if
    // the field lives on.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.query = text;
        state_.rebuild();
    });
    connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    search_ = new LibrarySearchFrame(field, [this] { clearSearch(); }, main_);
}

LibraryHome::~LibraryHome() = default;

QString LibraryHome::sortLabel(const QString& mode) {
    if (mode == library_sort::kTitle)
        return QStringLiteral("名前順");
    if (mode == library_sort::kManual)
        return QStringLiteral("手動");
    // An unknown mode is labelled like the sort by update time, so the button always has a text.
    return QStringLiteral("更新順");
}

// A gate placed in homeParts takes precedence over the process-wide one. The result is a
// reference, so that gate must outlive its use.
HiddenNotesAccess& LibraryHome::gateOf(const LibraryScreenState& state) {
    if (state.homeParts && state.homeParts->gate)
        return *state.homeParts->gate;
    return HiddenNotesAccess::instance();
}

LibraryFilter LibraryHome::filterOf(const LibraryScreenState& state) {
    LibraryFilter filter;
    filter.view = state.view;
    filter.hiddenDestination = state.hiddenDestination;
    filter.query = state.query;
    // The gate is asked only for the hidden destination. Elsewhere the flag stays false whatever
    // the gate's condition, so unlocking alone does not change what an ordinary folder's filter
    // says.
    filter.hiddenUnlocked = state.hiddenDestination && gateOf(state).unlocked();
    return filter;
}

QWidget* LibraryHome::sortButton() const { return sortButton_; }
AnimatedNoteGrid* LibraryHome::grid() const { return grid_; }
NotesRevealSidebar* LibraryHome::reveal() const { return reveal_; }

double LibraryHome::bottomInset() const { return series::SeriesMedia::of(this).padding.bottom(); }

// Creating needs an idle library, no running cloud sync and a registered create card. When one is
// missing, rebuild and makeHeader give the create button an empty callback instead of the menu.
bool LibraryHome::createEnabled() const {
    const bool syncing = state_.icloud && state_.icloud->syncing();
    return !state_.busy && !syncing && state_.homeParts && bool(state_.homeParts->createCard);
}

bool LibraryHome::trashShowsNotebooks() const {
    // Reads the contents of the latest rebuild, not the library itself, so contents_ has to be
    // assigned before this is asked. The hidden destination is ruled out first because view may
    // still name the trash there.
    return !state_.hiddenDestination && state_.view == kTrash && !contents_.notebooks.isEmpty();
}

void LibraryHome::clearSearch() {
    // Clearing the field from code does not emit textEdited, so the query is emptied and the
    // rebuild requested here by hand.
    if (state_.searchField)
        state_.searchField->clear();
    state_.query.clear();
    state_.rebuild();
}

// Brings every part in line with the state. The order matters: contents first, then the frame that
// holds the main column, then the column from top to bottom, and last the overlays, which are
// placed against the finished geometry.
void LibraryHome::rebuild() {
    if (!stateGuard_)
        return;
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    // Before the view has a size, the layout class is taken from the surrounding media's size, so
    // that an empty rectangle does not decide the first layout.
    const QSizeF screen = size().isEmpty() ? series::SeriesMedia::of(this).size : QSizeF(size());
    const LibraryLayoutClass layoutClass = libraryLayoutClass(screen);
    const bool loaded = state_.library && state_.library->loaded();
    // Until the library is loaded the contents are empty. updateBody checks the loading state
    // separately, so this shows as a spinner and not as an empty folder.
    contents_ = loaded ? libraryContents(*state_.library, filterOf(state_), state_.sortMode) : LibraryContents();

    // Name the page for the back controls of pages opened above it.
    series::SeriesNavigationHistory::namePage(
        this, state_.hiddenDestination ? QStringLiteral("非表示のノート")
                                       : (state_.library ? state_.library->folderTitle(state_.view) : state_.view));

    // The rows and cards of this rebuild share one count of the folders' items.
    state_.recountFolders();
    ensureFrame(layoutClass);

    // The sidebar's rows follow the destination.
    if (reveal_) {
        reveal_->setSidebarWidth(libraryDrawerWidth(screen.width()));
    }

    // The main column, top to bottom.
    while (column_->count() > 0)
        delete column_->takeAt(0);
    // The search field may sit in the old header: keep it out of its deletion.
    search_->setParent(main_);
    // The header, toolbar, delete-all row and overlays are made anew each time, because their
    // labels, callbacks and presence depend on the state at the moment they are built.
    delete header_;
    header_ = makeHeader(layoutClass);
    column_->addWidget(header_);
    // On a phone in landscape makeHeader has already put the search field beside the title to save
    // height, so it gets no row of its own here.
    if (layoutClass != LibraryLayoutClass::PhoneLandscape) {
        search_->setParent(main_);
        column_->addWidget(search_);
        // Qt hides a widget when its parent is set, even to the same parent, so it has to be shown
        // again after the move.
        search_->show();
    }
    if (state_.searchField)
        state_.searchField->setPlaceholderText(layoutClass == LibraryLayoutClass::Wide
                                                   ? QStringLiteral("タイトル・タグ・手書き・画像内文字を検索")
                                                   : QStringLiteral("ノートを検索"));
    search_->refresh();
    // A quiet operation still counts as busy and disables buttons, but shows no progress bar.
    if (state_.busy && !state_.quiet) {
        // The bar is kept across rebuilds while the work goes on, so it is not created again each
        // time. Once deleted, the pointer must read as null for this test to work; error_,
        // spinner_ and grid_ depend on the same behaviour.
        if (!progress_)
            progress_ = new LibraryProgress(LibraryProgress::Kind::Bar, main_);
        column_->addWidget(progress_);
        progress_->show();
    } else {
        delete progress_;
    }
    if (state_.library && state_.library->error()) {
        if (!error_) {
            error_ = new QLabel(main_);
            error_->setObjectName(QStringLiteral("library-error"));
            error_->setWordWrap(true);
            QPalette palette = error_->palette();
            palette.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
            error_->setPalette(palette);
        }
        error_->setText(*state_.library->error());
        column_->addWidget(error_);
        error_->show();
    } else {
        delete error_;
    }
    delete toolbar_;
    toolbar_ = makeToolbar();
    column_->addWidget(toolbar_);
    // The body alone has a stretch factor, so it takes the height that the other rows leave over.
    column_->addWidget(body_, 1);
    delete deleteAll_;
    // This has to match trashShowsNotebooks, which also feeds the grid's bottom padding and the
    // create button's position. A different condition here would leave those two making room for a
    // row that is absent.
    if (loaded && trashShowsNotebooks()) {
        deleteAll_ = makeDeleteAllRow();
        column_->addWidget(deleteAll_);
    }
    updateBody();

    // Over the main column.
    delete floatingCreate_;
    // The wide layout has its create button in the header. In the others it floats, and gives way
    // to the selection bar as soon as something is selected.
    if (layoutClass != LibraryLayoutClass::Wide && state_.selection.isEmpty()) {
        auto* create = new RefreshCreateButton(createEnabled() ? std::function<void()>([this] { state_.createMenu(); })
                                                               : std::function<void()>(),
                                               main_);
        floatingCreate_ = create;
        create->show();
        create->raise();
    }
    delete selectionBar_;
    // The bar depends on the selection, not on the selecting flag: entering selection mode shows
    // nothing until the first notebook is chosen.
    if (!state_.selection.isEmpty()) {
        selectionBar_ = makeSelectionBar(layoutClass == LibraryLayoutClass::Wide);
        selectionBar_->show();
        selectionBar_->raise();
    }
    // The overlays are in no layout, so the new ones get their geometry here. Without this call
    // they would stay unplaced until the next resize.
    placeOverlays();
}

void LibraryHome::ensureFrame(LibraryLayoutClass layoutClass) {
    // layoutClass_ is empty at first, so the first call always builds a frame. Later calls with
    // the same class keep the frame and replace just the sidebar's rows.
    if (layoutClass_ != layoutClass) {
        // Take the main column out of the old frame before it goes.
        main_->setParent(this);
        // The reveal sidebar was built around main_. Deleting it while main_ was still its child
        // would destroy the main column and the body with it.
        delete reveal_;
        delete sidebar_;
        layoutClass_ = layoutClass;
        if (layoutClass == LibraryLayoutClass::Wide) {
            sidebar_ = makeSidebar(false);
            sidebar_->setParent(this);
            sidebar_->show();
            main_->setParent(this);
            main_->show();
        } else {
            // The drawer holds the sidebar's rows, which every rebuild replaces.
            auto* drawer = new QWidget();
            drawer->setObjectName(QStringLiteral("library-drawer"));
            // The filter lets the rows follow the drawer's size, since the drawer has no layout
            // for them.
            drawer->installEventFilter(this);
            drawer_ = drawer;
            drawerRows_ = makeSidebar(true);
            drawerRows_->setParent(drawer);
            // The reveal sidebar receives the main column and the drawer and from then on arranges
            // both; resizeEvent sets just its outer rectangle in this case.
            reveal_ = new NotesRevealSidebar(main_, drawer, libraryDrawerWidth(width()), true, this);
            reveal_->setGeometry(rect());
            reveal_->show();
            main_->show();
        }
    } else {
        // Rows change with the destination: replace the sidebar's content.
        if (layoutClass == LibraryLayoutClass::Wide && sidebar_) {
            delete sidebar_;
            sidebar_ = makeSidebar(false);
            sidebar_->setParent(this);
            sidebar_->show();
        } else if (reveal_) {
            delete drawerRows_;
            if (drawer_) {
                drawerRows_ = makeSidebar(true);
                drawerRows_->setParent(drawer_);
                // The drawer itself is not resized here, so no resize event would reach the filter
                // and size the new rows.
                drawerRows_->setGeometry(drawer_->rect());
                drawerRows_->show();
            }
        }
    }
    // Replacing children does not resize this widget, so Qt sends no event. Calling the handler
    // directly with the unchanged size places the new sidebar or reveal, the main column and the
    // overlays.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

QWidget* LibraryHome::makeSidebar(bool drawer) { return state_.sidebar(drawer); }

QWidget* LibraryHome::makeHeader(LibraryLayoutClass layoutClass) {
    const bool wide = layoutClass == LibraryLayoutClass::Wide;
    auto* header = new QWidget(main_);
    header->setObjectName(QStringLiteral("library-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    Library* library = state_.library.get();

    // Back to the parent folder.
    if (library && !state_.hiddenDestination && !isFixed(state_.view)) {
        const QString parent = library->parentOf(state_.view);
        if (!parent.isEmpty()) {
            GlassButtonOptions options;
            options.label = library->folderTitle(parent) + QStringLiteral("に戻る");
            // The parent's id is captured by value, so the button goes where its label says. The
            // selection is cleared because its notebooks belong to the folder being left, and bulk
            // actions would otherwise reach items that are no longer displayed.
            options.onPressed = [this, parent] {
                state_.view = parent;
                state_.selection.clear();
                state_.rebuild();
            };
            auto* back = new GlassButton(new LibraryGlyph(QStringLiteral("chevron-left"), std::nullopt, 22), options,
                                         header);
            back->setObjectName(QStringLiteral("parent-folder-back"));
            row->addWidget(back);
        }
    }
    if (!wide) {
        GlassButtonOptions options;
        options.label = QStringLiteral("ホームのメニュー");
        options.onPressed = [this] {
            // The layout class may change between building the button and pressing it, and the
            // wide layout has no reveal sidebar to open.
            if (reveal_)
                reveal_->open();
        };
        auto* menu = new GlassButton(new LibraryGlyph(QStringLiteral("menu"), std::nullopt, 22), options, header);
        menu->setObjectName(QStringLiteral("library-home-menu"));
        // Each rebuild makes a new menu button, so the key has to be attached again. The same
        // holds for the sync and sort anchors.
        state_.sidebarKey.attach(menu);
        row->addWidget(menu);
    }
    // Without a library there is no title to look up, so the raw view key is displayed instead.
    auto* title = new ElidedTitle(library ? library->folderTitle(state_.view) : state_.view, wide ? 32 : 18, header);
    row->addWidget(title, 1);
    // With stretch 1 for the title and 2 for the search, the two share the row's free width at
    // about one to two: 300 spare pixels become roughly 100 and 200, subject to their minimum
    // sizes.
    if (layoutClass == LibraryLayoutClass::PhoneLandscape) {
        search_->setParent(header);
        row->addWidget(search_, 2);
        search_->show();
    }

    // Sync: only where the application offers a sync service.
    if (state_.services().showDriveSync) {
        LibraryPillButton::Options options;
        // The narrow layouts leave the text empty to save width and rely on the tooltip to name
        // the button.
        options.text = wide ? QStringLiteral("同期") : QString();
        options.tooltip = QStringLiteral("同期");
        options.key = QStringLiteral("library-cloud-sync");
        options.onPressed = [this] { state_.showSyncProviders(); };
        options.height = 40;
        auto* sync = new LibraryPillButton(new NotesIcon(QStringLiteral("cloud-sync"), std::nullopt, false, 22),
                                           options, header);
        state_.syncAnchor.attach(sync);
        row->addWidget(sync);
    }
    // Import: off while a library operation runs.
    {
        LibraryPillButton::Options options;
        options.text = wide ? QStringLiteral("読み込む") : QString();
        options.tooltip = wide ? QString() : QStringLiteral("PDF・Quillvane・ZIPを読み込む");
        options.key = QStringLiteral("library-import");
        if (!state_.busy)
            options.onPressed = [this] { state_.import(); };
        options.height = 40;
        auto* import = new LibraryPillButton(new NotesIcon(QStringLiteral("import-tray"), std::nullopt, false, 22),
                                             options, header);
        row->addWidget(import);
        if (wide)
            row->addSpacing(4);
    }
    if (wide) {
        auto* create = new RefreshCreateButton(createEnabled() ? std::function<void()>([this] { state_.createMenu(); })
                                                               : std::function<void()>(),
                                               header);
        row->addWidget(create);
    }
    return header;
}

QWidget* LibraryHome::makeToolbar() {
    auto* toolbar = new QWidget(main_);
    toolbar->setObjectName(QStringLiteral("library-toolbar"));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    {
        LibraryPillButton::Options options;
        options.text = state_.selecting ? QStringLiteral("完了") : QStringLiteral("選択");
        options.key = QStringLiteral("library-select-toggle");
        options.onPressed = [this] {
            state_.selecting = !state_.selecting;
            // Leaving selection mode also drops what was selected, otherwise the selection bar
            // would stay, since it follows the selection alone.
            if (!state_.selecting)
                state_.selection.clear();
            state_.rebuild();
        };
        row->addWidget(new LibraryPillButton(nullptr, options, toolbar));
    }
    {
        LibraryPillButton::Options options;
        options.text = sortLabel(state_.sortMode);
        options.tooltip = QStringLiteral("並び順");
        options.key = QStringLiteral("library-sort");
        options.onPressed = [this] { state_.chooseSortMode(); };
        options.iconAfter = true;
        auto* sort = new LibraryPillButton(new LibraryGlyph(QStringLiteral("chevron-down"), std::nullopt, 18), options,
                                           toolbar);
        state_.sortAnchor.attach(sort);
        sortButton_ = sort;
        row->addWidget(sort);
    }
    row->addStretch(1);
    row->addWidget(new LibraryLayoutSwitch(state_.listLayout, [this](bool list) {
        // The layout choice goes into the state and takes effect in the rebuild, where updateBody
        // passes it to the grid and itemCard to the plain card.
        state_.listLayout = list;
        state_.rebuild();
    }, toolbar));
    return toolbar;
}

// Builds the widget for one grid key, a folder or a notebook; feedback asks for the version used
// while dragging. It does not return null: a key that is no longer in contents_ gives an empty
// widget. The plain and empty widgets have no parent, so the caller has to adopt them.
QWidget* LibraryHome::itemCard(const QString& key, bool feedback) {
    Library* library = state_.library.get();
    if (!library)
        return new QWidget();
    if (isFolderItem(key))
        return state_.folderDropTarget(folderOfItem(key), false, true);
    for (const NotebookPtr& notebook : contents_.notebooks) {
        if (notebook->id() != key)
            continue;
        // A null card means the note card cannot draw this notebook, and the plain card with its
        // colour and title steps in.
        if (QWidget* card = state_.noteCard(notebook, feedback))
            return card;
        return new LibraryPlainCard(notebook->title, QColor::fromRgba(notebook->color), state_.listLayout);
    }
    return new QWidget();
}

// Stores a manual order and switches the sort mode to manual, since another mode would sort the
// dropped items back. The returned future finishes after both saves are done. The library must
// exist, which holds for calls from the grid because it is configured only once the library is
// loaded.
QFuture<void> LibraryHome::reorder(const QStringList& order) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> sortSaved = state_.saveSortMode(library_sort::kManual);
    QPointer<LibraryHome> self(this);
    // The promise is shared with both callbacks, so the caller's future finishes even if this view
    // is destroyed in the meantime. Only the notice needs the view and is skipped then.
    engine::whenDone(state_.library->reorderItems(order), [self, promise, sortSaved](QFuture<bool> stored) {
        // A save that ends without a result counts as not stored, just like one that answers
        // false.
        const bool ok = engine::optionalResult(stored).value_or(false);
        engine::whenDone(sortSaved, [self, promise, ok](QFuture<void>) {
            if (self && !ok)
                self->state_.notice(kOrderSaveFailed);
            promise->finish();
        });
    });
    return promise->future();
}

// Shows exactly one of three things in the body: a spinner until the library is loaded, an empty
// state when there are no items, or the grid. Each branch deletes the other two, because all of
// them cover the same area.
void LibraryHome::updateBody() {
    const bool loaded = state_.library && state_.library->loaded();
    const QString gridKey = QStringLiteral("library-grid-") + state_.view;
    if (!loaded) {
        delete grid_;
        delete empty_;
        if (!spinner_)
            spinner_ = new LibraryProgress(LibraryProgress::Kind::Spinner, body_);
        spinner_->show();
        QResizeEvent resize(body_->size(), body_->size());
        // The body has not changed size, so the new spinner would not be centred by a real event.
        // A made-up resize sent through the filter reuses its placement code.
        eventFilter(body_, &resize);
        return;
    }
    delete spinner_;
    if (contents_.empty()) {
        delete grid_;
        delete empty_;
        // The empty state is built anew each time, since its icon, text and button depend on the
        // destination and the query.
        empty_ = makeEmptyState();
        empty_->setParent(body_);
        empty_->setGeometry(body_->rect());
        empty_->show();
        return;
    }
    // The hidden destination may share its view key with an ordinary folder, so the key alone
    // cannot tell the two apart. The property set on the grid at creation records which one it was
    // made for.
    delete empty_;
    // A fresh grid per destination.
    if (grid_ && (gridView_ != gridKey || state_.hiddenDestination != grid_->property("hiddenDestination").toBool()))
        delete grid_;
    if (!grid_) {
        grid_ = new AnimatedNoteGrid(body_);
        grid_->setObjectName(gridKey);
        grid_->setProperty("hiddenDestination", state_.hiddenDestination);
        gridView_ = gridKey;
        if (QScrollArea* scroll = grid_->scrollArea()) {
            // The viewport and its content cover the body, so taps on bare background arrive
            // there. eventFilter needs to see them to count them.
            scroll->viewport()->installEventFilter(this);
            if (scroll->widget())
                scroll->widget()->installEventFilter(this);
        }
    }
    AnimatedNoteGridConfig config;
    config.items = contents_.items;
    config.listLayout = state_.listLayout;
    config.cardWidth = state_.cardWidth;
    config.gridColumns = state_.gridColumns;
    // The padding lets the last cards scroll clear of whatever floats over the grid, so it takes
    // the same inset and trash condition that placeOverlays uses.
    config.bottomPadding = libraryBottomPadding({.bottomInset = bottomInset(),
                                                 .selection = !state_.selection.isEmpty(),
                                                 .wide = layoutClass() == LibraryLayoutClass::Wide,
                                                 .trashWithNotebooks = trashShowsNotebooks()});
    // The grid keeps these callbacks and can call them later, so each one that needs the view
    // tests the guarded pointer and otherwise returns a neutral value: an empty widget, a finished
    // future, false or nothing.
    QPointer<LibraryHome> self(this);
    config.itemBuilder = [self](const QString& key) { return self ? self->itemCard(key, false) : new QWidget(); };
    config.feedbackBuilder = [self](const QString& key) { return self ? self->itemCard(key, true) : new QWidget(); };
    config.onReorder = [self](const QStringList& order) {
        return self ? self->reorder(order) : QtFuture::makeReadyFuture();
    };
    // A long press on a notebook opens its preview; the grid closes it once the drag moves.
    config.onDragStart = [self](const QString& key) {
        // An empty function tells the grid there is no preview to close. Folders have none, and
        // none opens while an operation runs.
        if (!self || self->state_.busy || isFolderItem(key))
            return std::function<void()>();
        for (const NotebookPtr& notebook : self->contents_.notebooks)
            if (notebook->id() == key)
                return self->state_.peekNote(self, notebook);
        return std::function<void()>();
    };
    // Called while the card size changes. The width is kept in the state for display and reaches
    // the saved settings in onPinchEnd, so that a pinch does not cause a save at every step.
    config.onCardWidthChanged = [self](double width) {
        if (!self)
            return;
        self->state_.cardWidth = width;
        self->state_.rebuild();
    };
    config.onColumnsChanged = [self](int columns) {
        if (!self)
            return;
        self->state_.gridColumns = columns;
        // The column count is written to the appearance settings at once, but this callback does
        // not start a save; the update at the end of a pinch does.
        self->state_.appearance().libraryGridColumns = columns;
        self->state_.rebuild();
    };
    config.onPinchEnd = [self] {
        if (!self)
            return;
        self->state_.appearance().libraryCardWidth = self->state_.cardWidth;
        engine::whenDone(self->state_.appearance().update(false), [self](QFuture<bool> saved) {
            if (self && !engine::optionalResult(saved).value_or(false))
                self->state_.notice(kSizeSaveFailed);
        });
    };
    // Swiping is blocked during selection, a running operation or a sync, so that a notebook is
    // not removed under them. Folder keys match no notebook and end in false, and notebooks
    // already in the trash are refused too.
    config.canSwipe = [self](const QString& id) {
        if (!self)
            return false;
        const LibraryScreenState& s = self->state_;
        if (s.selecting || !s.selection.isEmpty() || s.busy || (s.icloud && s.icloud->syncing()))
            return false;
        for (const NotebookPtr& notebook : self->contents_.notebooks)
            if (notebook->id() == id)
                return !notebook->deleted;
        return false;
    };
    config.onSwipeTrash = [self](const QString& id) {
        if (self)
            for (const NotebookPtr& notebook : self->contents_.notebooks)
                if (notebook->id() == id)
                    return self->state_.trashFromSwipe(notebook);
        // A notebook that vanished between the swipe and this call is reported as not trashed.
        return QtFuture::makeReadyFuture(false);
    };
    config.swipeRow = [](const NoteGridSwipeRow& row) -> QWidget* { return LibrarySwipeDelete::forGridRow(row); };
    config.dropHover = state_.dropHover;
    // Sidebar rows and folder cards take what is let go over them.
    config.dropElsewhere = [self](const QString& id, QPointF windowPosition) {
        // Answers whether something outside the grid took the item. On false the grid still has
        // the drop to deal with.
        if (!self || !self->state_.folderParts)
            return false;
        auto& parts = *self->state_.folderParts;
        // The highlight is ended before the drop, since dropping may change the folders. The
        // pointer is cleared as well, so that the next drag does not start with an old target.
        if (parts.hovered)
            parts.hovered->dragOver(std::nullopt);
        parts.hovered = nullptr;
        LibraryFolderDropTarget* target = parts.targetAt(self->window(), windowPosition);
        return target && target->dropItem(id);
    };
    config.dragOverElsewhere = [self](const QString& id, std::optional<QPointF> windowPosition) {
        if (!self || !self->state_.folderParts)
            return;
        auto& parts = *self->state_.folderParts;
        // A missing position means the drag is over nothing outside the grid. The target is then
        // null, and the previously highlighted one is told to let go.
        LibraryFolderDropTarget* target =
            windowPosition ? parts.targetAt(self->window(), *windowPosition) : nullptr;
        // The old target is notified only on a change: moving from folder A to folder B clears A
        // once and then marks B, while moving within B just repeats the call on B.
        if (target != parts.hovered && parts.hovered)
            parts.hovered->dragOver(std::nullopt);
        parts.hovered = target;
        if (target)
            target->dragOver(id);
    };
    grid_->setConfig(std::move(config));
    // Shown and sized after its inputs, so that its first layout has the body's width.
    grid_->setGeometry(body_->rect());
    grid_->show();
}

// The destination picks the icon and text, with the hidden destination checked before the view. A
// query then replaces the text but not the icon: a search without hits among the favourites keeps
// the gold icon, says that nothing matches and offers to clear the search.
QWidget* LibraryHome::makeEmptyState() {
    const bool dark = series::SeriesTheme::isDark(this);
    const QRgb foreground = libraryForeground(dark).rgba();
    QString iconName = QStringLiteral("all-notes");
    QString text = QStringLiteral("ノートはありません");
    bool filled = false;
    QRgb color = foreground;
    if (state_.hiddenDestination) {
        iconName = QStringLiteral("hidden-notes-open");
        text = QStringLiteral("非表示はありません");
    } else if (state_.view == kTrash) {
        iconName = QStringLiteral("trash-open");
        text = QStringLiteral("ゴミ箱は空です");
    } else if (state_.view == kFavorites) {
        iconName = QStringLiteral("favorite");
        text = QStringLiteral("お気に入りはありません");
        filled = true;
        color = kGold;
    }
    QWidget* button = nullptr;
    if (!state_.query.isEmpty()) {
        text = QStringLiteral("該当するノートがありません");
        LibraryPillButton::Options options;
        options.text = QStringLiteral("検索をクリア");
        options.key = QStringLiteral("library-empty-clear-search");
        options.onPressed = [this] { clearSearch(); };
        button = new LibraryPillButton(new LibraryGlyph(QStringLiteral("close"), std::nullopt, 18), options);
    }
    return new LibraryEmptyState(new NotesIcon(iconName, color, filled, 56), text, button);
}

QWidget* LibraryHome::makeDeleteAllRow() {
    auto* rowWidget = new QWidget(main_);
    rowWidget->setObjectName(QStringLiteral("library-delete-all-row"));
    // The height is fixed to the shared constant instead of following the button.
    rowWidget->setFixedHeight(int(kDeleteAllRowHeight));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 4, 0, 8);
    row->addStretch(1);
    LibraryPillButton::Options options;
    options.text = QStringLiteral("全て削除");
    options.key = QStringLiteral("library-delete-all");
    options.destructive = true;
    // Without a callback the button stays visible but does nothing. Unlike the buttons of the
    // selection bar, this one also waits for a running sync.
    if (!state_.busy && !(state_.icloud && state_.icloud->syncing()))
        options.onPressed = [this] { state_.bulkDelete(true); };
    row->addWidget(new LibraryPillButton(new LibraryGlyph(QStringLiteral("delete-forever"), std::nullopt, 18), options,
                                         rowWidget));
    return rowWidget;
}

// The bar is a child of the whole view, not of main_, so placeOverlays positions it in the view's
// coordinates. Its buttons sit in a scroll area because a narrow screen may not hold the full row.
QWidget* LibraryHome::makeSelectionBar(bool wide) {
    // An opaque capsule: the bar must stay legible over any card beneath it.
    auto* capsule = new SelectionBarSurface(this);
    capsule->setObjectName(QStringLiteral("library-selection-bar"));
    // Stored on the widget so that placeOverlays uses the variant the bar was built for, even when
    // a resize comes before the next rebuild.
    capsule->setProperty("wide", wide);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content grows with the viewport but does not shrink below its minimum size, so on a
    // narrow bar the row runs past the edge and can be scrolled.
    scroll->setWidgetResizable(true);
    // The bar's surface colour behind the row of buttons.
    QPalette surface = scroll->palette();
    // These have to be the colours SelectionBarSurface paints, or the scroll area would stand out
    // as a rectangle inside the capsule.
    surface.setColor(QPalette::Window, series::SeriesTheme::isDark(this) ? QColor(0x18, 0x18, 0x18) : QColor(Qt::white));
    scroll->setPalette(surface);
    scroll->viewport()->setPalette(surface);
    scroll->viewport()->setAutoFillBackground(true);
    auto* content = new QWidget();
    content->setPalette(surface);
    content->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 4, 2, 4);
    row->setSpacing(6);
    auto* count = new QLabel(QString::number(state_.selection.size()) + QStringLiteral("冊"), content);
    count->setObjectName(QStringLiteral("library-selection-count"));
    count->setFont(libraryFont(count->font(), 15, QFont::Bold));
    QPalette palette = count->palette();
    palette.setColor(QPalette::WindowText, libraryForeground(this));
    count->setPalette(palette);
    row->addWidget(count);
    row->addSpacing(6);
    const bool enabled = !state_.busy;
    // Captures the local variables by reference, which is fine because it runs only while the bar
    // is being built. The stored actions capture the view instead. While the library is busy the
    // action is dropped and the button gets no callback.
    auto add = [&](const QString& text, const QString& key, QWidget* icon, std::function<void()> action,
                   bool destructive = false) {
        LibraryPillButton::Options options;
        options.text = text;
        options.tooltip = text;
        options.key = key;
        options.boxed = false;
        options.destructive = destructive;
        if (enabled)
            options.onPressed = std::move(action);
        row->addWidget(new LibraryPillButton(icon, options, content));
    };
    add(QStringLiteral("すべて選択"), QStringLiteral("library-select-all"), nullptr, [this] {
        // Takes the notebooks in contents_, so an active search limits the choice to its matches
        // and folders are left out. Earlier choices stay selected.
        for (const NotebookPtr& notebook : contents_.notebooks)
            state_.selection.insert(notebook->id());
        state_.rebuild();
    });
    // Move and share are left out in the trash; select all, delete and release remain.
    const bool trash = !state_.hiddenDestination && state_.view == kTrash;
    if (!trash) {
        add(QStringLiteral("移動"), QStringLiteral("library-bulk-move"),
            new LibraryActionIcon(QStringLiteral("move")), [this] { state_.bulkMove(); });
        add(QStringLiteral("共有"), QStringLiteral("library-bulk-share"),
            new LibraryActionIcon(QStringLiteral("share")), [this] { state_.bulkShare(); });
    }
    add(QStringLiteral("削除"), QStringLiteral("library-bulk-delete"),
        new NotesIcon(QStringLiteral("trash"), std::nullopt, false, 18), [this] { state_.bulkDelete(false); }, true);
    add(QStringLiteral("解除"), QStringLiteral("library-selection-release"),
        new LibraryGlyph(QStringLiteral("close"), std::nullopt, 18), [this] {
            // Only the choice is dropped. The selecting flag stays as it is, so the user can go on
            // picking notebooks until the toolbar's toggle ends the mode.
            state_.selection.clear();
            state_.rebuild();
        });
    scroll->setWidget(content);
    capsule->setChild(scroll);
    return capsule;
}

// Places the floating create button and the selection bar, whichever exist. Called at the end of a
// rebuild and on resizes of the view or the main column, so it must cope with either being absent.
void LibraryHome::placeOverlays() {
    if (!stateGuard_)
        return;
    const double inset = bottomInset();
    if (floatingCreate_) {
        const QSize hint = floatingCreate_->sizeHint();
        const double bottom = libraryCreateButtonBottom(inset, trashShowsNotebooks());
        // These are coordinates within main_, the button's parent. The button sits at the lower
        // right, and the bottom distance accounts for the inset and the delete-all row.
        floatingCreate_->setGeometry(int(main_->width() - kCreateButtonMargin - hint.width()),
                                     int(main_->height() - bottom - hint.height()), hint.width(), hint.height());
        floatingCreate_->raise();
    }
    if (selectionBar_) {
        const bool wide = selectionBar_->property("wide").toBool();
        const QRectF full = librarySelectionBarRect(QSizeF(size()), inset, wide, kSelectionBarHeight);
        // Centred, as wide as its content needs, within the allowed span.
        QWidget* child = static_cast<SelectionBarSurface*>(selectionBar_.data())->child();
        const auto* scroll = qobject_cast<QScrollArea*>(child);
        // The capsule's inner box is its height less 16 narrower than the capsule, so adding a
        // full bar height leaves 16 pixels to spare. With a height of 56, content 500 wide asks
        // for 556 and gets an inner box of 516.
        const double wanted =
            scroll && scroll->widget() ? scroll->widget()->sizeHint().width() + kSelectionBarHeight : full.width();
        // The allowed span is the upper limit. If it is 400 and 556 is wanted, the bar is 400 wide
        // and the buttons scroll.
        const double width = std::min(full.width(), wanted);
        const QRectF box(full.center().x() - width / 2, full.top(), width, full.height());
        selectionBar_->setGeometry(box.toRect());
        selectionBar_->raise();
    }
}

void LibraryHome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = series::SeriesTheme::isDark(this);
    // Covers the full rectangle, as WA_OpaquePaintEvent demands.
    painter.fillRect(rect(), dark ? Qt::black : Qt::white);
    if (layoutClass_ == LibraryLayoutClass::Wide) {
        QColor tint = libraryForeground(dark);
        tint.setAlphaF(dark ? 0.08 : 0.04);
        // The sidebar's tint is painted here beneath it, at the same width that resizeEvent gives
        // the sidebar.
        painter.fillRect(QRectF(0, 0, kSidebarWidth, height()), tint);
    }
}

void LibraryHome::resizeEvent(QResizeEvent*) {
    // Follows the frame that exists, not the class the new size would call for. A change of class
    // is noticed in eventFilter, and ensureFrame then builds the other frame.
    if (layoutClass_ == LibraryLayoutClass::Wide) {
        if (sidebar_)
            sidebar_->setGeometry(0, 0, int(kSidebarWidth), height());
        // The main column takes what the sidebar leaves, but at least zero, since a width below
        // the sidebar's would turn negative.
        main_->setGeometry(int(kSidebarWidth), 0, std::max(0, width() - int(kSidebarWidth)), height());
    } else if (reveal_) {
        reveal_->setGeometry(rect());
    }
    placeOverlays();
}

bool LibraryHome::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && stateGuard_) {
        if (watched == parentWidget()) {
            // The new geometry is set first, because the class is computed from this view's own
            // size. Before the first rebuild layoutClass_ is empty and no rebuild is asked for.
            setGeometry(parentWidget()->rect());
            if (layoutClass_ && libraryLayoutClass(QSizeF(size())) != *layoutClass_)
                state_.rebuild();
        } else if (watched == body_) {
            // The grid and the empty state fill the body without a layout. At most one of them
            // exists, hence the null test.
            for (QWidget* child : {static_cast<QWidget*>(grid_.data()), empty_.data()})
                if (child)
                    child->setGeometry(body_->rect());
            if (spinner_)
                spinner_->setGeometry((body_->width() - 36) / 2, (body_->height() - 36) / 2, 36, 36);
        } else if (watched == main_) {
            // The create button hangs on the size of main_, which the reveal sidebar can change
            // without a resize of this view.
            placeOverlays();
        } else if (watched == drawer_ && drawerRows_) {
            drawerRows_->setGeometry(drawer_->rect());
        }
    }
    // A tap on the bare background (no child under it) counts towards the experiments.
    if (event->type() == QEvent::MouseButtonRelease && stateGuard_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only these widgets count as background. The grid's two are compared only while a grid
        // exists, as the body may hold a spinner or an empty state instead.
        const bool background = widget == main_ || widget == body_ || (grid_ && grid_->scrollArea() &&
                                                                      (widget == grid_->scrollArea()->viewport() ||
                                                                       widget == grid_->scrollArea()->widget()));
        // The release position must still lie inside the widget, so a press that is dragged out
        // and let go elsewhere does not count.
        if (background && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()) &&
            !widget->childAt(mouse->position().toPoint()))
            state_.homeExperimentTap();
    }
    // Both branches fall through to here, so the event is observed but not consumed and still
    // reaches its widget.
    return QWidget::eventFilter(watched, event);
}

}  // namespace notes
