#pragma once

// The input row at the bottom of the coach chat: camera and photo buttons, a text box of
// one to five lines, a button that brings the attach buttons back while typing, and the
// send button. The buttons slide in and out as the user starts and stops typing.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

namespace notes {

class DmComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotWidth = 36;
    static constexpr int kSlotHeight = 40;
    static constexpr int kAnimationMs = 240;
    static constexpr int kMaxLines = 5;
    static constexpr double kFontSize = 15;
    static constexpr double kLineHeight = 1.3;

    struct Options {
        std::function<void()> onSend;
        std::function<void()> onCamera;
        std::function<void()> onPhoto;
        QString hintText;
        bool enabled = true;
        bool hasAttachments = false;
        int maxLength = 3000;
        std::optional<QString> replyPreview;
    };

    explicit DmComposer(Options options, QWidget* parent = nullptr);

    // Changes the panel's inputs (the text stays).
    void update(const Options& options);
    const Options& options() const { return options_; }

    QString text() const;
    // Replaces the text and puts the cursor at its end.
    void setText(const QString& text);
    QPlainTextEdit* textBox() const { return textBox_; }

    // The text is not blank or photos are attached, and the preview is not shown.
    bool typing() const;
    bool collapsed() const { return collapsed_; }
    // The hint the text box shows when empty.
    QString hint() const;
    // The one-line preview shown while collapsed.
    QString previewText() const;
    // Whether the named slot ("camera", "photo", "expand", "send") is shown (its target).
    bool slotVisible(const QString& name) const;
    QWidget* button(const QString& name) const;

    // "添付を表示": shows the text on one line and brings the attach buttons back.
    void collapse();
    // A tap on the preview: the text box again, with the focus.
    void expand();

private:
    void changed();
    void relayout(bool animate);

    Options options_;
    QPlainTextEdit* textBox_;
    QLabel* preview_;
    QWidget* inputBox_;
    struct Slot {
        QWidget* holder = nullptr;
        QWidget* button = nullptr;
        QVariantAnimation* animation = nullptr;
        bool target = false;
        double value = 0;
    };
    Slot camera_, photo_, expand_, send_;
    bool collapsed_ = false;
    QString lastText_;
    QVariantAnimation* margin_;
    QWidget* gap_ = nullptr;
    double marginValue_ = 0;
};

}  // namespace notes
