#pragma once

// The chart editor: a card in the editor's tool popover that writes a chart map. Title,
// kind chips, a live preview, one line per row (label, value, remove), adding rows up to
// the limit and placing the chart. A keystroke refreshes only the preview and the
// enabled states, so the fields, the focus and a running input-method composition stay.

#include "aids/NoteChart.h"
#include "model/JsonMap.h"

#include <QAbstractButton>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace notes {

// The white card that shows the chart of the editor's fields, or the hint while the
// values are not valid.
class ChartPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr double kRadius = 20;
    static constexpr int kPadding = 10;
    static constexpr double kBorderOpacity = 0.12;
    static inline const QString kHint = QStringLiteral("数値を入力するとプレビューが表示されます");

    explicit ChartPreview(QWidget* parent = nullptr);

    void setChart(std::optional<JsonMap> chart);
    const std::optional<JsonMap>& chart() const { return chart_; }
    // How many times the card painted; benchmarks and tests read it.
    int paintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<JsonMap> chart_;
    int paints_ = 0;
};

class ChartEditor : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("表・グラフを作成");
    static inline const QString kPlace = QStringLiteral("ノートに配置");
    static inline const QString kAddRow = QStringLiteral("行を追加（30行まで）");
    // What the fields take: the notebook file refuses longer titles and labels.
    static constexpr int kMaxText = 1000;
    static constexpr int kValueWidth = 95;
    static constexpr int kChipSpacing = 6;
    static constexpr int kWidth = 400;

    // The fields come from `chart` with the defaults for what it lacks, or from the
    // defaults alone.
    explicit ChartEditor(const std::optional<JsonMap>& chart, QWidget* parent = nullptr);

    // The chips' labels in the order of chartKinds().
    static const QStringList& kindLabels();

    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QLineEdit* titleField() const { return title_; }
    int rowCount() const { return int(rows_.size()); }
    QLineEdit* labelField(int row) const;
    QLineEdit* valueField(int row) const;
    QAbstractButton* removeButton(int row) const;
    QAbstractButton* addButton() const { return add_; }
    QAbstractButton* placeButton() const { return place_; }
    QAbstractButton* chip(const QString& kind) const;
    ChartPreview* preview() const { return preview_; }
    // The error sentence once placing was refused; it stays until the editor closes.
    std::optional<QString> error() const;
    // The map of the fields now; none while a value is not valid.
    std::optional<JsonMap> chartMap() const;

    void addRow();
    void removeRow(int row);
    // Places the chart: emits placed with the map, or sets the error sentence.
    void place();

    QSize sizeHint() const override;

Q_SIGNALS:
    void placed(const notes::JsonMap& chart);
    void closed();

private:
    struct Row {
        QPointer<QWidget> line;
        QPointer<QLineEdit> label;
        QPointer<QLineEdit> value;
        QPointer<QAbstractButton> remove;
    };
    void appendRow(const QString& label, const QString& value);
    // After every change of a field: the preview and the enabled states.
    void refresh();

    QString kind_;
    QPointer<QLineEdit> title_;
    QList<QPointer<QAbstractButton>> chips_;
    QPointer<ChartPreview> preview_;
    QPointer<QLabel> error_;
    QPointer<QVBoxLayout> rowColumn_;
    QList<Row> rows_;
    QPointer<QAbstractButton> add_;
    QPointer<QAbstractButton> place_;
};

// Opens the chart editor in the tool popover over `context` (pointing at `anchor` when
// given). Ends with the placed map, or none when the popover closed without placing.
QFuture<std::optional<JsonMap>> showChartEditor(QWidget* context, const std::optional<JsonMap>& chart,
                                                QWidget* anchor = nullptr);

}  // namespace notes
