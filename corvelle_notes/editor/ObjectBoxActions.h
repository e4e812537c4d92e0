#pragma once

// The buttons of the active page object's toolbar and what they do: copy, delete, lock,
// the shape's line colour, and the style actions of text, sticky notes and shapes (bold,
// size, text colour, underline, sticky colour, shape colour and fill, finishing the edit).
// The actions reach the editor only through ObjectBoxActionsView.

#include "model/NoteText.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class EditorSelection;
class EditorTextEditing;
class EditorTools;

// What the object box's actions reach: the editor's widget (the palettes and the chart
// editor open over it; the buttons act only while it lives), the text being edited, the
// selection (copies), the tools (the pen colour without an object), the notebook and the
// current page, and the editor's calls the buttons end in.
struct ObjectBoxActionsView {
    QWidget& context;
    EditorTextEditing& textEdit;
    EditorSelection& selection;
    EditorTools& tools;
    std::function<NotebookPtr()> note;
    std::function<NotePagePtr()> page;
    std::function<bool()> mounted;
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change;
    // An undo step of the current page.
    std::function<void()> checkpoint;
    std::function<void()> persist;
    // The text box being edited ends.
    std::function<void()> finishText;
    std::function<void(int index)> changePage;
    // The organise menu, the object layers and the line colour of the object.
    std::function<void(const NoteTextPtr&)> organise;
    std::function<void()> showLayers;
    std::function<void(const NoteTextPtr&)> recolor;
    // Whether the text was converted from handwriting, and its review.
    std::function<bool(const NoteText*)> isConverted;
    std::function<void(const NoteTextPtr&)> reviewConverted;
};

struct ObjectBoxAction {
    QString label;
    // Makes the button's icon (none: the button's own drawn icon for its label).
    std::function<QWidget*()> icon;
    // None: the button is shown disabled.
    std::function<void()> press;
    // A menu of sizes instead of a plain button.
    bool sizeMenu = false;
};

class ObjectBoxActions {
public:
    static inline const QString kCopy = QStringLiteral("コピー");
    static inline const QString kDelete = QStringLiteral("削除");
    static inline const QString kLock = QStringLiteral("ロック");
    static inline const QString kUnlock = QStringLiteral("ロック解除");
    static inline const QString kLayers = QStringLiteral("オブジェクトのレイヤー");
    static inline const QString kRecolor = QStringLiteral("選択した線の色");
    static inline const QString kCoachSource = QStringLiteral("回答の参照ページを開く");
    static inline const QString kStickyColor = QStringLiteral("付箋の色");
    static inline const QString kChart = QStringLiteral("表・グラフを編集");
    static inline const QString kShapeColor = QStringLiteral("図形の色");
    static inline const QString kUnfill = QStringLiteral("塗りつぶしを解除");
    static inline const QString kFill = QStringLiteral("図形を塗りつぶす");
    static inline const QString kBold = QStringLiteral("太字");
    static inline const QString kSize = QStringLiteral("文字サイズ");
    static inline const QString kTextColor = QStringLiteral("文字色");
    static inline const QString kUnderline = QStringLiteral("下線");
    static inline const QString kFinish = QStringLiteral("編集を完了");
    static inline const QString kReviewConverted = QStringLiteral("変換した文字を確認・訂正");
    static constexpr double kSizes[] = {14, 18, 22, 26, 32, 40, 52, 64};

    // The actions on a view; copies share it (a button keeps one).
    explicit ObjectBoxActions(ObjectBoxActionsView view)
        : view_(std::make_shared<const ObjectBoxActionsView>(std::move(view))) {}

    // The whole row for an object: copy, delete (disabled while locked), the organise
    // button when the editor gives one, the style actions, lock or unlock, and the line
    // colour of a shape (disabled while locked).
    QList<ObjectBoxAction> toolbar(const NoteTextPtr& object) const;
    // The toolbar widget over the object's box: the row of buttons under the angle label
    // ("object-angle"); buttons are named "object-action-" + label.
    QWidget* makeToolbar(const NoteTextPtr& object, QWidget* parent) const;
    // The style part of the row for the active object; empty while it is locked.
    QList<ObjectBoxAction> textStyleActions() const;

    // The actions themselves, each one undo step.
    void toggleBold() const;
    void toggleUnderline() const;
    void setTextSize(double size) const;
    void toggleFill() const;
    void finishEditing() const;
    void deleteObject(const NoteTextPtr& object) const;
    void toggleLock(const NoteTextPtr& object) const;
    // Applies a colour chosen for the active object (with the selection it had when the
    // palette opened) or, without one, as the pen colour.
    void applyColor(const NoteTextPtr& object, TextSelection selection, quint32 color) const;
    void applyStickyColor(const NoteTextPtr& object, quint32 color) const;
    // The palette for the text or shape colour of the active object (or the pen colour).
    QFuture<void> palette() const;
    QFuture<void> stickyPalette() const;
    // Opens the chart editor for the active chart object; a placed map replaces the
    // object's chart as one undo step (applyChart), a closed editor changes nothing.
    QFuture<void> editChart() const;
    void applyChart(const NoteTextPtr& object, const JsonMap& chart) const;
    // Opens the page of the coach answer's source; nothing when it is gone.
    void openCoachSource(const NoteTextPtr& object) const;

private:
    // Where the toggles read the current style: the start of the editing selection, or 0
    // with nothing selected.
    qsizetype styleStart(const NoteText& object) const;
    std::shared_ptr<const ObjectBoxActionsView> view_;
};

}  // namespace notes
