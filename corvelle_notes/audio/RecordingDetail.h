#pragma once

// The detail dialog of one saved recording (player, transcript, copy, generate) and the
// transcript view it shows, which the editor's transcript panel shows too.
//
// A recording is a value in the notebook's list: the views hold its index and "created"
// and read it again on every notification of the session.

#include "audio/AudioTimeline.h"
#include "model/JsonMap.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace notes {

class NotesActionButton;
class NotesHapticSlider;
class RecordingSession;

// The transcript of one recording: its spans 30 at a time, the one under the playback
// position highlighted; a tap plays from there and turns to the page shown then.
class RecordingTranscript : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPage = 30;

    // The highlight's colour change.
    static constexpr int kHighlightMs = 200;

    RecordingTranscript(RecordingSession* session, qsizetype index, QWidget* parent = nullptr);

    const QList<AudioSpan>& spans() const { return spans_; }
    int shownCount() const { return shown_; }
    int highlighted() const { return highlighted_; }
    // The row widgets of the spans shown, and the "続きを表示" button (null when none).
    QList<QWidget*> rows() const { return rows_; }
    NotesActionButton* moreButton() const { return more_; }
    // "1:05" for 65,432 ms.
    static QString startText(qint64 ms);
    // How far row i's highlight tint is shown now (0..1; it fades over 200 ms).
    double rowTint(int i) const;

    // Taps the row of a span (as the user would).
    void tapSpan(int index);

private:
    void sessionChanged();
    void refresh();
    void rebuild();
    void highlight();
    std::optional<JsonMap> record() const;

    QPointer<RecordingSession> session_;
    qsizetype index_;
    QString created_;
    QByteArray segments_;
    QList<AudioSpan> spans_;
    int shown_ = kPage;
    int highlighted_ = -1;
    QVBoxLayout* column_ = nullptr;
    QList<QWidget*> rows_;
    NotesActionButton* more_ = nullptr;
    QLabel* plain_ = nullptr;
};

// The dialog's content.
class RecordingDetail : public QWidget {
    Q_OBJECT
public:
    RecordingDetail(RecordingSession* session, qsizetype index, std::function<void()> close, QWidget* parent = nullptr);

    // "2024/05/01 09:05", or "録音の詳細" when "created" does not parse.
    static QString dateText(const JsonMap& record);

    void setCloseAction(std::function<void()> close) { close_ = std::move(close); }

    QLabel* dateLabel() const { return date_; }
    QLabel* statusLabel() const { return status_; }
    QAbstractButton* playButton() const { return play_; }
    NotesActionButton* copyButton() const { return copy_; }
    NotesActionButton* regenerateButton() const { return regenerate_; }
    NotesActionButton* generateButton() const { return generate_; }
    NotesHapticSlider* positionSlider() const { return slider_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    RecordingTranscript* transcript() const { return transcript_; }
    QScrollArea* outerScroll() const { return outer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    std::optional<JsonMap> record() const;

    QPointer<RecordingSession> session_;
    qsizetype index_;
    QString created_;
    std::function<void()> close_;
    QScrollArea* outer_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* date_ = nullptr;
    QAbstractButton* play_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* length_ = nullptr;
    NotesHapticSlider* slider_ = nullptr;
    bool dragging_ = false;
    NotesActionButton* regenerate_ = nullptr;
    NotesActionButton* copy_ = nullptr;
    QLabel* capability_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* transcriptScroll_ = nullptr;
    RecordingTranscript* transcript_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    NotesActionButton* generate_ = nullptr;
    QWidget* spinner_ = nullptr;
};

// Asks the session's capability anew and shows the dialog for the recording at `index`
// in a form sheet; ends when the sheet closes.
QFuture<void> showRecordingDetail(QWidget* context, RecordingSession* session, qsizetype index);

}  // namespace notes
