#pragma once

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

// The confirm control of a sheet header: a round 50 by 50 button in 0xFF3E5D83 with a
// white rounded check mark of 30, with 7 pixels of space on every side, driven by the
// kit's navigation motion (a tap confirms with the staged motion of a navigation
// control; a long press shows the label in a capsule of the button's colour and
// confirms when the capsule is tapped). Without a confirm action it is disabled. It
// claims drags that start on it, so it never drags its sheet.
//
// The label is the control's accessible name; `buttonKey`, when given, is the object
// name of the round button inside it.
class NotesSheetConfirm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 50;
    static constexpr int kSpace = 7;
    static constexpr int kIconSize = 30;
    static constexpr QRgb kColor = 0xFF3E5D83;
    static constexpr QRgb kForeground = 0xFFFFFFFF;

    explicit NotesSheetConfirm(std::function<void()> onConfirm, const QString& label,
                               const QString& buttonKey = {}, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool hasAction() const { return bool(onConfirm_); }
    // The round button inside the motion.
    QWidget* button() const { return button_; }
    // The navigation motion around the button.
    QWidget* motion() const { return motion_; }

    // Runs the confirm action as a tap would (nothing when disabled).
    void confirm();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    std::function<void()> onConfirm_;
    QString label_;
    QPointer<QWidget> motion_;
    QPointer<QWidget> button_;
};

}  // namespace notes
