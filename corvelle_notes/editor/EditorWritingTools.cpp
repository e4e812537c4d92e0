// The writing tools card of the editor: the whole-page memo, the pen sets kept in the
// preferences (save, apply, delete) and the saved stamps (insert, delete).
//
// A row hands back the entry it showed. The preferences may have changed since the card
// was built (another editor saved or deleted an entry), so an entry is found again in the
// current list: a row whose entry is no longer where it was does nothing, and an entry put
// back after a failed write goes to its old position or the end of the list.

#include "editor/EditorScreenState.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "design/ToolBubble.h"
#include "editor/EditorAids.h"
#include "editor/EditorPhotos.h"
#include "editor/PenDock.h"
#include "editor/SavedPen.h"
#include "editor/WritingAidMenu.h"
#include "editor/WritingToolsMenu.h"
#include "editor/WritingZoom.h"
#include "shell/AskText.h"
#include "shell/NotesAppearance.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <boost/json.hpp>

#include <QPointer>

#include <algorithm>

namespace notes {

namespace json = boost::json;

namespace {

// The tests run in this order so that result() is read only once a result is there; a write that
// was cancelled or ended without a result counts as failed.
bool written(const QFuture<bool>& done) {
    return done.isFinished() && !done.isCanceled() && done.resultCount() > 0 && done.result();
}

// The entry still stands where the row showed it.
bool current(const std::vector<json::object>& list, const WritingToolsEntry& shown) {
    // The range is checked before the cast, so a negative index never becomes a huge size_t. The
    // whole entry is compared by value: a row at index 2 of a list that has shrunk to two entries
    // fails 2 < 2, and a row whose neighbour above was deleted fails the comparison, unless an
    // equal entry moved up into its place.
    return shown.index >= 0 && shown.index < int(list.size()) && list[size_t(shown.index)] == shown.entry;
}

// A deep copy through the stored form.
json::object roundTrip(const json::value& value) {
    const json::value copy = json::parse(json::serialize(value));
    // A value that is not an object, such as null or an array, comes back as an empty object, so
    // callers need no check of their own.
    return copy.is_object() ? copy.as_object() : json::object();
}

// Write callbacks arrive later, when the card may already be destroyed; the QPointer is null by
// then and nothing happens.
void rebuildIfShown(const QPointer<WritingToolsMenu>& menu) {
    if (menu)
        menu->rebuild();
}

void closeIfShown(const QPointer<WritingToolsMenu>& menu) {
    if (menu)
        popToolBubble(menu);
}

// The steps of the card's rows on one editor.
class WritingTools {
public:
    // The holder is shared because the tools are made before the card exists. The builder puts the
    // card into it later and every copy of the tools sees it; a QPointer copied by value here
    // would stay null.
    WritingTools(EditorScreenState* editor, std::shared_ptr<QPointer<WritingToolsMenu>> menu)
        : editor_(editor), menu_(std::move(menu)) {}

    // The holder itself must be set; what it points to may be null, before the card is built or
    // after it is destroyed.
    bool shown() const { return editor_ && editor_->mounted() && *menu_; }

    void savePenSet() const {
        if (!shown())
            return;
        // The callbacks keep a copy, not this: the object lives inside the card's actions and can
        // go with the card while the question is open. The copy holds just the guarded editor and
        // the shared holder.
        WritingTools self = *this;
        AskTextOptions ask;
        ask.hint = WritingToolsMenu::kPenSetHint;
        engine::whenDone(askText(editor_, WritingToolsMenu::kPenSetTitle, ask),
                         [self](QFuture<std::optional<QString>> answered) {
                             // A cancelled question or one left without a name keeps this empty,
                             // and the step then ends without a change.
                             std::optional<QString> name;
                             if (answered.isFinished() && !answered.isCanceled() && answered.resultCount() > 0)
                                 name = answered.result();
                             // A name of nothing but spaces trims to nothing and is treated like
                             // no name.
                             const QString trimmed = name ? name->trimmed() : QString();
                             if (!self.shown() || trimmed.isEmpty())
                                 return;
                             // The preferences are read after the answer, so the set holds the
                             // pens as they are now and not as they were when the question opened.
                             NotesAppearance& preferences = NotesAppearance::instance();
                             json::array pens;
                             for (const json::object& pen : preferences.pens)
                                 pens.push_back(roundTrip(pen));
                             json::object set;
                             set.emplace("name", json::string(trimmed.toUtf8().constData()));
                             set.emplace("pens", std::move(pens));
                             // The key is written in both cases. applyPenSet takes the value only
                             // if it is a string, so the null stands for a set with no selected
                             // pen.
                             if (preferences.selectedPen)
                                 set.emplace("selectedPen", json::string(preferences.selectedPen->toUtf8().constData()));
                             else
                                 set.emplace("selectedPen", nullptr);
                             // The list changes before update() is called, and a copy of the set
                             // goes into the callback so that a failed write can find it again by
                             // value.
                             preferences.penSets.push_back(set);
                             engine::whenDone(preferences.update(), [self, set](QFuture<bool> done) {
                                 if (!written(done)) {
                                     // Taken back: the newest entry equal to the one added.
                                     auto& sets = NotesAppearance::instance().penSets;
                                     // The position is not remembered, since the list may have
                                     // changed during the write. Walking back from the end and
                                     // stopping at the first match removes one entry only: of two
                                     // equal sets at 1 and 3, the one at 3 goes.
                                     for (auto it = sets.end(); it != sets.begin();) {
                                         --it;
                                         if (*it == set) {
                                             sets.erase(it);
                                             break;
                                         }
                                     }
                                     // The entry is taken back even if the editor has gone, as the
                                     // preferences outlive it; only the notice needs a mounted
                                     // editor.
                                     if (self.editor_ && self.editor_->mounted())
                                         self.editor_->notice(WritingToolsMenu::kPenSetSaveFailed);
                                 }
                                 // Runs after success and after failure, so the card shows the new
                                 // set or drops it again.
                                 rebuildIfShown(*self.menu_);
                             });
                         });
    }

    void applyPenSet(const WritingToolsEntry& shown) const {
        // The parameter hides the method of the same name, hence this->.
        if (!this->shown())
            return;
        NotesAppearance& preferences = NotesAppearance::instance();
        if (!current(preferences.penSets, shown))
            return;
        // The new pens are gathered before the preferences are touched, so a set without one
        // usable pen leaves the current pens and the selection as they were. Entries that are not
        // objects or that SavedPen::read refuses are left out.
        std::vector<json::object> pens;
        if (const json::value* list = shown.entry.if_contains("pens"); list && list->is_array())
            for (const json::value& pen : list->as_array())
                if (pen.is_object() && SavedPen::read(pen.as_object()))
                    pens.push_back(roundTrip(pen));
        if (pens.empty()) {
            editor_->notice(WritingToolsMenu::kNoSavedPens);
            return;
        }
        preferences.pens = std::move(pens);
        // Cleared first: a set whose selectedPen is missing or null must not keep the selection of
        // the pens it replaces.
        preferences.selectedPen.reset();
        if (const json::value* selected = shown.entry.if_contains("selectedPen"); selected && selected->is_string())
            preferences.selectedPen =
                QString::fromUtf8(selected->as_string().data(), qsizetype(selected->as_string().size()));
        // Pens, selection and revision are all changed before setState, so the editor never
        // rebuilds from a half-applied set.
        ++preferences.pensRevision;
        QPointer<EditorScreenState> editor = editor_;
        editor_->setState();
        // Unlike saving and deleting, a failed write takes nothing back here: the pens stay
        // applied in memory and the editor shows a notice.
        engine::whenDone(preferences.update(), [editor](QFuture<bool> done) {
            if (!written(done) && editor && editor->mounted())
                editor->notice(WritingToolsMenu::kSettingsSaveFailed);
        });
        // The card closes at once, without waiting for the write, which is why the callback above
        // holds only the editor.
        closeIfShown(*menu_);
    }

    // Deletes the entry from the pen sets (stamps false) or the stamps.
    void remove(const WritingToolsEntry& shown, bool stamps) const {
        if (!this->shown())
            return;
        // Looks the list up on each call and captures only the flag, so the late callback reaches
        // the list as it is then. The reference in the return type matters: without it the erase
        // and the insert would work on a copy.
        auto list = [stamps]() -> std::vector<json::object>& {
            NotesAppearance& preferences = NotesAppearance::instance();
            return stamps ? preferences.stamps : preferences.penSets;
        };
        if (!current(list(), shown))
            return;
        list().erase(list().begin() + shown.index);
        // The copy and the entry captured below outlive the card's row, so the deletion can be
        // undone after the card has closed.
        WritingTools self = *this;
        engine::whenDone(NotesAppearance::instance().update(), [self, shown, list](QFuture<bool> done) {
            if (!written(done)) {
                std::vector<json::object>& now = list();
                // An entry deleted from index 3 of four leaves three. If two more go before the
                // write fails, one is left, and min(3, 1) puts the entry at the end instead of
                // beyond it.
                const auto at = std::min<size_t>(size_t(shown.index), now.size());
                now.insert(now.begin() + qsizetype(at), shown.entry);
                if (self.editor_ && self.editor_->mounted())
                    self.editor_->notice(WritingToolsMenu::kDeleteFailed);
            }
            rebuildIfShown(*self.menu_);
        });
        // The row disappears without waiting for the write; the rebuild in the callback brings it
        // back if the write failed.
        rebuildIfShown(*menu_);
    }

    void insertStamp(const WritingToolsEntry& shown) const {
        if (!this->shown() || !current(NotesAppearance::instance().stamps, shown))
            return;
        // Tested before the card closes, so on a page that cannot be written the card stays open
        // under the notice.
        if (!editor_->page()->canWrite()) {
            editor_->notice(EditorPhotos::kNoWritableLayer);
            return;
        }
        closeIfShown(*menu_);
        const json::value* data = shown.entry.if_contains("data");
        const json::object map = data && data->is_object() ? roundTrip(*data) : json::object();
        const NotePagePtr page = editor_->page();
        // The point is a quarter across and three tenths down the page: on a page of 800 by 1000
        // it is (200, 300).
        editor_->pasteSelection(map, QPointF(0.25 * page->width, 0.3 * page->height));
    }

private:
    QPointer<EditorScreenState> editor_;
    std::shared_ptr<QPointer<WritingToolsMenu>> menu_;
};

}  // namespace

// Returns a finished future, without showing a card, while the editor is unmounted or busy or a
// pointer is in contact. Otherwise the future ends only when the work of the chosen row has ended,
// so each branch of the answer below has to finish the promise; a branch that forgot would leave
// the caller waiting.
QFuture<void> EditorScreenState::writingToolsMenu() {
    if (!mounted() || router_.contactPointer() || busy())
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    auto menu = std::make_shared<QPointer<WritingToolsMenu>>();
    const WritingTools tools(this, menu);
    ToolBubbleOptions options;
    options.tail = false;
    options.maxWidth = WritingToolsMenu::kMaxWidth;
    options.maxHeight = WritingToolsMenu::kMaxHeight;
    // The card rises from the bottom: a pen dock along the top keeps it below, as it keeps
    // the aid bar.
    if (const PenDock* dock = chromeState_.penDockView(); dock && dock->isVisible() && isAncestorOf(dock))
        options.clearOf = dock->dockRect().translated(series::seriesAnchorRect(dock).topLeft());
    static const QString kMemo = QStringLiteral("memo");
    static const QString kSettings = QStringLiteral("settings");
    // The prefix keeps the kind of an aid apart from the fixed answers: a kind "zoom" travels as
    // "aid:zoom", which does not equal the answer for the writing zoom, and mid(4) gives the kind
    // back.
    static const QString kAidPrefix = QStringLiteral("aid:");
    static const QString kZoom = QStringLiteral("zoom");
    // The rows work in two ways. Settings, memo, aids and zoom hand back an answer, which the
    // callback below carries out; the pen set and stamp rows act on the preferences directly
    // through the tools, and saving or deleting leaves the card up.
    ToolBubbleBuilder builder = answeringToolBubble<QString>([menu, tools](auto answer, auto close,
                                                                            QWidget* parent) -> QWidget* {
        WritingToolsMenuActions actions;
        actions.close = close;
        // Without a settings sheet in the program the action stays empty.
        if (appSettingsSheet)
            actions.settings = [answer] { answer(kSettings); };
        actions.memo = [answer] { answer(kMemo); };
        actions.savePenSet = [tools]() { tools.savePenSet(); };
        actions.applyPenSet = [tools](const WritingToolsEntry& entry) { tools.applyPenSet(entry); };
        actions.deletePenSet = [tools](const WritingToolsEntry& entry) { tools.remove(entry, false); };
        actions.insertStamp = [tools](const WritingToolsEntry& entry) { tools.insertStamp(entry); };
        actions.deleteStamp = [tools](const WritingToolsEntry& entry) { tools.remove(entry, true); };
        actions.toggleAid = [answer](const QString& kind) { answer(kAidPrefix + kind); };
        actions.toggleZoom = [answer] { answer(kZoom); };
        auto* made = new WritingToolsMenu(std::move(actions), parent);
        *menu = made;
        return made;
    });
    engine::whenDone(showToolBubbleFor<QString>(this, builder, options),
                     [guard, done](QFuture<std::optional<QString>> chosen) {
                         // A card closed without a choice matches no branch and reaches the last
                         // test, which just finishes the promise.
                         const QString value = chosen.result().value_or(QString());
                         // The editor can go away while the card is up, so the guard is tested
                         // before each use.
                         if (guard && guard->mounted() && value == kZoom) {
                             guard->writingZoom().toggle();
                             done->finish();
                             return;
                         }
                         if (guard && guard->mounted() && value.startsWith(kAidPrefix)) {
                             EditorScreenState& editor = *guard;
                             const QString kind = value.mid(kAidPrefix.size());
                             editor.setState([&] { editor.aids().toggleWritingAid(kind); });
                             done->finish();
                             return;
                         }
                         // The hook is tested again here, as the answer comes some time after the
                         // card was built.
                         if (guard && guard->mounted() && value == kSettings && appSettingsSheet) {
                             engine::whenDone(appSettingsSheet(guard, guard->screen().library),
                                              [guard, done](QFuture<void>) {
                                                  // The editor rebuilds once the sheet is done, to
                                                  // take up changed settings; it may have been closed
                                                  // behind the sheet, and the promise is finished
                                                  // either way.
                                                  if (guard && guard->mounted())
                                                      guard->setState();
                                                  done->finish();
                                              });
                             return;
                         }
                         if (!guard || !guard->mounted() || value != kMemo) {
                             done->finish();
                             return;
                         }
                         engine::whenDone(guard->pageMemo(), [done](QFuture<void>) { done->finish(); });
                     });
    return done->future();
}

// Works like writingToolsMenu, and also refuses while a contact holds an aid.
QFuture<void> EditorScreenState::writingAidMenu() {
    if (!mounted() || router_.contactPointer() || busy() || aidContactActive())
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    ToolBubbleOptions options;
    options.anchorKey = chromeState_.chromeKeys().value(QStringLiteral("writing-aids"));
    options.anchorGap = 0;
    options.compact = true;
    options.maxWidth = WritingAidMenu::kMaxWidth;
    // The kinds of aid are handed back here without a prefix, so the mark at the front is what
    // sets this answer apart.
    static const QString kMore = QStringLiteral("@more");
    ToolBubbleBuilder builder = answeringToolBubble<QString>([](auto answer, auto close, QWidget* parent) -> QWidget* {
        return new WritingAidMenu(answer, [answer] { answer(kMore); }, close, parent);
    });
    engine::whenDone(showToolBubbleFor<QString>(this, builder, options),
                     [guard, done](QFuture<std::optional<QString>> chosen) {
                         const QString value = chosen.result().value_or(QString());
                         if (!guard || !guard->mounted() || value.isEmpty()) {
                             done->finish();
                             return;
                         }
                         if (value == kMore) {
                             // The future of the second card is chained, so the caller waits for
                             // that one too. If writingToolsMenu refuses, its future is already
                             // finished and this one ends as well.
                             engine::whenDone(guard->writingToolsMenu(), [done](QFuture<void>) { done->finish(); });
                             return;
                         }
                         EditorScreenState& editor = *guard;
                         // This menu adds the chosen aid, where the row of the tools card toggles
                         // it.
                         editor.setState([&] { editor.aids().addWritingAid(value); });
                         done->finish();
                     });
    return done->future();
}

}  // namespace notes
