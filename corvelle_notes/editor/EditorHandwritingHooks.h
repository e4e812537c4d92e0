#pragma once

// The editor's side of handwriting conversion (a component of the editor, made on first
// use): the queue's callbacks, the step that replaces recognised strokes by a text box in
// one undo step, the notice after a conversion, the review of a converted text (restore
// the strokes or correct the text) and the settings entry of the header. The hooks reach
// the editor only through EditorHandwritingHooksView.

#include "editor/EditorHandwriting.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace notes {

class EditorScreenState;
class EditorSelection;
class GlassDialog;

// What the conversion's hooks reach: the editor's widget (the sheets, the snack bar, the
// formula and review dialogs open over it), the selection a conversion clears, the current
// page, whether a pen is writing, the conversion service, and the editor's state changes,
// notices, undo step, text box and save.
struct EditorHandwritingHooksView {
    QWidget& context;
    EditorSelection& selection;
    std::function<bool()> mounted;
    std::function<bool()> busy;
    std::function<NotePagePtr()> page;
    // A contact holds a pointer on the page; a stroke is being written in the writing zoom.
    std::function<bool()> penOnPage;
    std::function<bool()> penInZoom;
    // The handwriting conversion, none without the service (made as the editor opens).
    std::function<EditorHandwriting*()> autoHandwriting;
    // The header's conversion button, the settings card's anchor (none while not shown).
    std::function<QWidget*()> settingsAnchor;
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change;
    std::function<void(const QString&)> notice;
    // An undo step of the current page.
    std::function<void()> checkpoint;
    // The text box being edited ends.
    std::function<void()> finishText;
    std::function<QFuture<void>()> persist;
};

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
    EditorHandwritingHooks(EditorHandwritingHooksView view, QObject* parent);
    struct Origin {
        std::weak_ptr<NoteText> text;
        std::weak_ptr<NotePage> page;
        QList<InkPtr> strokes;
    };
    const Origin* originOf(const NoteText* text) const;
    bool reviewable(const NoteTextPtr& text) const;

    EditorHandwritingHooksView view_;
    QList<Origin> converted_;
    std::weak_ptr<NoteText> lastConvertedText_;
    std::optional<qint64> lastConversionNotice_;
};

}  // namespace notes
