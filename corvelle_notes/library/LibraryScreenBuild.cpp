// The library screen's view operations: building the home view, the items it shows,
// the destination rows, the sort mode and its saving, and the create menu.

#include "library/LibraryScreenState.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "design/NotesRevealSidebar.h"
#include "engine/Futures.h"
#include "library/LibraryCloud.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryHome.h"
#include "library/LibraryNavRow.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesAppearance.h"

#include <QLineEdit>
#include <QPromise>

namespace notes {

using namespace library_destination;

namespace {

// Reduces a finished future to an optional: cancellation, a missing result and a thrown exception
// all become nullopt, so callers handle one kind of failure. For a future that itself carries an
// optional the answer is nested, and callers flatten it with value_or(std::nullopt).
template <typename T>
std::optional<T> resultOf(QFuture<T> future) {
    try {
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Creates the home view on the first call and reuses it afterwards, so a rebuild refreshes the
// existing widget instead of replacing it. The default create card is set only together with new
// HomeParts; parts that were put in place earlier keep their own hooks.
void LibraryScreenState::build() {
    if (!homeParts) {
        homeParts = std::make_shared<HomeParts>();
        homeParts->createCard = LibraryHome::defaultCreateCard();
    }
    if (!screen())
        return;
    auto* home = qobject_cast<LibraryHome*>(homeParts->home.data());
    if (!home) {
        home = new LibraryHome(*this, screen());
        homeParts->home = home;
        // Qt keeps a child hidden when it is added to a parent that is already visible, and the
        // first build runs from the event loop, when the screen may have been shown.
        home->show();
    }
    home->rebuild();
}

// Filters and sorts the catalogue anew on each call and stores nothing, so the list follows the
// state's current fields; before the load it is empty.
QStringList LibraryScreenState::shownItems() const {
    if (!library || !library->loaded())
        return {};
    return libraryContents(*library, LibraryHome::filterOf(*this), sortMode).items;
}

QWidget* LibraryScreenState::nav(const QString& label, bool drawer, bool hidden) {
    const bool current = view == label && hiddenDestination == hidden;
    QRgb symbol = library_home::kPrimaryColor;
    QString icon = QStringLiteral("all-notes");
    bool filled = false;
    if (label == kFavorites) {
        symbol = library_home::kGold;
        icon = QStringLiteral("favorite");
    } else if (label == kTrash) {
        symbol = library_home::kRed;
        icon = current ? QStringLiteral("trash-open") : QStringLiteral("trash");
    } else if (hidden) {
        icon = current ? QStringLiteral("hidden-notes-open") : QStringLiteral("hidden-notes");
    }
    const QRgb checkColor = label == kFavorites || label == kTrash
                                ? symbol
                                : (series::SeriesTheme::isDark(screen()) ? 0xFFFFFFFF : library_home::kPrimaryColor);
    // The tap and the unlock answer can arrive after the screen is gone. The screen owns this
    // state, so a live guard also vouches for `this`.
    QPointer<LibraryScreen> guard(screen());
    auto tap = [this, guard, label, drawer, hidden] {
        if (!guard)
            return;
        HiddenNotesAccess& gate = LibraryHome::gateOf(*this);
        // Switching destination drops the selection and the search, so neither carries over to the
        // notes of another view.
        auto show = [this, guard, label, drawer, hidden] {
            if (!guard || !mounted())
                return;
            view = label;
            hiddenDestination = hidden;
            selection.clear();
            query.clear();
            if (searchField)
                searchField->clear();
            if (drawer && homeParts)
                if (auto* home = qobject_cast<LibraryHome*>(homeParts->home.data()); home && home->reveal())
                    home->reveal()->close();
            rebuild();
        };
        if (!hidden) {
            // Leaving for an ordinary destination gives up this screen's hold on the gate before
            // the view changes.
            gate.release(accessKey());
            show();
            return;
        }
        QPointer<HiddenNotesAccess> gateGuard(&gate);
        engine::whenDone(gate.unlock(), [this, guard, gateGuard, show](QFuture<bool> unlocked) {
            if (!guard || !mounted() || !gateGuard)
                return;
            // A refusal, a cancellation and an error in unlock all end here, with the view
            // unchanged.
            if (!resultOf(unlocked).value_or(false)) {
                notice(gateGuard->lastError().value_or(LibraryHome::kUnlockRequired));
                return;
            }
            // Registered before show(), so the way out exists before hidden notes appear: the
            // callback returns the screen to all notes and clears the selection and the search.
            gateGuard->protect(accessKey(), [this, guard] {
                if (guard && mounted()) {
                    view = kAllNotes;
                    hiddenDestination = false;
                    selection.clear();
                    query.clear();
                    if (searchField)
                        searchField->clear();
                    rebuild();
                }
                return engine::readyFuture(true);
            });
            show();
        });
    };
    auto* row = new LibraryNavRow(label, icon, filled, symbol, current, checkColor, tap);
    row->setProperty("drawer", drawer);
    return row;
}

void LibraryScreenState::chooseSortMode() {
    QWidget* anchor = sortAnchor.widget();
    if (!anchor || !anchor->isVisible())
        return;
    QPointer<LibraryScreen> guard(screen());
    // Shared end of both menus: none means the menu was closed or failed, and the sort mode stays
    // as it is.
    auto choose = [this, guard](std::optional<QString> mode) {
        if (guard && mounted() && mode)
            saveSortMode(*mode);
    };
    if (homeParts && homeParts->sortMenu) {
        engine::whenDone(homeParts->sortMenu(anchor, sortMode),
                         [choose](QFuture<std::optional<QString>> chosen) { choose(resultOf(chosen).value_or(std::nullopt)); });
        return;
    }
    auto option = [](const QString& value, const QString& label, series::SeriesView icon) {
        series::SeriesChoiceOption choice;
        choice.value = value;
        choice.label = series::SeriesView::text(label);
        choice.icon = std::move(icon);
        choice.key = QStringLiteral("library-sort-") + value;
        return choice;
    };
    auto glyph = [](const QString& name) {
        return series::SeriesView::widget([name] { return new LibraryGlyph(name, std::nullopt, 22); });
    };
    const QList<series::SeriesChoiceOption> options{
        option(library_sort::kUpdated, QStringLiteral("更新順"), glyph(QStringLiteral("clock"))),
        option(library_sort::kTitle, QStringLiteral("名前順"), glyph(QStringLiteral("sort-az"))),
        option(library_sort::kManual, QStringLiteral("手動で並べ替え"),
               series::SeriesView::widget([] { return new NotesIcon(QStringLiteral("hand"), std::nullopt, false, 22); })),
    };
    NotesGlassChoicesArgs args;
    args.value = sortMode;
    args.width = 280;
    engine::whenDone(showNotesGlassChoices(anchor, series::seriesAnchorRect(anchor), options, args),
                     [choose](QFuture<std::optional<series::SeriesChoiceResult>> chosen) {
                         const auto result = resultOf(chosen).value_or(std::nullopt);
                         choose(result ? std::optional<QString>(result->value.toString()) : std::nullopt);
                     });
}

// Applies the mode on screen first and saves afterwards, so the list reorders without waiting.
// When saving fails, the new order stays and a notice appears; the returned future finishes in
// either case and carries no error.
QFuture<void> LibraryScreenState::saveSortMode(const QString& mode) {
    if (mode != sortMode) {
        sortMode = mode;
        rebuild();
    }
    // Written even when the mode is unchanged: refresh can set "manual" in memory only, and
    // choosing it in the menu is what records it as a preference.
    appearance().librarySortMode = mode;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<LibraryScreen> guard(screen());
    engine::whenDone(appearance().update(false), [this, guard, promise](QFuture<bool> saved) {
        if (!resultOf(saved).value_or(false) && guard && mounted())
            notice(LibraryHome::kSortSaveFailed);
        promise->finish();
    });
    return promise->future();
}

void LibraryScreenState::createMenu(bool folder) {
    if (busy || (icloud && icloud->syncing()))
        return;
    if (!homeParts || !homeParts->createCard || !screen())
        return;
    LibraryCreateRequest request;
    request.library = library;
    // Only an ordinary folder is passed on as the starting place: with a folder key as the view
    // the request carries that key, while a fixed destination or the hidden view gives an empty
    // string.
    request.initialFolder = !hiddenDestination && !isFixed(view) ? view : QString();
    request.pagesOnly = false;
    request.startAsFolder = folder;
    request.createHidden = hiddenDestination;
    QPointer<LibraryScreen> guard(screen());
    engine::whenDone(homeParts->createCard(screen(), request),
                     [this, guard](QFuture<std::optional<LibraryCreateResult>> done) {
                         if (!guard || !mounted())
                             return;
                         const std::optional<LibraryCreateResult> result = resultOf(done).value_or(std::nullopt);
                         if (!result)
                             return;
                         // A notebook takes precedence over a folder: it is opened and the folder
                         // branch is skipped.
                         if (result->notebook) {
                             open(result->notebook);
                             return;
                         }
                         if (result->folder) {
                             // A new folder is shown in the ordinary view, so the hidden-notes
                             // hold is released before switching to it.
                             LibraryHome::gateOf(*this).release(accessKey());
                             hiddenDestination = false;
                             view = *result->folder;
                             rebuild();
                         }
                     });
}

}  // namespace notes
