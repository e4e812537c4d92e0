#pragma once

// The editor's hooks into its recording session (a component of the editor, made on
// first use): the recording cell "録音・文字起こし" with its single and double tap, the
// recordings panel, the chrome following the session (recordingChanged), and the
// transcript card "文字起こし" with the demonstration text the double tap types.

#include "model/AppClock.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace notes {

class EditorScreenState;
struct ChromeMetrics;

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
    explicit EditorRecordingHooks(EditorScreenState& editor);
    void scheduleTick();
    void refreshCard();

    EditorScreenState& editor_;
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
