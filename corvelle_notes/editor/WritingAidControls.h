#pragma once

// The control bar above the active drafting aid: 260 x 48, its content centred in one row:
// the read-out (an angle or a traced length, semi-bold in tabular figures, so that its
// width stays while its digits change) while there is one, a compass's "開きを調整" (the
// anchor of its opening card), the protractor's reset of its reference angle while it has
// one, and the delete button of the active aid. The delete and opening buttons are enabled
// only while nothing touches the canvas.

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
    // The active aid is a compass: its opening can be adjusted.
    bool compass = false;
};

class WritingAidControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 48;
    static inline const QString kReset = QStringLiteral("角度の基準を取り直す");
    static inline const QString kDelete = QStringLiteral("選択中の製図道具を削除");
    static inline const QString kOpening = QStringLiteral("開きを調整");

    // The bar's place in the editor: centred above the anchor (the top centre of the
    // aid's bounds on screen, or none without a laid-out page box), kept on screen. A pen
    // dock along the top (`dock`, the editor's coordinates) that the bar would touch within
    // 10 pixels leaves it room: the bar sits 10 below the dock.
    static QRect placement(std::optional<QPointF> anchor, QSizeF editorSize, double topInset,
                           std::optional<QRectF> dock = std::nullopt);

    WritingAidControls(std::function<void()> onReset, std::function<void()> onDelete,
                       std::function<void()> onOpening, QWidget* parent = nullptr);

    void setContent(const WritingAidControlsContent& content);

    QLabel* readout() const { return readout_; }
    QAbstractButton* resetButton() const { return reset_; }
    // "開きを調整": the anchor of the compass opening card.
    QAbstractButton* openingButton() const { return opening_; }
    SelectionButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* readout_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    QAbstractButton* opening_ = nullptr;
    SelectionButton* delete_ = nullptr;
};

// The card "コンパスの開き": the distance between needle and pencil in centimetres and a
// slider ("compass-opening-slider") from 12 to the larger of the current opening and 0.8
// times the shorter page side. Moving the slider reports the new length.
class CompassOpeningCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("コンパスの開き");
    static inline const QString kSliderKey = QStringLiteral("compass-opening-slider");
    static constexpr int kMaxWidth = 360;
    static constexpr double kMinimum = 12;

    // "針と鉛筆の間隔 2.54 cm" for 96 page units.
    static QString openingText(double length);
    static double maximumFor(double length, QSizeF pageSize);

    CompassOpeningCard(double length, QSizeF pageSize, std::function<void(double)> onLength,
                       std::function<void()> onClose, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    class NotesHapticSlider* slider() const { return slider_; }

private:
    QLabel* label_ = nullptr;
    class NotesHapticSlider* slider_ = nullptr;
};

}  // namespace notes
