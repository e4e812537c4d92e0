#pragma once

// The control bar above the active drafting aid: 260 x 48, its content centred in one row:
// the read-out (an angle or a traced length) while there is one, the protractor's reset
// of its reference angle while it has one, and the delete button of the active aid.
// The delete button is enabled only while nothing touches the canvas.

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace notes {

class SelectionButton;

struct WritingAidControlsContent {
    std::optional<QString> readout;
    // The active aid is a protractor with a reference angle.
    bool resettable = false;
    // Nothing touches the canvas.
    bool idle = true;
};

class WritingAidControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 48;
    static inline const QString kReset = QStringLiteral("角度の基準を取り直す");
    static inline const QString kDelete = QStringLiteral("選択中の製図道具を削除");

    // The bar's place in the editor: centred above the anchor (the top centre of the
    // aid's bounds on screen, or none without a laid-out page box), kept on screen.
    static QRect placement(std::optional<QPointF> anchor, QSizeF editorSize, double topInset);

    WritingAidControls(std::function<void()> onReset, std::function<void()> onDelete, QWidget* parent = nullptr);

    void setContent(const WritingAidControlsContent& content);

    QLabel* readout() const { return readout_; }
    QAbstractButton* resetButton() const { return reset_; }
    SelectionButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* readout_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    SelectionButton* delete_ = nullptr;
};

}  // namespace notes
