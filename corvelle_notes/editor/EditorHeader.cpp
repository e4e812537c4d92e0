// The editor's action buttons and header: the button list, the tablet action bar and the
// phone's row, the header width, the input switches with their notices, reading mode and
// the rectangles a tool notice keeps clear of.

#include "editor/EditorStudyTools.h"
#include "editor/EditorScreenState.h"

#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/ChromeIcons.h"
#include "design/GlassButton.h"
#include "design/GlassForeground.h"
#include "design/NotesIcon.h"
#include "design/SafeInsets.h"
#include "design/ToolStateNotice.h"
#include "editor/CollapsibleActionBar.h"
#include "editor/EditorExport.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHandwritingHooks.h"
#include "editor/EditorRecording.h"
#include "editor/HeaderGlyph.h"
#include "editor/ManualSaveIcon.h"
#include "editor/NoteSettingsMenu.h"
#include "editor/TabletEditorActionBar.h"
#include "editor/ToolbarScrollHints.h"
#include "shell/NotesAppearance.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>

namespace notes {

namespace {

// With the 3-px margin on both sides this gives 42 + 2 * 3 = 48, the kButtonBox that the phone
// row's height and the save badge's place are worked out from. headerWidth() writes the same 48
// per button as a literal, so a new size has to be carried over to both.
constexpr double kButtonSize = 42;
// Shared by all editors of the process and never reset here; keepHeaderBar() adds one for each
// button whose options it replaces.
int switchedHeaderButtons = 0;

// What a kept bar's switched buttons were last switched for (keepHeaderBar): the bar keeps
// it, so it goes with the bar.
constexpr char kSwitchedLook[] = "headerSwitchedLook";
// An empty result means the bar was never switched or has new buttons, which is different from a
// stored mask of 0 (busy, with no action available).
std::optional<uint> switchedLook(const QWidget* bar) {
    const QVariant look = bar->property(kSwitchedLook);
    return look.isValid() ? std::optional<uint>(look.toUInt()) : std::nullopt;
}
// Setting an invalid QVariant removes the dynamic property, so an empty look makes the next
// keepHeaderBar() compare every switched button.
void setSwitchedLook(QWidget* bar, std::optional<uint> look) {
    bar->setProperty(kSwitchedLook, look ? QVariant(*look) : QVariant());
}
constexpr int kButtonBox = 48;  // the button with its 3-px margin

// A header button: a glass button of size 42 without a disc of its own, with press
// motion, named and tipped by its label.
GlassButton* headerButton(QWidget* icon, const QString& label, std::function<void()> action,
                          bool primaryIcon = false) {
    // An empty action is how a button is shown as unavailable: keepHeaderBar() later reads
    // onPressed to tell whether the button has to change.
    GlassButton::Options options;
    options.label = label;
    options.glass = false;
    options.size = kButtonSize;
    options.onPressed = std::move(action);
    options.primaryIcon = primaryIcon;
    return new GlassButton(icon, options);
}

// Registers a button under a key of the editor's chrome keys (and as its object name).
QWidget* keyed(EditorScreenState* editor, const QString& key, QWidget* button) {
    // The object name is the second way to the button: keepHeaderBar() searches the bar by it when
    // the chrome key is gone or points to a widget outside that bar.
    button->setObjectName(key);
    editor->chromeState().setChromeKey(key, button);
    return button;
}

// The icons are drawn by the button at their own size: they take it at once.
QWidget* inputToggleIcon(bool on, QRgb slashColor, QWidget* glyph) {
    auto* icon = new InputToggleIcon(on, QColor::fromRgba(slashColor), glyph);
    icon->setFixedSize(icon->sizeHint());
    return icon;
}

QWidget* pageLayoutIcon(bool twoColumns) {
    auto* icon = new PageLayoutIcon(twoColumns);
    icon->setFixedSize(icon->sizeHint());
    return icon;
}

// The manual-save check badge: a 12-px white check on a circle in the primary colour,
// with 2 px of margin.
class SaveConfirmedBadge : public QWidget {
public:
    explicit SaveConfirmedBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("manual-save-confirmed"));
        // The badge lies over the save button, so presses have to pass through it to the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(series::Theme::of(this).colorScheme.primary));
        painter.drawEllipse(QRectF(rect()));
        // The check is rendered for the device's pixel ratio and drawn into a 12-px square, which
        // keeps it sharp on dense screens; (16 - 12) / 2 gives its 2-px offset.
        const QImage check = series::SeriesGlyph::render(QStringLiteral("check_rounded"), 12, 0xFFFFFFFF,
                                                         painter.device()->devicePixelRatioF());
        // Without a rendered glyph the plain circle still marks the save.
        if (!check.isNull())
            painter.drawImage(QRectF(2, 2, 12, 12), check);
    }
};

}  // namespace

// The button list --------------------------------------------------------------------------

QString EditorScreenState::headerLook(bool phone) const {
    // The look is a fingerprint of what the buttons were built from: thirteen flags, then two
    // colours in hex. An equal look lets keepHeaderBar() reuse the buttons, so a state that is
    // built into a button belongs here. Busy and the undo history stay out on purpose, because
    // those are switched in place without new buttons.
    const bool recording = recordingSession() && recordingSession()->recording();
    const bool converting = autoHandwriting() && autoHandwriting()->enabled();
    const QRgb foreground = GlassForeground::foregroundFor(GlassForeground::darkBackdropOf(this));
    const QRgb onSurface = series::Theme::of(this).colorScheme.onSurface;
    const QList<bool> flags{phone,
                            recording,
                            viewport().twoColumns(),
                            bool(screen().onTogglePageSearch),
                            EditorStudyTools::timerAvailable(),
                            bool(exporter()),
                            converting,
                            NotesAppearance::instance().scribbleErase,
                            chromeState_.audioReview(),
                            PointerRouter::stylusOnly(),
                            note()->autoSave,
                            saves_.manualSaving(),
                            saves_.savedMark()};
    // The flags keep the order of the list. A tablet bar with two columns, the study timer and
    // automatic saving, and all else off, starts with "0010100000100".
    QString look;
    for (const bool flag : flags)
        look += flag ? u'1' : u'0';
    return look + u':' + QString::number(foreground, 16) + u':' + QString::number(onSurface, 16);
}

// Gives the action a button should have right now, or an empty function when the button is to be
// disabled; an unknown key is empty too. Availability is decided at this call and mostly not
// checked again on a press, so the buttons must be switched through keepHeaderBar() when busy,
// contact, recording or history changes.
std::function<void()> EditorScreenState::headerAction(const QString& key) {
    // The actions live in buttons and may run after the editor is gone or no longer shown, so they
    // hold a guarded pointer and test it before each use.
    QPointer<EditorScreenState> guard(this);
    auto act = [guard](void (EditorScreenState::*method)()) -> std::function<void()> {
        return [guard, method] {
            if (guard && guard->mounted())
                (guard.data()->*method)();
        };
    };
    const bool recording = recordingSession() && recordingSession()->recording();
    // Input modes must not change under a running operation or in the middle of a contact on the
    // page.
    const bool switchable = !busy() && !router_.contactActive();
    if (key == u"header-undo" || key == u"header-redo") {
        const bool undo = key == u"header-undo";
        if (busy() || !(undo ? history_.canUndo() : history_.canRedo()))
            return {};
        return [guard, undo] {
            if (guard && guard->mounted())
                guard->history(undo);
        };
    }
    if (key == u"scribble-erase-toggle")
        return switchable ? act(&EditorScreenState::toggleScribbleErase) : std::function<void()>();
    // The link between strokes and recorded time cannot be switched during a recording;
    // toggleAudioReview() refuses the same case itself.
    if (key == u"audio-review-toggle")
        return switchable && !recording ? act(&EditorScreenState::toggleAudioReview) : std::function<void()>();
    if (key == u"stylus-only-toggle")
        return switchable ? act(&EditorScreenState::toggleStylusOnly) : std::function<void()>();
    if (key == kExportKey) {
        // Disabled while busy.
        if (busy() || !exporter())
            return {};
        // The exporter is looked up again on the press, since it may have gone since the button
        // was made.
        return [guard] {
            if (guard && guard->mounted() && guard->exporter())
                (void)guard->exporter()->exportMenu();
        };
    }
    if (key == u"header-save") {
        if (busy() || saves_.manualSaving())
            return {};
        return [guard] {
            if (guard && guard->mounted())
                (void)guard->manualSave();
        };
    }
    return {};
}

int EditorScreenState::headerActionSwitches() { return switchedHeaderButtons; }

// Returns true when the bar can stay, with its buttons switched to the present state, and false
// when the caller has to build new ones. A false result leaves the bar untouched.
bool EditorScreenState::keepHeaderBar(QWidget* bar, const QString& madeLook, const QString& look) {
    if (!bar || look != madeLook)
        return false;
    // What the switched buttons show, one bit each (the settings menu's first): a bar
    // switched for the same leaves its buttons alone.
    const QString keys[] = {QStringLiteral("header-undo"),          QStringLiteral("header-redo"),
                            QStringLiteral("scribble-erase-toggle"), QStringLiteral("audio-review-toggle"),
                            QStringLiteral("stylus-only-toggle"),    QStringLiteral("header-save"),
                            kExportKey};
    std::function<void()> actions[std::size(keys)];
    // Bit 0 stands for the settings menu and bit i + 1 for keys[i]. When idle, with undo but no
    // redo and the other six actions available, the mask is 1 + 2 + 8 + 16 + 32 + 64 + 128 = 251.
    // Once redo becomes available it is 255, and 251 ^ 255 = 4 leaves the redo button as the one
    // to look at.
    uint shown = busy() ? 0 : 1;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        actions[i] = headerAction(keys[i]);
        // A key without a button in the bar still gets its bit; that costs at most a failed search
        // below.
        shown |= uint(bool(actions[i])) << (i + 1);
    }
    const std::optional<uint> last = switchedLook(bar);
    // An empty optional equals no mask, so a bar with new buttons gets past this test.
    if (last == shown)
        return true;
    setSwitchedLook(bar, shown);
    // Only what changed since the last switch is looked at (all of it after new buttons).
    const uint changed = last ? *last ^ shown : ~0u;
    // The buttons are the chrome's keyed ones when they lie under the bar.
    auto find = [this, bar]<typename Widget>(const QString& key) -> Widget* {
        // The cast also accepts a key with no widget. A keyed button outside this bar is passed
        // over, so that the bar being kept is the one that changes.
        auto* keyed = qobject_cast<Widget*>(chromeState_.chromeKeys().value(key).data());
        return keyed && bar->isAncestorOf(keyed) ? keyed : bar->findChild<Widget*>(key);
    };
    // The same buttons: only those whose action comes or goes change.
    if (changed & 1u)
        if (auto* settings = find.operator()<NoteSettingsMenu>(kNoteSettingsKey))
            settings->setMenuEnabled(!busy());
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (!(changed & (1u << (i + 1))))
            continue;
        auto* button = find.operator()<GlassButton>(keys[i]);
        // A missing button is normal here, such as the save button of a note that saves
        // automatically. When the button already has an action and should have one, the old
        // closure stays: it does the same work as the new one.
        if (!button || bool(actions[i]) == bool(button->options().onPressed))
            continue;
        // Starting from the button's own options keeps its label, size and icon colouring; only
        // the action is replaced.
        GlassButton::Options options = button->options();
        options.onPressed = std::move(actions[i]);
        button->setOptions(std::move(options));
        ++switchedHeaderButtons;
    }
    return true;
}

// Builds a complete new set in display order and registers the keys to the new widgets. The
// widgets have no parent yet, so the caller has to put them into a bar or layout that takes them
// over. The phone flag changes nothing but the key of the button that hides the tools.
QList<QWidget*> EditorScreenState::editorActionButtons(bool phone) {
    QList<QWidget*> buttons;
    const bool recording = recordingSession() && recordingSession()->recording();
    const series::Theme theme = series::Theme::of(this);
    QPointer<EditorScreenState> guard(this);
    // Actions run on the editor while it is shown.
    auto act = [guard](void (EditorScreenState::*method)()) -> std::function<void()> {
        return [guard, method] {
            if (guard && guard->mounted())
                (guard.data()->*method)();
        };
    };

    if (recording)
        buttons << headerButton(new HeaderGlyph(QStringLiteral("bookmark-add")), QStringLiteral("ここ重要"),
                                act(&EditorScreenState::bookmarkRecording));

    // Undo and redo keep their places when there is nothing to undo: an empty action disables the
    // button, and the row does not shift.
    const std::function<void()> undo = headerAction(QStringLiteral("header-undo"));
    const std::function<void()> redo = headerAction(QStringLiteral("header-redo"));
    buttons << keyed(this, QStringLiteral("header-undo"),
                     headerButton(new NotesIcon(QStringLiteral("undo")), QStringLiteral("取り消す"), undo));
    buttons << keyed(this, QStringLiteral("header-redo"),
                     headerButton(new NotesIcon(QStringLiteral("redo")), QStringLiteral("やり直す"), redo));

    // A button whose feature is not there is left out (hiddenHeaderButtons counts them).
    if (EditorStudyTools::timerAvailable()) {
        // The anchor button is looked up on the press, because a rebuilt header registers another
        // widget under the same key.
        std::function<void()> studyTimer = [guard] {
            if (guard && guard->mounted())
                (void)EditorStudyTools::openTimer(guard, guard->chromeState().chromeKeys().value(kStudyTimerKey));
        };
        buttons << keyed(this, kStudyTimerKey,
                         headerButton(new NotesIcon(QStringLiteral("timer")), QStringLiteral("学習タイマー"), studyTimer));
    }

    buttons << keyed(this, QStringLiteral("header-page-layout"),
                     headerButton(pageLayoutIcon(viewport().twoColumns()),
                                  PageLayoutIcon::buttonLabel(viewport().twoColumns()),
                                  act(&EditorScreenState::togglePageColumns)));

    if (screen().onTogglePageSearch) {
        std::function<void()> search = [guard] {
            if (!guard || !guard->mounted())
                return;
            // Looked up on the press for the same reason; the guarded pointer becomes null if the
            // button is deleted.
            const QPointer<QWidget> button = guard->chromeState().chromeKeys().value(kPageSearchKey);
            // The anchor is reported before the search opens, so the search can be placed at the
            // button. A hidden or unsized button has no usable rectangle, and the search then
            // opens without a new anchor.
            if (button && guard->screen().onPageSearchAnchor && button->isVisible() && !button->size().isEmpty()) {
                QWidget* root = button->window();
                guard->screen().onPageSearchAnchor(QRectF(button->mapTo(root, QPoint()), QSizeF(button->size())));
            }
            // The guard is tested again because the anchor callback is foreign code that may have
            // closed the editor.
            if (guard && guard->screen().onTogglePageSearch)
                guard->screen().onTogglePageSearch();
        };
        buttons << keyed(this, kPageSearchKey,
                         headerButton(new HeaderGlyph(QStringLiteral("search")), QStringLiteral("ページを検索"), search));
    }

    // The automatic conversion settings, shown lit while conversion is on.
    if (EditorHandwriting::installed()) {
        const bool converting = autoHandwriting() && autoHandwriting()->enabled();
        // Busy is tested on the press here, so this button keeps its action throughout and is not
        // among the keys that keepHeaderBar() switches.
        std::function<void()> convert = [guard] {
            if (guard && guard->mounted() && !guard->busy())
                (void)EditorHandwritingHooks::of(*guard).automaticHandwritingMenu();
        };
        buttons << directInputToggle(converting, new HeaderGlyph(QStringLiteral("handwriting")), kHandwritingKey,
                                     QStringLiteral("手書きを文字に変換"), convert);
    }

    buttons << directInputToggle(NotesAppearance::instance().scribbleErase, new HeaderGlyph(QStringLiteral("gesture")),
                                 QStringLiteral("scribble-erase-toggle"), QStringLiteral("なぐり書きで消去"),
                                 headerAction(QStringLiteral("scribble-erase-toggle")));
    buttons << directInputToggle(chromeState_.audioReview(), new HeaderGlyph(QStringLiteral("hearing")),
                                 QStringLiteral("audio-review-toggle"), QStringLiteral("筆跡と録音時間の連携"),
                                 headerAction(QStringLiteral("audio-review-toggle")));
    buttons << directInputToggle(PointerRouter::stylusOnly(), new NotesIcon(QStringLiteral("stylus-only")),
                                 QStringLiteral("stylus-only-toggle"), QStringLiteral("ペンのみ入力"),
                                 headerAction(QStringLiteral("stylus-only-toggle")));

    buttons << keyed(this, phone ? QStringLiteral("phone-tools-toggle") : QStringLiteral("tablet-hide-tools"),
                     headerButton(inputToggleIcon(false, theme.colorScheme.onSurface,
                                                  new series::SeriesGlyph(QStringLiteral("visibility_outlined"))),
                                  QStringLiteral("ツールを隠す"), act(&EditorScreenState::toggleReadingMode)));

    // The condition matches the extra button that headerWidth() adds for a note without automatic
    // saving; change both together.
    if (!note()->autoSave) {
        GlassButton* button =
            headerButton(manualSaveIcon(), QStringLiteral("端末に保存"), headerAction(QStringLiteral("header-save")));
        button->setObjectName(QStringLiteral("header-save"));
        chromeState_.setChromeKey(QStringLiteral("header-save"), button);
        if (saves_.savedMark()) {
            // The badge 5 px above and 6 px right of the icon box's top right corner.
            auto* badge = new SaveConfirmedBadge(button);
            // The 28-px icon box is centred in the 48-px button, so boxLeft is 10. The badge then
            // lands at x = 10 + 28 + 6 - 16 = 28 and y = 10 - 5 = 5, which keeps it inside the
            // button.
            const int boxLeft = (kButtonBox - 28) / 2;
            badge->move(boxLeft + 28 + 6 - badge->width(), boxLeft - 5);
            badge->raise();
        }
        buttons << button;
    }

    if (exporter())
        buttons << keyed(this, kExportKey,
                         headerButton(new NotesIcon(QStringLiteral("download-format")), QStringLiteral("ダウンロード"),
                                      headerAction(kExportKey)));

    // The note settings menu reads the title and the page when it opens.
    auto* settings = new NoteSettingsMenu(
        [guard]() -> NoteSettingsInputs {
            if (!guard)
                return {};
            // The document's index starts at 0, while the menu is given a page number that starts
            // at 1.
            return {guard->note()->title, guard->document().index() + 1, int(guard->note()->pages.size()),
                    bool(EditorScreenState::appSettingsSheet)};
        },
        [guard](const QString& value) {
            if (guard && guard->mounted())
                (void)guard->settings(value);
        },
        !busy());
    buttons << keyed(this, kNoteSettingsKey, settings);
    return buttons;
}

QWidget* EditorScreenState::manualSaveIcon() {
    auto* icon = new ManualSaveIcon(saves_.manualSaving());
    return icon;
}

// The state is built into the button three times: in the toggle icon, in the primary icon colour
// and in the checked property for assistive technology. None of these follows a later change, so a
// flipped switch needs new buttons; the flags in headerLook() bring that about.
QWidget* EditorScreenState::directInputToggle(bool on, QWidget* icon, const QString& key, const QString& label,
                                              std::function<void()> action) {
    // The colour is picked for the backdrop behind the glass, dark or light, and headerLook()
    // carries it so that a changed backdrop rebuilds the buttons.
    const QRgb foreground = GlassForeground::foregroundFor(GlassForeground::darkBackdropOf(this));
    GlassButton* button = headerButton(inputToggleIcon(on, foreground, icon), label, std::move(action), on);
    // One switch for assistive technology; no tooltip of its own.
    button->setToolTip(QString());
    button->setProperty(series::SeriesAccessibleButton::checkedProperty, on);
    return keyed(this, key, button);
}

// The bars ---------------------------------------------------------------------------------

ScrollOffsets* EditorScreenState::scrollOffsets() {
    // Made on first use and kept in the chrome state. The tablet bar and the phone bar are both
    // given this object, so a rebuilt bar works with the same offsets as the one before it.
    if (!chromeState_.toolbarScrollOffsets())
        chromeState_.setToolbarScrollOffsets(new ScrollOffsets(this));
    return chromeState_.toolbarScrollOffsets();
}

// Takes one of three ways: the bar and its buttons stay, the bar stays and gets new buttons, or a
// new bar is made. The last happens when there is no bar yet or the existing one has another
// parent.
QWidget* EditorScreenState::tabletActionBar(QWidget* parent, const series::SeriesMedia& media) {
    TabletEditorActionBar::Values values;
    values.readingMode = !tools_.editing();
    values.width = headerWidth(media);
    QPointer<EditorScreenState> guard(this);
    values.onLeaveReading = [guard] {
        if (guard && guard->mounted())
            guard->toggleReadingMode();
    };
    TabletEditorActionBar* bar = chromeState_.tabletBar();
    const QString look = headerLook(false);
    // keepHeaderBar() comes last because it already switches buttons; it must not run on a bar
    // that will not be used under this parent.
    if (bar && bar->parentWidget() == parent && keepHeaderBar(bar, chromeState_.tabletBarLook(), look)) {
        // The list of actions is empty on this way, and the flag tells the bar to keep the buttons
        // it has instead of taking the empty list.
        values.keepActions = true;
        bar->setValues(std::move(values));
        return bar;
    }
    values.actions = editorActionButtons(false);
    // Stored together with the new buttons, so that the next call compares against what they were
    // built from.
    chromeState_.setTabletBarLook(look);
    // New buttons: the next switch looks at each of them.
    if (bar)
        setSwitchedLook(bar, std::nullopt);
    if (bar && bar->parentWidget() == parent) {
        bar->setValues(std::move(values));
    } else {
        bar = new TabletEditorActionBar(std::move(values), scrollOffsets(), parent);
        chromeState_.setTabletBar(bar);
        // At the top right: safe top + 1 from the top, safe right + 1 from the right.
        const QMarginsF safe = deviceSafeInsets(SafeAreaMetrics::fromMedia(media));
        const QSize size = bar->sizeHint();
        // Before the media has a size, the parent's width stands in. With a screen 1024 wide, no
        // insets and a bar 640 wide, the bar starts at 1024 - 0 - 1 - 640 = 383.
        const double screenWidth = media.size.width() > 0 ? media.size.width() : (parent ? parent->width() : 0);
        bar->setGeometry(int(std::round(screenWidth - safe.right() - 1 - size.width())), int(std::round(safe.top() + 1)),
                         size.width(), size.height());
        bar->show();
    }
    return bar;
}

// Lays out a fresh set of buttons in one row and returns it for the scroll area of
// phoneActionBar().
QWidget* EditorScreenState::phoneActions(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("phone-actions"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* button : editorActionButtons(true))
        layout->addWidget(button, 0, Qt::AlignVCenter);
    row->setFixedHeight(kButtonBox);
    // The row is fixed at the full width of its buttons, so that a narrow header scrolls it rather
    // than squeezing the buttons.
    row->setFixedWidth(layout->sizeHint().width());
    return row;
}

// Unlike the tablet bar, this one is built anew on each call, so no look is compared. The shared
// scroll offsets are handed to the new scroll area.
QWidget* EditorScreenState::phoneActionBar(QWidget* parent, const series::SeriesMedia& media) {
    const double width = headerWidth(media);
    auto* scroll = ToolbarScrollHints::horizontalScroll(phoneActions(nullptr), scrollOffsets(),
                                                        QStringLiteral("phone-header-tool-scroll"));
    auto* bar = new CollapsibleActionBar(width, width, new ToolbarScrollHints(scroll), parent);
    bar->resize(bar->sizeHint());
    return bar;
}

// Must test the same conditions under which editorActionButtons() leaves a button out, or
// headerWidth() reserves the wrong room.
int EditorScreenState::hiddenHeaderButtons() const {
    // Handwriting conversion, the study timer, page search and download while their
    // feature is not there.
    return (EditorHandwriting::installed() ? 0 : 1) + (EditorStudyTools::timerAvailable() ? 0 : 1) +
           (screen_.onTogglePageSearch ? 0 : 1) + (exporter() ? 0 : 1);
}

// Works out the width the buttons would like, then cuts it to the room beside the header's left
// group. A cut header is no error, as the buttons can scroll.
double EditorScreenState::headerWidth(const series::SeriesMedia& media) const {
    const QSizeF screen = media.size;
    double width;
    if (series::notesPhone(screen)) {
        width = 168;
    } else if (!tools_.editing()) {
        width = 60;
    } else {
        const bool recording = recordingSession() && recordingSession()->recording();
        // With every feature there, no recording and automatic saving this is 11 * 48 + 16 = 544;
        // a recording and a manual save button make it 13 * 48 + 16 = 640.
        width = (11 - hiddenHeaderButtons() + (recording ? 1 : 0) + (note()->autoSave ? 0 : 1)) * 48 + 16;
    }
    // The room of the header's left group: the back button, and the split button on a wide
    // screen that offers it.
    const bool split = screen_.onChooseSplit && screen.width() >= EditorChromeState::kRailOpenMinWidth;
    // A screen 800 wide without the split button leaves 800 - 20 - 96 = 684. An open rail of 280
    // lowers that to 800 - 17 - 280 - 56 = 447, so a header that wants 544 gets 447.
    double room = screen.width() - 20 - (split ? 144 : 96);
    // An open page rail beside the group (or, for a left hand, beside the header) leaves
    // less: the group starts 8 past the rail, the back button 48 wide and the split button
    // 70 more, and the header ends 1 before the edge, 8 clear of the group.
    if (const double rail = series::notesPhone(screen) ? 0.0 : chromeRailWidth(); rail > 0)
        room = std::min(room, screen.width() - 17 - rail - (split ? 126 : 56));
    // The floor of 48 keeps room for one button even when the computed room is smaller or
    // negative.
    return std::min(width, std::max(room, 48.0));
}

// Tool notices -----------------------------------------------------------------------------

QList<QRectF> EditorScreenState::toolNoticeObstacles() const {
    // The rectangles are in the coordinates of the overlay's host, or of the window when there is
    // no overlay, because the notice is placed there and not in the editor.
    QList<QRectF> obstacles;
    series::SeriesOverlay* overlay = series::SeriesOverlay::root(this);
    QWidget* host = overlay ? overlay->host() : window();
    // A control that is not laid out, or has no size yet, adds nothing.
    auto bounds = [&](const QString& key) {
        const QPointer<QWidget> control = chromeState_.chromeKeys().value(key);
        // mapTo() requires the host to be an ancestor of the control, so a control elsewhere is
        // left out instead of being mapped wrongly.
        if (!control || !host || !control->isVisible() || control->size().isEmpty() || !host->isAncestorOf(control))
            return;
        obstacles << QRectF(control->mapTo(host, QPoint()), QSizeF(control->size()));
    };
    bounds(kHeaderKey);
    // The pen dock is no obstacle while a text box is being edited or the current tool state does
    // not show it.
    if (!textEdit_.editedText() && tools_.showsPenDock())
        bounds(kPenDockKey);
    return obstacles;
}

// Switches ---------------------------------------------------------------------------------

void EditorScreenState::toggleScribbleErase() {
    NotesAppearance& appearance = NotesAppearance::instance();
    appearance.scribbleErase = !appearance.scribbleErase;
    // Read after the flip, so the notice announces the new state.
    const bool on = appearance.scribbleErase;
    (void)appearance.update();
    showToolStateNotice(this, QStringLiteral("なぐり書きで消去"), on, toolNoticeObstacles());
}

void EditorScreenState::toggleAudioReview() {
    const bool recording = recordingSession() && recordingSession()->recording();
    // The conditions are tested again here, since the button's action may date from before a
    // recording or a contact began.
    if (recording || busy() || router_.contactPointer())
        return;
    // Without recordings there is nothing to play: the mode stays off.
    if (!chromeState_.audioReview() && note()->recordings.isEmpty()) {
        // Only switching on is refused: a mode that is already on can still be switched off when
        // the note has no recordings.
        notice(kAudioReviewNeedsRecording);
        return;
    }
    setState([this] { chromeState_.setAudioReview(!chromeState_.audioReview()); });
    showToolStateNotice(this, QStringLiteral("筆跡と録音時間の連携"), chromeState_.audioReview(), toolNoticeObstacles());
}

void EditorScreenState::toggleStylusOnly() {
    // Taken before the state change, so that the setter and the notice use the same value.
    const bool on = !PointerRouter::stylusOnly();
    setState([&] { PointerRouter::setStylusOnly(on); });
    (void)NotesAppearance::instance().update();
    // The state change may have taken the editor off the screen, and the notice needs a shown
    // editor.
    if (mounted())
        showToolStateNotice(this, QStringLiteral("ペンのみ入力"), on, toolNoticeObstacles());
}

void EditorScreenState::togglePageColumns() {
    // A new layout moves the pages, so it waits until no contact, cross-page drag or text editing
    // depends on where they lie.
    if (busy() || router_.contactPointer() || crossPage().crossPagePointer() || textEdit_.editedText())
        return;
    stopScroll();
    setState([this] {
        viewport().setTwoColumns(!viewport().twoColumns());
        // The identity transform drops the zoom and offset chosen for the other layout. It is set
        // in the same state change, so the new layout is not built with the old view.
        viewport().viewTransform()->setValue(QTransform());
    });
}

void EditorScreenState::bookmarkRecording() {
    // The notice appears only when the session reports that the bookmark was set.
    if (recordingSession() && recordingSession()->bookmark())
        notice(kBookmarkNotice);
}

// Reading mode -----------------------------------------------------------------------------

void EditorScreenState::toggleReadingMode() {
    // Changing the mode in the middle of a contact would change the tool under the pen, so the
    // press is ignored.
    if (router_.contactPointer() || aidContactActive())
        return;
    if (tools_.editing()) {
        // Has to come before the hand tool is chosen, which replaces the current tool. A pen in
        // use is remembered here and chosen again when reading ends.
        chromeState_.setToolBeforeReading(tools_.tool());
        chooseTool(Tool::hand);
        finishInlineComment(false);
        // The panels that belong to editing close in the same state change that ends it, so
        // reading mode does not start with one of them open.
        setState([this] {
            tools_.setEditing(false);
            chromeState_.setRailOpen(false);
            closePageActions();
            closeZoomPane();
            closeAudioReview();
            deselectAid();
        });
        return;
    }
    // Editing is switched on before the remembered tool is chosen; without a remembered tool the
    // hand stays.
    setState([this] { tools_.setEditing(true); });
    chooseTool(chromeState_.toolBeforeReading().value_or(Tool::hand));
}

}  // namespace notes
