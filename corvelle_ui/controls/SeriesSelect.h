#pragma once

// The kit's select field: a drop-down field for forms that opens the kit's choice menu
// under itself (paper reveal, the field's width) and calls onChanged with the chosen value.
// Without onChanged, or without items, it is disabled.

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace series {

// One drop-down item: a value and the view that shows it.
struct SeriesSelectItem {
    QVariant value;
    SeriesView child;
};

class SeriesSelect : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNoSelection = "選択";
    static constexpr int kChevronGap = 8;
    static constexpr double kChevronSize = 22;
    static constexpr double kTextSize = 14;
    static constexpr int kMinContentHeight = 24;
    static constexpr double kTapRadius = 16;

    SeriesSelect(QList<SeriesSelectItem> items, QVariant value,
                 std::function<void(const QVariant&)> onChanged = {}, QHash<QString, QString> descriptions = {},
                 QWidget* parent = nullptr);
    ~SeriesSelect() override;

    const QList<SeriesSelectItem>& items() const { return items_; }
    const QVariant& value() const { return value_; }
    void setValue(const QVariant& value);
    void setItems(QList<SeriesSelectItem> items);
    void setOnChanged(std::function<void(const QVariant&)> onChanged);
    // Descriptions by the value's text form.
    void setDescriptions(QHash<QString, QString> descriptions);

    bool isFieldEnabled() const;
    // The first item whose value equals `value`, or -1.
    int selectedIndex() const;
    // What the field shows: the selected item's text, or "選択".
    QString shownText() const;
    bool isOpen() const { return open_; }
    // The glyph name of the chevron ("expand_less_rounded" while open).
    QString chevronName() const;

    // Opens the menu (what a tap does). Nothing while open, disabled or not laid out;
    // the future ends when the menu has closed (with its failure, if it failed).
    QFuture<void> choose();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setOpen(bool open);
    void rebuildContent();

    QList<SeriesSelectItem> items_;
    QVariant value_;
    std::function<void(const QVariant&)> onChanged_;
    QHash<QString, QString> descriptions_;
    bool open_ = false;
    bool focused_ = false;
    QPointer<QWidget> content_;
    ColorScheme builtScheme_;  // the colours the content was built with
};

}  // namespace series
