#pragma once

// What the editor's chrome shows: the page rail (open or closed, its drag, its animated
// width, its page selection and flag filter), the page action column, the bars and panels
// over the canvas (lasso bar, aid controls, selection bar, comment hint, line drawing
// panel, transcript), the header's kept bars and scroll offsets, the pen dock, the
// anchors (keys) of the chrome's controls that menus, popovers and tool notices use, and
// whether the header's audio review is on.
//
// The component owns this state and nothing else; the editor state owns the component,
// builds the widgets and reads and writes the chrome's state only through it. It needs
// nothing of the editor: every value it derives comes from its own state and what the
// caller hands it. Everything runs on the UI thread.

#include "editor/PointerClaim.h"
#include "editor/Tool.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace notes {

class LassoActionBar;
class PenDock;
class ScrollOffsets;
class TabletEditorActionBar;
class WritingAidControls;

class EditorChromeState {
public:
    // The width of the open page rail.
    static constexpr double kRailWidth = 128;
    // The page rail starts open on screens at least this wide.
    static constexpr int kRailOpenMinWidth = 650;
    // A dragged rail settles open from this width on.
    static constexpr double kRailSettleWidth = 64;

    // Page rail ---------------------------------------------------------------------------
    bool railOpen() const { return railOpen_; }
    void setRailOpen(bool open) { railOpen_ = open; }
    void toggleRail() { railOpen_ = !railOpen_; }
    // The rail's first state was decided (once, at the first showing).
    bool railInitialised() const { return railInitialised_; }
    void setRailInitialised(bool initialised) { railInitialised_ = initialised; }
    // The rail handle's drag: it starts at the width shown, grows with the movement
    // (mirrored for a left hand, kept within 0..kRailWidth) and settles open from
    // kRailSettleWidth on, or is cancelled (the rail keeps its state).
    bool railDragging() const { return railDragging_; }
    double railDragWidth() const { return railDragWidth_; }
    void startRailDrag(double shownWidth);
    void dragRail(double dx, bool leftHand);
    void settleRail();
    void cancelRailDrag() { railDragging_ = false; }
    // The rail width at rest (open or closed) and the width the chrome lays out for: the
    // dragged width during a drag.
    double restingRailWidth() const { return railOpen_ ? kRailWidth : 0.0; }
    double chromeRailWidth() const { return railDragging_ ? railDragWidth_ : restingRailWidth(); }

    // The rail width shown, animated from railFrom to railTarget; the screen is built once
    // the first build fixed it.
    bool screenBuilt() const { return screenBuilt_; }
    double railShown() const { return railShown_; }
    double railFrom() const { return railFrom_; }
    double railTarget() const { return railTarget_; }
    // The first build: the screen counts as built and shows the width at rest.
    void buildScreen(double width);
    // The width is shown at once (no animation).
    void showRailWidth(double width) { railShown_ = railFrom_ = railTarget_ = width; }
    // An animation toward the target starts from the width shown.
    void aimRail(double target) {
        railFrom_ = railShown_;
        railTarget_ = target;
    }
    // One frame of that animation (progress 0..1); the width it shows.
    double stepRail(double progress);
    QVariantAnimation* railAnimation() const { return railAnimation_; }
    void setRailAnimation(QVariantAnimation* animation) { railAnimation_ = animation; }

    // The ids of the pages selected in the rail.
    const QSet<QString>& railSelection() const { return railSelection_; }
    void setRailSelection(QSet<QString> selection) { railSelection_ = std::move(selection); }
    void selectRailPage(const QString& pageId) { railSelection_.insert(pageId); }
    void unselectRailPage(const QString& pageId) { railSelection_.remove(pageId); }
    void clearRailSelection() { railSelection_.clear(); }
    // None: every page; -1 flagged pages; 0 unflagged pages; else pages of that flag colour.
    const std::optional<qint64>& pageFlagFilter() const { return pageFlagFilter_; }
    void setPageFlagFilter(std::optional<qint64> filter) { pageFlagFilter_ = filter; }
    // The rail's page grid (openPageRailBounds) and the selection toolbar's "操作".
    QWidget* railGridKey() const { return railGridKey_; }
    void setRailGridKey(QWidget* grid) { railGridKey_ = grid; }
    QWidget* railSelectionActionKey() const { return railSelectionActionKey_; }
    void setRailSelectionActionKey(QWidget* control) { railSelectionActionKey_ = control; }

    // Page action column ------------------------------------------------------------------
    bool pageActionsShown() const { return pageActionsShown_; }
    void setPageActionsShown(bool shown) { change(pageActionsShown_, shown); }
    bool pageActionsDismissed() const { return pageActionsDismissed_; }
    void setPageActionsDismissed(bool dismissed) { change(pageActionsDismissed_, dismissed); }
    // The press being handled began on a chrome control.
    bool pointerOnControl() const { return pointerOnControl_; }
    void setPointerOnControl(bool onControl) { change(pointerOnControl_, onControl); }

    // The editor's own chrome and transient layers (none while not shown) -----------------
    QWidget* ownChrome() const { return ownChrome_; }
    void setOwnChrome(QWidget* chrome) { ownChrome_ = chrome; }
    QWidget* pageActionColumn() const { return pageActionColumn_; }
    void setPageActionColumn(QWidget* column) { pageActionColumn_ = column; }
    QWidget* pullIndicator() const { return pullIndicator_; }
    void setPullIndicator(QWidget* indicator) { pullIndicator_ = indicator; }
    QWidget* eyedropperOverlay() const { return eyedropperOverlay_; }
    void setEyedropperOverlay(QWidget* overlay) { eyedropperOverlay_ = overlay; }

    // Panels ---------------------------------------------------------------------------
    // The transcript panel is shown (set by its tool).
    bool transcriptOpen() const { return transcriptOpen_; }
    void setTranscriptOpen(bool open) { transcriptOpen_ = open; }
    QWidget* lineDrawingPanelView() const { return lineDrawingPanelView_; }
    void setLineDrawingPanelView(QWidget* panel) { lineDrawingPanelView_ = panel; }
    PenDock* penDockView() const;
    void setPenDockView(PenDock* dock);

    // Bars over the canvas (each made with its first use) -----------------------------------
    LassoActionBar* lassoBar() const;
    void setLassoBar(LassoActionBar* bar);
    WritingAidControls* aidControls() const;
    void setAidControls(WritingAidControls* controls);
    // The selection's rotate bar.
    QWidget* selectionBar() const { return selectionBar_; }
    void setSelectionBar(QWidget* bar) { selectionBar_ = bar; }
    // The hint at the top while a comment's point is placed (none otherwise).
    QWidget* commentHint() const { return commentHint_; }
    void setCommentHint(QWidget* hint) { commentHint_ = hint; }

    // Header -----------------------------------------------------------------------------
    // The tool chosen when reading mode began (restored when it ends).
    const std::optional<Tool>& toolBeforeReading() const { return toolBeforeReading_; }
    void setToolBeforeReading(std::optional<Tool> tool) { toolBeforeReading_ = tool; }
    // The kept scroll offsets of the header rows ("tablet-header-tool-scroll",
    // "phone-header-tool-scroll").
    ScrollOffsets* toolbarScrollOffsets() const;
    void setToolbarScrollOffsets(ScrollOffsets* offsets);
    // The tablet action bar last built, and what its buttons show (the header's look) when
    // they were made: while it stays, the bar keeps its buttons and only switches their
    // actions on and off.
    TabletEditorActionBar* tabletBar() const;
    void setTabletBar(TabletEditorActionBar* bar);
    const QString& tabletBarLook() const { return tabletBarLook_; }
    void setTabletBarLook(const QString& look) { tabletBarLook_ = look; }

    // Keys -------------------------------------------------------------------------------
    // The anchors of menus, popovers and tool notices, by key.
    const QHash<QString, QPointer<QWidget>>& chromeKeys() const { return chromeKeys_; }
    void setChromeKey(const QString& key, QWidget* widget) { chromeKeys_.insert(key, widget); }
    // The page action column's buttons ("paper-style", "duplicate", "delete").
    const QHash<QString, QPointer<QWidget>>& pageActionKeys() const { return pageActionKeys_; }
    void setPageActionKey(const QString& key, QWidget* widget) { pageActionKeys_.insert(key, widget); }
    void clearPageActionKeys() { pageActionKeys_.clear(); }

    // Audio review ------------------------------------------------------------------------
    // The header's "筆跡と録音時間の連携" is on: a tap on a stroke plays what was recorded
    // while it was written, and the page takes no ink. Recording switches it off.
    bool audioReview() const { return audioReview_; }
    void setAudioReview(bool on) { change(audioReview_, on); }

    // Told whether the chrome holds something a pointer-down asks or changes (the page
    // action column shown, the mark that the last press closed it or went to a control, the
    // audio review), at once and whenever that changes.
    void setClaimWatch(std::function<void(bool held)> watch);

private:
    bool claims() const { return pageActionsShown_ || pageActionsDismissed_ || pointerOnControl_ || audioReview_; }
    // Sets one of the flags above, telling the watch when the claim changes.
    void change(bool& flag, bool value);
    ClaimWatch claimWatch_;

    bool railOpen_ = true;
    bool railInitialised_ = false;
    bool railDragging_ = false;
    double railDragWidth_ = 0.0;
    bool screenBuilt_ = false;
    double railShown_ = 0;
    double railFrom_ = 0;
    double railTarget_ = 0;
    QVariantAnimation* railAnimation_ = nullptr;
    QSet<QString> railSelection_;
    std::optional<qint64> pageFlagFilter_;
    QPointer<QWidget> railGridKey_;
    QPointer<QWidget> railSelectionActionKey_;

    bool pageActionsShown_ = false;
    bool pageActionsDismissed_ = false;
    bool pointerOnControl_ = false;
    QPointer<QWidget> ownChrome_;
    QPointer<QWidget> pageActionColumn_;
    QPointer<QWidget> pullIndicator_;
    QPointer<QWidget> eyedropperOverlay_;

    bool transcriptOpen_ = false;
    QPointer<QWidget> lineDrawingPanelView_;
    QPointer<PenDock> penDockView_;

    QPointer<LassoActionBar> lassoBar_;
    QPointer<WritingAidControls> aidControls_;
    QPointer<QWidget> selectionBar_;
    QPointer<QWidget> commentHint_;

    std::optional<Tool> toolBeforeReading_;
    QPointer<ScrollOffsets> toolbarScrollOffsets_;
    QPointer<TabletEditorActionBar> tabletBar_;
    QString tabletBarLook_;

    QHash<QString, QPointer<QWidget>> chromeKeys_;
    QHash<QString, QPointer<QWidget>> pageActionKeys_;

    bool audioReview_ = false;
};

}  // namespace notes
