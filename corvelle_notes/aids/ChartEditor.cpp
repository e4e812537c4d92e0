/*
 * Builds a chart map from text fields and previews it while the user types. Title and rows live in
 * the widgets and the kind in kind_; chartMap() reads them afresh, so no second copy has to be
 * kept in step. Changes to a field, the kind or the row list end in refresh(), which updates
 * chips, preview and button states and needs the widgets built first. place() either emits placed
 * or shows an error sentence. showChartEditor() hosts the editor in a popover and turns its
 * signals into a future.
 */
#include "aids/ChartEditor.h"

#include "aids/NoteChartPainter.h"
#include "design/NotesCardHeader.h"
#include "design/ToolBubble.h"
#include "model/JsonRead.h"
#include "shell/NotesActionButton.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"

#include <boost/json.hpp>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace notes {

namespace json = boost::json;

namespace {

const QString kDefaultTitle = QStringLiteral("学習記録");
const QString kDefaultKind = QStringLiteral("table");

QList<std::pair<QString, QString>> defaultRows() {
    return {{QStringLiteral("国語"), QStringLiteral("30")},
            {QStringLiteral("数学"), QStringLiteral("45")},
            {QStringLiteral("英語"), QStringLiteral("20")}};
}

series::ColorScheme schemeOf(const QWidget* widget) { return series::Theme::of(widget).colorScheme; }

// One kind: a stadium-shaped chip, filled while selected.
class KindChip : public QAbstractButton {
public:
    KindChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        QFont chipFont = font();
        chipFont.setPixelSize(13);
        chipFont.setWeight(QFont::Medium);
        setFont(chipFont);
    }
    // The width depends on the checked state: 32 is 16 pixels of padding on both sides, and a
    // checked chip needs 14 more for the mark. A 30 pixel label gives 62 unchecked and 76 checked,
    // so the chips have to be laid out again when the selection changes.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + (isChecked() ? 46 : 32), 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme scheme = schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = box.height() / 2;
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(scheme.secondaryContainer));
        } else {
            painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(box, radius, radius);
        const QColor ink = QColor::fromRgba(isChecked() ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
        QRectF textBox = box.adjusted(16, 0, -16, 0);
        if (isChecked()) {
            // A check mark before the label.
            QPainterPath check;
            const double x = box.left() + 12, y = box.center().y();
            check.moveTo(x, y);
            check.lineTo(x + 3.5, y + 3.5);
            check.lineTo(x + 10, y - 4);
            painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(check);
            textBox.setLeft(box.left() + 28);
        }
        painter.setPen(ink);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The chips, wrapped into as many lines as the width needs.
class ChipWrap : public QWidget {
public:
    explicit ChipWrap(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget* chip) { chips_.append(chip); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // The 40 stands for the 20 pixel margins of the editor's content, so the hint measures the 360
    // pixels the chips get at the editor's preferred width.
    QSize sizeHint() const override { return {ChartEditor::kWidth, heightForWidth(ChartEditor::kWidth - 40)}; }
    void relayout() { arrange(width(), true); }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Measuring and placing share this one flow, so the reported height matches the positions
    // given. With place false it moves nothing and only returns the height; without chips that is
    // 0.
    int arrange(int width, bool place) const {
        int x = 0, y = 0, lineHeight = 0;
        for (QWidget* chip : chips_) {
            const QSize size = chip->sizeHint();
            // A chip at the start of a line stays there even if it is too wide, which avoids an
            // empty line above it. Three 100 pixel chips fit in 360, the third ending at 312; a
            // fourth would run from 318 to 418, so it goes to x 0 and, with chips 32 pixels high,
            // to y 38.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + ChartEditor::kChipSpacing;
                lineHeight = 0;
            }
            if (place)
                chip->setGeometry(x, y, size.width(), size.height());
            x += size.width() + ChartEditor::kChipSpacing;
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }
    QList<QWidget*> chips_;
};

// The remove button of a row: a minus in a circle.
class RemoveRowButton : public QAbstractButton {
public:
    explicit RemoveRowButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("行を削除"));
        setToolTip(QStringLiteral("行を削除"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme scheme = schemeOf(this);
        QColor ink = QColor::fromRgba(scheme.onSurfaceVariant);
        if (!isEnabled())
            ink.setAlphaF(0.38);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, 1.8));
        const QPointF centre = QRectF(rect()).center();
        painter.drawEllipse(centre, 9, 9);
        painter.drawLine(QPointF(centre.x() - 4.5, centre.y()), QPointF(centre.x() + 4.5, centre.y()));
    }
};

// The text is set before the caller connects textChanged, so filling a field doesn't run refresh()
// on a half built editor. Longer text is cut to kMaxText UTF-16 units.
QLineEdit* makeField(const QString& placeholder, const QString& text) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setMaxLength(ChartEditor::kMaxText);
    field->setText(text.left(ChartEditor::kMaxText));
    field->setMinimumHeight(36);
    return field;
}

}  // namespace

// ChartPreview ---------------------------------------------------------------------------

ChartPreview::ChartPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart-preview"));
    // The card plus room for its shadow below.
    setFixedHeight(kHeight + 6);
}

void ChartPreview::setChart(std::optional<JsonMap> chart) {
    // An equal chart causes no repaint. This matters because refresh() calls here after each
    // keystroke, also when the map comes out the same, for example while a value stays invalid.
    if (chart == chart_)
        return;
    chart_ = std::move(chart);
    update();
}

void ChartPreview::paintEvent(QPaintEvent*) {
    ++paints_;
    const series::ColorScheme scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5, 0.5, width() - 1.0, kHeight - 1.0);
    // A soft shadow: a few widening, fading outlines below the card.
    painter.setPen(Qt::NoPen);
    // The alpha falls from 8 to 2 as the shapes grow. The last one reaches 5 pixels below the
    // card, to 204.5, which the widget's 206 pixels still hold. The white card is drawn afterwards
    // and covers their middle.
    for (int i = 1; i <= 4; ++i) {
        QColor shade(0, 0, 0, 10 - 2 * i);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.adjusted(-i * 0.5, i * 0.75, i * 0.5, i * 1.25), kRadius + i, kRadius + i);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(scheme.primary, kBorderOpacity)), 1));
    painter.drawRoundedRect(card, kRadius, kRadius);
    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!chart_) {
        QFont hint = font();
        hint.setPixelSize(13);
        painter.setFont(hint);
        painter.setPen(QColor::fromRgba(series::withOpacity(0xFF243E3C, 0.7)));
        painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, kHint);
        return;
    }
    painter.translate(inner.topLeft());
    NoteChartPainter(*chart_, QColor::fromRgba(scheme.primary)).paint(painter, inner.size());
}

// ChartEditor ----------------------------------------------------------------------------

const QStringList& ChartEditor::kindLabels() {
    // The constructor pairs these with chartKinds() by index, so a kind added to one list must be
    // added to the other at the same place.
    static const QStringList labels{QStringLiteral("表"),     QStringLiteral("棒グラフ"), QStringLiteral("横棒"),
                                    QStringLiteral("折れ線"), QStringLiteral("面グラフ"), QStringLiteral("円グラフ"),
                                    QStringLiteral("ドーナツ")};
    return labels;
}

ChartEditor::ChartEditor(const std::optional<JsonMap>& chart, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart-editor"));
    // Each field starts from its default and is replaced only by a stored value of the right type,
    // so a chart with a missing or mistyped key still opens. A stored kind must also be listed in
    // chartKinds(), or no chip would be checked.
    QString title = kDefaultTitle;
    kind_ = kDefaultKind;
    QList<std::pair<QString, QString>> rows = defaultRows();
    if (chart) {
        const json::object& map = chart->object();
        if (const json::value* value = map.if_contains("title"); value && value->is_string())
            title = jsonfield::fromJsonString(value->get_string());
        if (const json::value* value = map.if_contains("kind"); value && value->is_string()) {
            const QString stored = jsonfield::fromJsonString(value->get_string());
            if (chartKinds().contains(stored))
                kind_ = stored;
        }
        if (const json::value* value = map.if_contains("rows"); value && value->is_array()) {
            QList<std::pair<QString, QString>> stored;
            for (const json::value& row : value->get_array()) {
                // Only accepted rows count towards the limit; anything but an array of two is
                // skipped.
                if (stored.size() >= kChartMaxRows)
                    break;
                if (!row.is_array() || row.get_array().size() != 2)
                    continue;
                stored.append({chartItemText(row.get_array()[0]), chartItemText(row.get_array()[1])});
            }
            // If no row survives, the default rows stay, so the editor starts with at least one.
            if (!stored.isEmpty())
                rows = stored;
        }
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    QPointer<ChartEditor> guard(this);
    column->addWidget(new NotesCardHeader(kTitle, [guard] {
        if (guard)
            Q_EMIT guard->closed();
    }));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(20, 8, 20, 8);
    content->setSpacing(12);

    title_ = makeField(QStringLiteral("タイトル"), title);
    title_->setObjectName(QStringLiteral("chart-title"));
    connect(title_, &QLineEdit::textChanged, this, &ChartEditor::refresh);
    content->addWidget(title_);

    auto* chips = new ChipWrap(body);
    // chips_ is filled in the order of chartKinds(); refresh() and chip() rely on this to match a
    // chip and its kind by index.
    for (qsizetype i = 0; i < chartKinds().size(); ++i) {
        const QString kind = chartKinds()[i];
        auto* chip = new KindChip(kindLabels()[i], chips);
        chip->setObjectName(QStringLiteral("chart-kind-") + kind);
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { setKind(kind); });
        chips->add(chip);
        chips_.append(chip);
    }
    content->addWidget(chips);

    preview_ = new ChartPreview;
    content->addWidget(preview_);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("chart-error"));
    error_->setWordWrap(true);
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(schemeOf(this).error));
    error_->setPalette(errorPalette);
    // The explicit hide keeps the label hidden when the editor itself is shown later, and error()
    // reads that state to tell whether placing was refused.
    error_->hide();
    content->addWidget(error_);

    auto* rowBox = new QWidget;
    rowColumn_ = new QVBoxLayout(rowBox);
    rowColumn_->setContentsMargins(0, 0, 0, 0);
    rowColumn_->setSpacing(8);
    content->addWidget(rowBox);
    // The rows go in before add_ is set, which refresh() needs, so appendRow() leaves calling
    // refresh() to its caller.
    for (const auto& [label, value] : rows)
        appendRow(label, value);

    auto* add = new NotesActionButton(NotesActionButton::Kind::Text, kAddRow);
    add->setObjectName(QStringLiteral("chart-add-row"));
    add->setLeadingIcon(NotesActionButton::paintedIcon([](QPainter& painter, const QColor& color) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9, 3), QPointF(9, 15));
        painter.drawLine(QPointF(3, 9), QPointF(15, 9));
    }));
    connect(add, &QAbstractButton::clicked, this, &ChartEditor::addRow);
    add_ = add;
    auto* addLine = new QHBoxLayout;
    addLine->addWidget(add);
    addLine->addStretch(1);
    content->addLayout(addLine);
    content->addStretch(1);
    // setWidget() turns on the body's background fill, so switching it off has to come after this
    // call.
    scroll->setWidget(body);
    // The scroll area fills what it holds with the window colour: the card's own surface
    // shows through instead.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addSpacing(10);
    auto* place = new NotesActionButton(NotesActionButton::Kind::Filled, kPlace);
    place->setObjectName(QStringLiteral("chart-place"));
    connect(place, &QAbstractButton::clicked, this, &ChartEditor::place);
    place_ = place;
    auto* placeLine = new QHBoxLayout;
    placeLine->setContentsMargins(20, 0, 20, 0);
    placeLine->addWidget(place);
    column->addLayout(placeLine);

    refresh();
}

QSize ChartEditor::sizeHint() const { return {kWidth, 640}; }

QLineEdit* ChartEditor::labelField(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].label.data() : nullptr;
}

QLineEdit* ChartEditor::valueField(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].value.data() : nullptr;
}

QAbstractButton* ChartEditor::removeButton(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].remove.data() : nullptr;
}

QAbstractButton* ChartEditor::chip(const QString& kind) const {
    const qsizetype index = chartKinds().indexOf(kind);
    return index >= 0 && index < chips_.size() ? chips_[index].data() : nullptr;
}

std::optional<QString> ChartEditor::error() const {
    // isHidden() asks only about the label's own state, so the answer is right even while the
    // editor isn't on screen; isVisible() would be false then.
    if (!error_ || error_->isHidden())
        return std::nullopt;
    return error_->text();
}

void ChartEditor::setKind(const QString& kind) {
    // An unknown kind is ignored. The current kind is not, although it changes nothing: a click on
    // the checked chip has just unchecked it, and refresh() checks it again.
    if (!chartKinds().contains(kind))
        return;
    kind_ = kind;
    refresh();
}

void ChartEditor::appendRow(const QString& label, const QString& value) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    Row row;
    row.line = line;
    row.label = makeField(QStringLiteral("項目"), label);
    row.value = makeField(QStringLiteral("値"), value);
    row.value->setFixedWidth(kValueWidth);
    row.value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* remove = new RemoveRowButton(line);
    row.remove = remove;
    layout->addWidget(row.label, 1);
    layout->addWidget(row.value);
    layout->addWidget(remove);
    connect(row.label, &QLineEdit::textChanged, this, &ChartEditor::refresh);
    connect(row.value, &QLineEdit::textChanged, this, &ChartEditor::refresh);
    // The handler remembers the row by its widget, since indexes shift when earlier rows go. With
    // three rows, removing the first moves the third from index 2 to 1, and the search still finds
    // it.
    QPointer<QWidget> key(line);
    connect(remove, &QAbstractButton::clicked, this, [this, key] {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].line == key)
                removeRow(i);
    });
    rows_.append(row);
    rowColumn_->addWidget(line);
}

void ChartEditor::addRow() {
    if (rows_.size() >= kChartMaxRows)
        return;
    appendRow(QString(), QStringLiteral("0"));
    refresh();
}

void ChartEditor::removeRow(int row) {
    // A chart keeps at least one row, so the request is ignored when only one is left, as it is
    // for an index out of range.
    if (rows_.size() <= 1 || row < 0 || row >= rows_.size())
        return;
    // The row leaves the list first, so refresh() no longer sees it. The widget is hidden at once
    // to close the gap but deleted later, because the click that leads here can come from a button
    // inside it.
    const Row gone = rows_.takeAt(row);
    if (gone.line) {
        gone.line->hide();
        gone.line->deleteLater();
    }
    refresh();
}

std::optional<JsonMap> ChartEditor::chartMap() const {
    // Passes on the raw text in row order. buildChartMap() decides whether it is valid, and its
    // empty result drives both the hint in the preview and the refusal in place().
    QList<std::pair<QString, QString>> fields;
    fields.reserve(rows_.size());
    for (const Row& row : rows_)
        fields.append({row.label->text(), row.value->text()});
    return buildChartMap(kind_, title_->text(), fields);
}

void ChartEditor::place() {
    const std::optional<JsonMap> map = chartMap();
    if (map) {
        Q_EMIT placed(*map);
        return;
    }
    error_->setText(chartValueError());
    error_->show();
}

void ChartEditor::refresh() {
    // The chips come first: their width depends on the checked state, so the wrap can only be laid
    // out once these are set.
    for (qsizetype i = 0; i < chips_.size(); ++i)
        if (chips_[i])
            chips_[i]->setChecked(chartKinds()[i] == kind_);
    if (auto* wrap = chips_.isEmpty() ? nullptr : dynamic_cast<ChipWrap*>(chips_.front()->parentWidget()))
        wrap->relayout();
    preview_->setChart(chartMap());
    for (const Row& row : rows_)
        row.remove->setEnabled(rows_.size() > 1);
    add_->setEnabled(rows_.size() < kChartMaxRows);
}

// showChartEditor ------------------------------------------------------------------------

QFuture<std::optional<JsonMap>> showChartEditor(QWidget* context, const std::optional<JsonMap>& chart,
                                                QWidget* anchor) {
    auto promise = engine::startedPromise<std::optional<JsonMap>>();
    // Shared by the placed handler, which writes the map, and the completion handler, which reads
    // it when the editor may already be gone.
    auto result = std::make_shared<std::optional<JsonMap>>();
    ToolBubbleOptions options;
    options.anchorKey = anchor;
    options.centered = anchor == nullptr;
    options.tail = anchor != nullptr;
    options.maxWidth = ChartEditor::kWidth;
    options.maxHeight = 680;
    QFuture<QVariant> shown = showToolBubble(context, [chart, result](QWidget* parent) -> QWidget* {
        auto* editor = new ChartEditor(chart, parent);
        QPointer<ChartEditor> guard(editor);
        // The map is stored before the pop, because closing leads to the completion handler that
        // reads it. The true passed along marks the close as a placement.
        QObject::connect(editor, &ChartEditor::placed, editor, [guard, result](const JsonMap& map) {
            *result = map;
            if (guard)
                popToolBubble(guard, true);
        });
        QObject::connect(editor, &ChartEditor::closed, editor, [guard] {
            if (guard)
                popToolBubble(guard);
        });
        return editor;
    }, options);
    engine::whenDone(shown, [promise, result](QFuture<QVariant> done) {
        // result() is read only once a failure and an empty result set are ruled out. The header's
        // close button passes no true, so this is false and the future ends with none.
        const bool placed = !engine::failureOf(done) && done.resultCount() > 0 && done.result().toBool();
        engine::finishWith(promise, placed ? *result : std::optional<JsonMap>());
    });
    return promise->future();
}

}  // namespace notes
