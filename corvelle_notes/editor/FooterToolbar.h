#pragma once

// The editor's footer toolbar: one glass capsule holding thirteen 48-pixel cells in a
// FooterToolTrack: the tools pen, text, select and hand, then the actions insert,
// drafting aids, comment, add page, photo, study web sites, recording, layers and the
// coach. The capsule is (shown cells x 48 + 8) wide (632 with every cell) or narrower when
// the chrome gives it less room, the cells then scroll sideways (ToolbarScrollHints marks the ends); it is 48 high on a phone and 52
// otherwise. It follows its editor: after every rebuild it reads the tool, the pen
// kind, `busy`, the recording state and the writing hand again.
//
// An action cell whose feature does not exist is hidden and takes no room; one whose
// action is only unavailable for the moment (the add-page cell while busy) is disabled.

#include "editor/FooterToolTrack.h"
#include "editor/Tool.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace series {
class DragRecognizer;
}

namespace notes {

class EditorScreenState;
class GlassButton;
class GlassCapsule;
class ToolbarScrollHints;

// A tool cell: a 48 x 48 icon button without splash or hover colour whose 24-pixel icon
// is white on a dark backdrop and 0xFF161B1A otherwise.
class FooterToolButton : public QWidget {
    Q_OBJECT
public:
    FooterToolButton(const QString& icon, const QString& label, std::function<void()> onTap,
                     QWidget* parent = nullptr);

    QString iconName() const { return icon_; }
    // Marked selected: its tool is the current tool.
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QRgb iconColor() const;
    // Runs the tap's action (what a tap and the accessible press do).
    void press();

    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::function<void()> onTap_;
    bool selected_ = false;
};

// The horizontal scroll view of the toolbar's row: frameless, transparent, without scroll
// bars, scrolled by horizontal finger and pen drags and by the wheel. Reversed, it starts at the content's
// right end.
class FooterScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit FooterScrollView(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return widget(); }
    void setReversed(bool reversed);
    bool reversed() const { return reversed_; }
    // How far the content is scrolled from its start (0..maxOffset); for a reversed
    // view the start is the right end.
    double offset() const;
    double maxOffset() const;
    void setOffset(double offset);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // While the row is wider than the view, the cells scrolled under the capsule's round
    // ends are cut to the capsule.
    void clipToCapsule();

    series::DragRecognizer* drag_ = nullptr;
    bool reversed_ = false;
    // The view stays at its start while the range changes until the user scrolls.
    bool atStart_ = true;
};

class FooterToolbar : public QWidget {
    Q_OBJECT
public:
    // Every cell, shown or hidden.
    static constexpr int kCellCount = 13;
    static constexpr int kPhoneHeight = 48;
    static constexpr int kTabletHeight = 52;
    static constexpr int kEndRoom = 4;
    static constexpr QRgb kRecordingRed = 0xFFF44336;

    FooterToolbar(EditorScreenState& editor, QWidget* parent = nullptr);

    FooterToolTrack* track() const { return track_; }
    FooterScrollView* scrollView() const { return scroll_; }
    GlassCapsule* glass() const { return glass_; }
    // The tool cells in order (pen, text, select, hand).
    QList<FooterToolButton*> toolButtons() const;
    // The action cells' buttons in order (insert .. coach); null for a cell whose feature
    // has never been there (its cell is made when the feature comes, then kept).
    QList<GlassButton*> actionButtons() const;
    // One flag per cell (tools, then actions): whether it is shown.
    QList<bool> shownCells() const;
    int shownCellCount() const;
    bool phone() const { return phone_; }

    // The cell of the current tool for the track: 4 (the insert cell) for the line,
    // sticky and fill tools, else the tool cell under toolbarIndicatorOffset, -1 for none.
    static int selectedIndexFor(const EditorScreenState& editor);

    // Reads the editor again (after each of its rebuilds).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ActionCell {
        QPointer<GlassButton> button;
        std::function<std::function<void()>()> action;  // the action now, or none
        std::function<bool()> shown;                     // whether the feature exists
        bool commentCell = false;
        bool enabled = false;
        // What the cell's button shows.
        QString icon;
        bool glyph = false;
        double iconSize = 24;
        QString label;
        QString key;
    };
    void buildCells();
    // The cell's button (in its holder for the recording cell), with its action of now.
    QWidget* makeCell(ActionCell& cell, const std::function<void()>& now);
    // Makes the cells that are shown now and were never made.
    void makeShownCells();
    // Gives each action cell its action of now; one enabled flag per cell.
    QList<bool> updateActions();
    FooterToolTrack::Config trackConfig(QList<bool> enabled, QList<bool> shown) const;
    void layoutParts();
    // An action cell's tap: ends a pending comment placement and the inline comment card
    // first, except for the comment cell.
    std::function<void()> wrapped(std::function<void()> action, bool commentCell);

    QPointer<EditorScreenState> editor_;
    QWidget* body_ = nullptr;
    GlassCapsule* glass_ = nullptr;
    QWidget* foreground_ = nullptr;
    FooterScrollView* scroll_ = nullptr;
    ToolbarScrollHints* hints_ = nullptr;
    QWidget* content_ = nullptr;
    FooterToolTrack* track_ = nullptr;
    QWidget* recordingDot_ = nullptr;
    QWidget* recordingText_ = nullptr;
    QList<FooterToolButton*> tools_;
    QList<ActionCell> actions_;
    bool phone_ = false;
};

}  // namespace notes
