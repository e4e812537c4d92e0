#pragma once

// The organise menu of a selection ("オブジェクトの整理"): the content of a tool popover
// without a tail. A card header, the note that strokes take no part in aligning, and the
// list "writing-object-actions" with one row per action ("writing-object-" + value), each
// enabled by its rule. A tap on an enabled row chooses its value.

#include "model/NoteText.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class ActionListRow;
class NotesCardHeader;

struct WritingObjectAction {
    QString value;
    QString label;
    QString icon;
    bool enabled = true;
    bool operator==(const WritingObjectAction&) const = default;
};

class WritingObjectMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("オブジェクトの整理");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kNote = QStringLiteral("筆跡は整列の対象に含まれません。");
    static inline const QString kListKey = QStringLiteral("writing-object-actions");
    static inline const QString kNothingSelected =
        QStringLiteral("投げ縄で選ぶか、オブジェクトを選択してください。");
    static inline const QString kShowAsFormula = QStringLiteral("数式として表示");
    static inline const QString kEditFormula = QStringLiteral("数式を編集");
    static constexpr double kMaxWidth = 390;
    static constexpr double kMaxHeight = 580;

    // The rows for a selection of `objects` page objects (strokes do not count); the
    // formula row only with a label.
    static QList<WritingObjectAction> actions(int objects, const std::optional<QString>& formulaLabel);
    // The formula row's label: only with formula conversion on and exactly one object that
    // has a formula ("数式を編集") or is no photo, shape or chart ("数式として表示").
    static std::optional<QString> formulaLabel(const QList<NoteTextPtr>& objects, bool mathConversion);

    // `onChoose` gets the value of a tapped row; `onClose` the header's close button.
    WritingObjectMenu(const QList<WritingObjectAction>& actions, std::function<void(const QString&)> onChoose,
                      std::function<void()> onClose, QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    // The row of a value, or none.
    ActionListRow* row(const QString& value) const;

private:
    NotesCardHeader* header_ = nullptr;
    QList<std::pair<QString, ActionListRow*>> rows_;
};

}  // namespace notes
