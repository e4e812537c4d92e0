#pragma once

// The cards of handwriting conversion: the review card "手書きを文字に", in which the user
// corrects a recognised text and picks its font, and the settings card "美文字補正" of
// automatic conversion, which switches it on, picks the font and fetches the model.

#include "aids/HandwritingService.h"

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace notes {

class NotesActionButton;
class NotesSwitchRow;

// One font: its label in that font at 23 and the sample at 18; a check mark and a tint
// of the primary colour (16 % chosen, 4 % otherwise).
class HandwritingFontTile : public QAbstractButton {
    Q_OBJECT
public:
    static const QString kSample;  // "今日の学び ABC abc 0123456789"
    HandwritingFontTile(HandwritingFont font, QWidget* parent = nullptr);
    const QString& key() const { return font_.key; }
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HandwritingFont font_;
    bool chosen_ = false;
};

class HandwritingReviewCard : public QWidget {
    Q_OBJECT
public:
    HandwritingReviewCard(const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return field_; }
    const QString& font() const { return font_; }
    void choose(const QString& font);
    // The accept button: closes with the text as typed, unless it is blank.
    void accept();
    QList<HandwritingFontTile*> tiles() const { return tiles_; }

protected:
    // The field takes the colours of the theme the card was put under.
    void showEvent(QShowEvent* event) override;

private:
    void styleField();
    QPlainTextEdit* field_;
    QList<HandwritingFontTile*> tiles_;
    QString font_ = kDefaultHandwritingFont;
};

class AutoHandwritingSettingsCard : public QWidget {
    Q_OBJECT
public:
    static const QString kUnavailable;    // "この端末ではこの機能を使えません"
    static const QString kNotReady;       // "モデルの準備ができませんでした。再度お試しください。"
    static const QString kDownloadFailed; // "モデルを取得できませんでした。通信状態を確認してください。"
    static const QString kDownloading;    // "日本語モデルを取得しています…"

    AutoHandwritingSettingsCard(bool enabled, const QString& font, std::function<void(bool, const QString&)> changed,
                                QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    bool available() const { return available_; }
    bool ready() const { return ready_; }
    bool enabled() const { return enabled_; }
    const QString& font() const { return font_; }
    const QString& message() const { return message_; }
    NotesSwitchRow* switchRow() const { return switch_; }
    NotesActionButton* downloadButton() const { return download_; }
    QList<HandwritingFontTile*> tiles() const { return tiles_; }
    void download();

private:
    void apply(bool enabled, const QString& font);
    void refresh();

    std::function<void(bool, const QString&)> changed_;
    bool enabled_;
    QString font_;
    bool busy_ = true;
    bool available_ = false;
    bool ready_ = false;
    QString message_;
    NotesSwitchRow* switch_;
    QWidget* progress_;
    QLabel* messageLine_;
    QWidget* downloadRow_;
    NotesActionButton* download_;
    QList<HandwritingFontTile*> tiles_;
};

// The review card in a tool bubble; none when closed without accepting.
QFuture<std::optional<HandwritingResult>> showHandwriting(QWidget* context, const QString& text);
// The settings card in a tool bubble at the anchor; ends when it closes.
QFuture<void> showAutoHandwritingSettings(QWidget* context, QWidget* anchor, bool enabled, const QString& font,
                                          std::function<void(bool enabled, const QString& font)> changed);

}  // namespace notes
