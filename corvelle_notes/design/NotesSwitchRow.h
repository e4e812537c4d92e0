#pragma once

// One row of a settings-like form: a title, an optional subtitle under it and a switch at
// the end. A click anywhere on the row (or Space while it has the focus) flips the switch
// and calls the change action with the new value; a disabled row is dimmed and ignores
// input. The switch follows the theme's switch colours.

#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class NotesSwitchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;
    static constexpr int kMinHeight = 56;

    NotesSwitchRow(const QString& title, bool on, std::function<void(bool on)> onChanged, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // Sets the state without calling the change action.
    void setOn(bool on);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    // An empty text: no subtitle line.
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void toggle();
    QFont titleFont() const;
    QFont subtitleFont() const;
    int textWidth(int width) const;

    QString title_;
    QString subtitle_;
    bool on_;
    std::function<void(bool)> onChanged_;
};

}  // namespace notes
