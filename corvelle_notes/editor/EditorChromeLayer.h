#pragma once

// The chrome of one editor as a layer of positioned controls: what EditorScreenState::chrome
// returns. It reads the editor's state at every rebuild of the editor (and at every frame
// of the rail's animation) and places its entries again; it keeps no state of its own
// beyond the widgets of its entries.

#include "editor/ChromeLayer.h"
#include "editor/PenDock.h"

#include "corvelle_ui/context/SeriesMedia.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QVariantAnimation;

namespace notes {

class EditorScreenState;

// The media an editor lays itself out for: the nearest carried media with the editor's own
// size.
series::SeriesMedia editorMedia(const QWidget* editor);

// The values the chrome derives once per build.
struct ChromeMetrics {
    QSizeF size;
    QMarginsF safe;   // deviceSafeInsets
    QMarginsF panel;  // sidePanelInsets
    bool wide = false;
    bool tablet = false;
    bool phone = false;
    bool leftHand = false;
    double railWidth = 0;
    bool railOpen = false;
    bool railMoving = false;
    double transcriptWidth = 0;

    static ChromeMetrics of(const EditorScreenState& editor, const series::SeriesMedia& media,
                            std::optional<double> railWidth);
    // Offsets measured inward from the rail-side and far-side screen edges.
    double safeRail() const { return leftHand ? safe.right() : safe.left(); }
    double safeFar() const { return leftHand ? safe.left() : safe.right(); }
    double panelRail() const { return leftHand ? panel.right() : panel.left(); }
    // The x of a box `width` wide whose rail-side edge lies `offset` in from that edge.
    double railSideX(double offset, double width) const {
        return leftHand ? size.width() - offset - width : offset;
    }
};

// Where the pen dock may lay itself out (insets of the screen), the rail-side room of a
// fully open rail, whether the rail moves, and what the dock keeps clear of (in the
// chrome's coordinates). `splitOffered`: the pane has a split callback.
PenDockPlacement penDockPlacement(const EditorScreenState& editor, const ChromeMetrics& m, double headerWidth,
                                  bool splitOffered);

// The zoom capsule's top for the current state (dockRect: the laid-out pen dock, if any).
double zoomCapsuleTop(const EditorScreenState& editor, const ChromeMetrics& m, std::optional<QRectF> dockRect);

class EditorChromeLayer : public ChromeLayer {
    Q_OBJECT
public:
    EditorChromeLayer(EditorScreenState* editor, QWidget* parent, const series::SeriesMedia& media,
                      std::optional<double> railWidth);
    ~EditorChromeLayer() override;

    // The rail width to lay out for (none: the editor's resting or dragged width).
    void setRailWidth(std::optional<double> railWidth);
    // Places every entry again from the editor's state.
    void refresh();
    // Brings up to date only what shows a contact: the header's switched actions, the pen
    // dock and the line drawing panel (a pen-down or pen-up, see contactChanged).
    void refreshContact();

    // The entry with that key ("editor-header", "editor-footer", ...), or null.
    QWidget* entry(const QString& key) const { return entries_.value(key); }
    QStringList keys() const;
    const ChromeMetrics& metrics() const { return metrics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make(const QString& key);
    void place(const QString& key, bool shown, const QRectF& rect);
    void clearEntries();
    void layoutHeader(QWidget* row);
    // The tablet action bar at the top right, refreshed only while the editor's bar is this
    // chrome's (a fresh chrome made it).
    void placeTabletBar();
    // The pen dock, laid out over the whole screen by itself.
    void placePenDock();

    QPointer<EditorScreenState> editor_;
    series::SeriesMedia media_;
    std::optional<double> railWidth_;
    ChromeMetrics metrics_;
    QHash<QString, QPointer<QWidget>> entries_;
    QStringList order_;
    std::optional<bool> readingBuilt_;
    QVariantAnimation* zoomMotion_ = nullptr;
    double zoomTop_ = -60;
    double zoomTarget_ = -60;
    bool refreshing_ = false;
    // What the phone's action bar showed when it was made (the editor's headerLook).
    QString phoneLook_;
};

}  // namespace notes
