#pragma once

// The editor's side of handwriting conversion (a component of the editor, made on first
// use): the queue's callbacks, the step that replaces recognised strokes by a text box in
// one undo step, the notice after a conversion, the review of a converted text (restore
// the strokes or correct the text) and the settings entry of the header.

#include "editor/EditorHandwriting.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace notes {

class EditorScreenState;
class GlassDialog;

class EditorHandwritingHooks : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 6000;
    static constexpr int kNoticeGapMs = 8000;
    static const QString kConverted;       // "手書きを文字に変換しました"
    static const QString kReviewAction;    // "確認・訂正"
    static const QString kFailed;          // "文字を認識できなかったため、筆跡を残しました。"
    static const QString kReviewTitle;     // "変換した文字を確認"
    static const QString kReviewClose;     // "閉じる"
    static const QString kReviewRestore;   // "元の筆跡に戻す"
    static const QString kReviewEdit;      // "文字を訂正"

    static constexpr double kReviewMaxWidth = 440;
    static constexpr double kReviewPadding = 22;

    static EditorHandwritingHooks& of(EditorScreenState& editor);

    // The callbacks the editor's queue is made with.
    EditorHandwriting::Callbacks callbacks();

    QFuture<void> replace(const NotePagePtr& page, const QList<InkPtr>& strokes, const QString& text, const QString& font);
    void failed();
    bool pageCheck(const NotePagePtr& page) const;
    static constexpr int kMaxFormulaText = 2000;
    // Whether a recognised text is offered as a formula (with the preference on).
    static bool looksLikeMath(const QString& text);
    // The text object for a recognised text: a text box sized to cover the strokes, or,
    // with math conversion on and the formula check accepted, a formula image of at most
    // 85 % of the page.
    QFuture<NoteTextPtr> prepareWritingText(const QString& text, const QRectF& bounds, quint32 color, const QString& font,
                                            const QString& layerId, qint64 z);
    // The header's conversion button: the settings card at the button.
    QFuture<void> automaticHandwritingMenu();
    // The review of a converted text: restore its strokes, or correct it in the review card.
    QFuture<void> reviewConvertedHandwriting(const NoteTextPtr& text);

    // The review's dialog over a converted text: "閉じる" closes it with no result,
    // "元の筆跡に戻す" with "restore" and "文字を訂正" with "edit".
    static GlassDialog* makeReviewDialog(const QString& text);

    // Whether the object came from a conversion of this editor and is still reviewable.
    bool isConverted(const NoteText* text) const;
    NoteTextPtr lastConvertedText() const { return lastConvertedText_.lock(); }
    std::optional<qint64> lastConversionNotice() const { return lastConversionNotice_; }

private:
    explicit EditorHandwritingHooks(EditorScreenState& editor);
    struct Origin {
        std::weak_ptr<NoteText> text;
        std::weak_ptr<NotePage> page;
        QList<InkPtr> strokes;
    };
    const Origin* originOf(const NoteText* text) const;
    bool reviewable(const NoteTextPtr& text) const;

    EditorScreenState& editor_;
    QList<Origin> converted_;
    std::weak_ptr<NoteText> lastConvertedText_;
    std::optional<qint64> lastConversionNotice_;
};

}  // namespace notes
