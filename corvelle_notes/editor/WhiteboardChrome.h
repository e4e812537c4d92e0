#pragma once

// The whiteboard's chrome over the board, following the board's state by itself:
//   reading mode: only "閲覧モードを終了" at the top right;
//   otherwise a top bar ("戻る", the title, "画面分割" when the workspace offers a split,
//   "ツールを隠す", "取り消す", "やり直す", "ページを検索" when the workspace offers page
//   search, "用紙の設定") and a bottom bar (the tools "ペン", "蛍光ペン", "消しゴム",
//   "移動・拡大", the colour "色", the width slider and the zoom button), each bar on glass.
// The widget covers the board; its mask lets every pointer outside the bars through.

#include "corvelle_ui/context/SeriesMedia.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace notes {

class GlassButton;
class GlassCapsule;
class NotesHapticSlider;
class WhiteboardScreenState;
enum class BoardTool;

// A small button of the bars that paints itself: a filled colour circle or a short text.
class BoardChipButton : public QWidget {
    Q_OBJECT
public:
    BoardChipButton(QString tooltip, std::function<void()> pressed, QWidget* parent = nullptr);

    void setColor(quint32 color);
    void setText(const QString& text);
    quint32 color() const { return color_; }
    QString text() const { return text_; }
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> pressed_;
    quint32 color_ = 0;
    QString text_;
    bool down_ = false;
};

class WhiteboardChrome : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButton = 42;
    static constexpr int kBarPadding = 8;
    static constexpr int kTopGap = 8;
    static constexpr int kSideGap = 8;
    static constexpr int kBottomGap = 14;
    static constexpr int kBottomSideGap = 12;
    static constexpr int kBottomRadius = 40;
    static constexpr int kSliderWidth = 110;

    WhiteboardChrome(WhiteboardScreenState* board, const series::SeriesMedia& media, QWidget* parent = nullptr);

    void setMedia(const series::SeriesMedia& media);
    // The control with the tooltip (or label), or none when it is not shown.
    QWidget* control(const QString& label) const;
    QWidget* topBar() const;
    QWidget* bottomBar() const;
    QWidget* exitReading() const;
    NotesHapticSlider* widthSlider() const { return slider_; }
    // Brings the controls up to date with the board.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void layOut();
    void setTool(BoardTool tool);

    QPointer<WhiteboardScreenState> board_;
    series::SeriesMedia media_;
    GlassCapsule* top_ = nullptr;
    GlassCapsule* bottom_ = nullptr;
    QWidget* bottomRow_ = nullptr;
    QWidget* bottomScroll_ = nullptr;
    GlassButton* exitReading_ = nullptr;
    GlassButton* undo_ = nullptr;
    GlassButton* redo_ = nullptr;
    QWidget* title_ = nullptr;
    QList<GlassButton*> tools_;
    BoardChipButton* color_ = nullptr;
    BoardChipButton* zoom_ = nullptr;
    NotesHapticSlider* slider_ = nullptr;
    bool shownReading_ = false;
    bool shownUndo_ = false;
    bool shownRedo_ = false;
    int shownTool_ = -1;
    bool refreshPending_ = false;
};

}  // namespace notes
