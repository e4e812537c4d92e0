#pragma once

// The floating bar above a lasso selection: the selection's angle over a row of actions
// (covers, organise, copy, colour, delete, and the coach and layers when the editor offers
// them), placed above the selection in the editor's stack and kept inside the safe area.

#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace notes {

class SelectionToolbar;

// What the selection holds, as far as the bar's buttons depend on it.
struct LassoBarContent {
    bool items = false;          // a stroke or an object is selected
    bool cover = false;          // a selected stroke is a memorisation cover
    bool strokeOrShape = false;  // a stroke or a shape is selected
    bool locked = false;         // a selected object is locked
    double angle = 0;            // radians
    bool objects = false;        // a page object is selected
};

// The actions; a button whose action is missing is not shown (its feature is not there).
struct LassoBarActions {
    std::function<void()> coach;
    std::function<void()> toggleCovers;
    std::function<void()> copy;
    std::function<void()> recolor;
    std::function<void()> layers;
    std::function<void()> remove;
    std::function<void()> organise;  // the organise menu, before copy while objects are selected
};

class LassoActionBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("lasso-action-bar");
    static inline const QString kRowKey = QStringLiteral("lasso-bar");
    static inline const QString kCoach = QStringLiteral("選択範囲をSagebloomに質問");
    static inline const QString kCovers = QStringLiteral("選択中の暗記マーカーの表示を切り替え");
    static inline const QString kOrganise = QStringLiteral("オブジェクトの整理");
    static inline const QString kCopy = QStringLiteral("選択範囲をコピー");
    static inline const QString kColor = QStringLiteral("選択した線の色");
    static inline const QString kLayers = QStringLiteral("選択範囲のレイヤー");
    static inline const QString kDelete = QStringLiteral("選択した線を削除");
    static constexpr double kButton = 44;
    static constexpr double kHeight = 76;

    explicit LassoActionBar(QWidget* parent = nullptr);

    // The labels of the buttons shown, in order.
    static QStringList labels(const LassoBarContent& content, const LassoBarActions& actions);
    // Whether the labelled button can be pressed (colour and delete wait while a selected
    // object is locked).
    static bool enabled(const QString& label, const LassoBarContent& content);
    // The bar's rectangle in the stack for the anchor (the selection's top centre in stack
    // coordinates), the stack's size and safe insets, with n buttons.
    static QRectF placement(QPointF anchor, QSizeF stack, const QMarginsF& insets, bool phone, int buttons);
    // The angle label: whole signed degrees and "°".
    static QString angleLabel(double radians);

    // Shows the content: buttons made again only when what they show changed.
    void setContent(const LassoBarContent& content, const LassoBarActions& actions);
    QStringList shownLabels() const { return shown_; }
    SelectionToolbar* toolbar() const { return toolbar_; }
    // The row of buttons (the control that keeps the selection when pressed).
    QWidget* row() const;

private:
    SelectionToolbar* toolbar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QStringList shown_;
    QList<bool> shownEnabled_;
    LassoBarActions actions_;
};

}  // namespace notes
