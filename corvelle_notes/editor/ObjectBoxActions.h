#pragma once

// The buttons of the active page object's toolbar and what they do: copy, delete, lock,
// the shape's line colour, and the style actions of text, sticky notes and shapes (bold,
// size, text colour, underline, sticky colour, shape colour and fill, finishing the edit).

#include "model/NoteText.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class EditorScreenState;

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

    explicit ObjectBoxActions(EditorScreenState& editor) : editor_(editor) {}

    // The whole row for an object: copy, delete (disabled while locked), the organise
    // button when the editor gives one, the style actions, lock or unlock, and the line
    // colour of a shape (disabled while locked).
    QList<ObjectBoxAction> toolbar(const NoteTextPtr& object);
    // The toolbar widget over the object's box: the row of buttons under the angle label
    // ("object-angle"); buttons are named "object-action-" + label.
    QWidget* makeToolbar(const NoteTextPtr& object, QWidget* parent);
    // The style part of the row for the active object; empty while it is locked.
    QList<ObjectBoxAction> textStyleActions();

    // The actions themselves, each one undo step.
    void toggleBold();
    void toggleUnderline();
    void setTextSize(double size);
    void toggleFill();
    void finishEditing();
    void deleteObject(const NoteTextPtr& object);
    void toggleLock(const NoteTextPtr& object);
    // Applies a colour chosen for the active object (with the selection it had when the
    // palette opened) or, without one, as the pen colour.
    void applyColor(const NoteTextPtr& object, TextSelection selection, quint32 color);
    void applyStickyColor(const NoteTextPtr& object, quint32 color);
    // The palette for the text or shape colour of the active object (or the pen colour).
    QFuture<void> palette();
    QFuture<void> stickyPalette();
    // Opens the chart editor for the active chart object; a placed map replaces the
    // object's chart as one undo step (applyChart), a closed editor changes nothing.
    QFuture<void> editChart();
    void applyChart(const NoteTextPtr& object, const JsonMap& chart);
    // Opens the page of the coach answer's source; nothing when it is gone.
    void openCoachSource(const NoteTextPtr& object);

private:
    // Where the toggles read the current style: the start of the editing selection, or 0
    // with nothing selected.
    qsizetype styleStart(const NoteText& object) const;
    EditorScreenState& editor_;
};

}  // namespace notes
