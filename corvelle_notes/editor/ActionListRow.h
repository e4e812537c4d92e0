#pragma once

// One row of the editor's action lists (the organise menu, the page-target list): an
// optional Material glyph, a label and an optional second line, dimmed and inert while
// disabled. A tap or Return runs the press action.

#include <QString>
#include <QWidget>

#include <functional>

class QLayout;

namespace notes {

class ActionListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kTwoLineHeight = 58;

    ActionListRow(const QString& icon, const QString& label, const QString& subtitle, bool enabled,
                  std::function<void()> onPress, QWidget* parent = nullptr);

    // The Material glyph at the row's start (none: no icon).
    QString icon() const { return icon_; }
    QString label() const { return label_; }
    QString subtitle() const { return subtitle_; }
    // Runs the press action when enabled.
    void press();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString icon_;
    QString label_;
    QString subtitle_;
    std::function<void()> onPress_;
    bool hover_ = false;
};

// Empties a column of rows before it is built again. A row may be rebuilt away from
// inside its own tap, so each row is hidden now and deleted once the tap is over.
void clearRowsLater(QLayout* rows);

}  // namespace notes
