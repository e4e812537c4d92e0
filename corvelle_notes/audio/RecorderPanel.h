#pragma once

// The recorder panel of one recording session: the one place where a recording starts
// and stops, the noise reduction is set and the notebook's recordings are listed, played
// and deleted. Shown in the editor's tool bubble by showRecordings; a chosen recording
// closes the bubble and opens its detail dialog.

#include "model/JsonMap.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace series {
template <class T>
class AnimatedValue;
}

namespace notes {

class AudioRecorder;
class NotesActionButton;
class NotesHapticSlider;
class RecordingSession;

// The live level meter: the last five input levels of the recorder as five red bars,
// whose heights move to each new level over 90 ms.
class RecordingLevel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarMs = 90;

    explicit RecordingLevel(AudioRecorder* recorder, QWidget* parent = nullptr);
    ~RecordingLevel() override;

    // Takes one level in dBFS: (v + 55) / 50 clamped to 0..1, 0 when not finite.
    void addLevel(double dbfs);
    void clearLevels();
    const std::array<double, 5>& levels() const { return levels_; }
    // The height a bar of this level is drawn with.
    static double barHeight(double level) { return 5 + 35 * level; }
    // The height bar i is drawn with now (on its way to barHeight of its level).
    double shownHeight(int i) const;

    QSize sizeHint() const override { return {45, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void animateBars();

    std::array<double, 5> levels_{};
    std::array<series::AnimatedValue<double>*, 5> heights_{};
};

// One card of the recordings list.
class SavedRecordingCard : public QWidget {
    Q_OBJECT
public:
    SavedRecordingCard(RecordingSession* session, qsizetype index, QWidget* parent = nullptr);

    // "5月1日  09:05", or "録音" when "created" does not parse.
    static QString titleOf(const JsonMap& record);
    // "3:05  ·  録音のみ" or "…  ·  文字起こしあり".
    static QString subtitleOf(const JsonMap& record);

Q_SIGNALS:
    void chosen(qsizetype index);
    void menuRequested(qsizetype index, QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<RecordingSession> session_;
    qsizetype index_;
    QString title_;
    QString subtitle_;
    class QTimer* hold_ = nullptr;
    bool held_ = false;
    QPoint pressAt_;
};

QWidget* savedRecordingCard(RecordingSession* session, qsizetype index, QWidget* parent);

class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecorderPanel(RecordingSession* session, QWidget* parent = nullptr);

    RecordingSession* session() const { return session_; }
    // "オフ" at 0, else the strength in whole percent.
    static QString noiseText(double strength);
    // Whether the main button may be pressed now.
    bool mainButtonEnabled() const;

    NotesActionButton* mainButton() const { return main_; }
    NotesActionButton* retryButton() const { return retry_; }
    NotesHapticSlider* noiseSlider() const { return noise_; }
    NotesHapticSlider* positionSlider() const { return position_; }
    // The record circle (92 wide at rest, 52 while recording; the change takes 250 ms).
    QWidget* recordCircle() const { return circle_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* platformLine() const { return platformLine_; }
    QWidget* list() const { return list_; }
    RecordingLevel* level() const { return level_; }

    // The panel closes its bubble with the index of a chosen recording.
Q_SIGNALS:
    void recordingChosen(qsizetype index);
    void closeRequested();

private:
    void refresh();
    void rebuildList();
    void pressMain();
    void openMenu(std::optional<qsizetype> index, QPoint globalPosition);

    QPointer<RecordingSession> session_;
    QWidget* circle_ = nullptr;
    RecordingLevel* level_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* platformLine_ = nullptr;
    QLabel* later_ = nullptr;
    QWidget* noiseCard_ = nullptr;
    QLabel* noiseValue_ = nullptr;
    NotesHapticSlider* noise_ = nullptr;
    bool noiseDragging_ = false;
    QWidget* progress_ = nullptr;
    QLabel* status_ = nullptr;
    NotesActionButton* retry_ = nullptr;
    NotesActionButton* main_ = nullptr;
    bool mainRecording_ = false;
    QWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QWidget* player_ = nullptr;
    NotesHapticSlider* position_ = nullptr;
    bool positionDragging_ = false;
    QLabel* positionText_ = nullptr;
    QString listSignature_;
};

// The delete menu of a saved recording (index) or, without one, of the running one.
QFuture<void> recordMenu(QWidget* context, QPoint globalPosition, RecordingSession* session,
                         std::optional<qsizetype> index);
// Shows the one-entry menu "録音を削除" at the position; "delete" or nothing.
QFuture<std::optional<QString>> recordingActions(QWidget* context, QPoint globalPosition);
// What recordMenu asks with: recordingActions, unless replaced (tests answer for the user).
std::function<QFuture<std::optional<QString>>(QWidget*, QPoint)>& recordingActionsChooser();

// Opens the panel in a tool bubble anchored at `anchor` (beside it when `side`); a chosen
// recording opens its detail dialog. Ends when both are closed.
QFuture<void> showRecordings(QWidget* context, RecordingSession* session, QWidget* anchor, bool side);

}  // namespace notes
