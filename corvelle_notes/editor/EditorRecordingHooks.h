#pragma once

// The editor's hooks into its recording session (a component of the editor, made on
// first use): the recording cell "録音・文字起こし" with its single and double tap, the
// recordings panel, the chrome following the session (recordingChanged), and the
// transcript card "文字起こし" with the demonstration text the double tap types. The
// hooks reach the editor only through EditorRecordingHooksView.

#include "model/AppClock.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include "model/Notebook.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace notes {

class EditorChromeState;
class EditorHandwriting;
class EditorRecording;
class EditorScreenState;
class EditorTools;
struct ChromeMetrics;

// What the recording hooks reach: the editor's widget (the recordings panel opens over
// it), the chrome state (the transcript card, the audio review, the chrome's keys), the
// tools (whether the editor is in writing mode), whether the editor is shown, its
// recording session, the handwriting queue the panel stops, the notebook whose
// recordings the card lists, and the editor's state changes.
struct EditorRecordingHooksView {
    QWidget& context;
    EditorChromeState& chromeState;
    const EditorTools& tools;
    std::function<bool()> mounted;
    std::function<EditorRecording*()> recordingSession;
    std::function<EditorHandwriting*()> autoHandwriting;
    std::function<NotebookPtr()> note;
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change;
};

class EditorRecordingHooks : public QObject {
    Q_OBJECT
public:
    static constexpr int kTapMs = 280;
    static constexpr int kDemoTickMs = 45;
    // "【デモ：録音していません】…" (103 UTF-16 code units).
    static const QString kDemoTranscript;

    // The editor's hooks, made on first use.
    static EditorRecordingHooks& of(EditorScreenState& editor);

    // One tap opens the recordings panel after 280 ms; a second tap within them types the
    // demonstration transcript instead; while recording or busy the panel opens at once.
    void recordingTap();
    QFuture<void> recordingMenu();
    // The session notified: the chrome is rebuilt only when what it shows changed.
    void recordingChanged();
    // Closes the transcript card: clears the demonstration text and stops its timer.
    void closeTranscript();
    // Places the transcript card on the chrome layer while it is open.
    void placeTranscriptPanel(QWidget* layer, const ChromeMetrics& m);

    // The text at the top of the transcript card, or none.
    const std::optional<QString>& liveTranscript() const { return liveTranscript_; }
    const QString& recordingSignature() const { return recordingSignature_; }
    bool tapPending() const { return bool(tapTimer_); }
    QWidget* transcriptCard() const { return card_; }

private:
    EditorRecordingHooks(EditorRecordingHooksView view, QObject* parent);
    void scheduleTick();
    void refreshCard();

    EditorRecordingHooksView view_;
    std::optional<QString> liveTranscript_;
    QString recordingSignature_;
    std::unique_ptr<AppTimer> tapTimer_;
    // The typing timer alternates between two slots, so a firing tick never replaces itself.
    std::unique_ptr<AppTimer> ticks_[2];
    int tickSlot_ = 0;
    int typed_ = 0;
    bool typing_ = false;
    QPointer<QWidget> card_;
};

}  // namespace notes
