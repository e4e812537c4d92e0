/*
 * Lets the user check a recognised formula as a drawing, correct its text, and either take it as a
 * formula or leave it as text. The body holds the field and a scrolling preview: each edit is cut
 * to the length limit, redrawn and then announced through textChanged, which the dialog uses to
 * enable its accept button. Accepting closes the sheet with the field's text, and the other button
 * closes it without a value.
 */
#include "aids/MathConversionDialog.h"

#include "corvelle_ui/Theme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/math/MathExpressionLayout.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace notes {

namespace {

// Paints one layout at its drawing size.
class MathPainter : public QWidget {
public:
    // The layout is built first because the widget's fixed size comes from it, rounded up so that
    // a fraction of a pixel is not cut off: 100.2 becomes 101.
    MathPainter(const QString& text, const QColor& color, QWidget* parent)
        : QWidget(parent), layout_(std::make_unique<MathExpressionLayout>(text, color, 30)) {
        const QSizeF size = layout_->size();
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        layout_->paint(painter);
    }

private:
    std::unique_ptr<MathExpressionLayout> layout_;
};

}  // namespace

MathExpressionView::MathExpressionView(const QString& text, const QColor& color, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("math-expression-view"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The painter keeps its own size, so a formula wider than the view scrolls sideways.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    setText(text, color);
}

void MathExpressionView::setText(const QString& text, const QColor& color) {
    text_ = text;
    setAccessibleName(text);
    // A MathPainter is fixed to one text and colour, so each change needs a new one.
    auto* painter = new MathPainter(text, color, this);
    setWidget(painter);  // the previous painter is deleted
    // The vertical scroll bar is off, so the view itself has to follow the formula's height.
    setFixedHeight(painter->height() + 14);
}

QSize MathExpressionView::drawingSize() const { return widget() ? widget()->size() : QSize(); }

MathConversionBody::MathConversionBody(const QString& recognised, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("認識した数式"), this);
    layout->addWidget(label);
    // Cut before the signal is connected below, so the initial text does not emit textChanged.
    field_ = new QPlainTextEdit(recognised.left(kMaxLength), this);
    field_->setObjectName(QStringLiteral("math-conversion-text"));
    QFont font = field_->font();
    font.setPixelSize(16);
    field_->setFont(font);
    field_->setFixedHeight(int(kMaxLines * QFontMetricsF(font).lineSpacing() + 24));
    layout->addWidget(field_);
    auto* help = new QLabel(QStringLiteral("必要に応じて認識結果を修正できます。"), this);
    QFont small = help->font();
    small.setPixelSize(12);
    help->setFont(small);
    layout->addWidget(help);
    layout->addSpacing(20);
    preview_ = new MathExpressionView(field_->toPlainText(), QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface), this);
    layout->addWidget(preview_);
    // Connected after the preview exists, since the handler draws into it.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = field_->toPlainText();
        if (text.size() > kMaxLength) {
            text.truncate(kMaxLength);
            // Without the blocker setPlainText() would run this handler again from inside itself.
            const QSignalBlocker block(field_);
            field_->setPlainText(text);
            // setPlainText() puts the cursor at the start, which would make further typing land
            // before the existing text.
            field_->moveCursor(QTextCursor::End);
        }
        preview_->setText(text, QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface));
        Q_EMIT textChanged(text);
    });
}

// Colours are looked up again here because makeMathConversionDialog() builds the body without a
// parent, so the theme around it may differ from the one seen in the constructor.
void MathConversionBody::showEvent(QShowEvent* event) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    // name() gives #rrggbb, so any alpha in the scheme's colours is dropped.
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 6px;"
                                         " background: transparent; color: %2; }")
                              .arg(QColor::fromRgba(scheme.outline).name(), QColor::fromRgba(scheme.onSurface).name()));
    preview_->setText(field_->toPlainText(), QColor::fromRgba(scheme.onSurface));
    QWidget::showEvent(event);
}

NotesSheetDialog* makeMathConversionDialog(const QString& recognised) {
    auto* body = new MathConversionBody(recognised);
    auto* keep = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("文字のまま"));
    keep->setObjectName(QStringLiteral("math-keep-text"));
    auto* use = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("数式として使う"));
    use->setObjectName(QStringLiteral("math-use-formula"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("数式の表示を確認"), body, {keep, use});
    dialog->setObjectName(QStringLiteral("math-conversion-dialog"));
    dialog->setMaximumWidth(420);
    const auto enable = [use](const QString& text) { use->setEnabled(!text.trimmed().isEmpty()); };
    // Called once by hand because textChanged comes only with later edits; a blank recognition
    // thus starts with the button disabled.
    enable(body->field()->toPlainText());
    QObject::connect(body, &MathConversionBody::textChanged, use, enable);
    QObject::connect(keep, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog); });
    // Becomes null if the body is deleted first, and the click then does nothing.
    const QPointer<MathConversionBody> field(body);
    QObject::connect(use, &QAbstractButton::clicked, dialog, [dialog, field] {
        // Blankness is judged on the trimmed text, but the text is handed over as typed, with its
        // outer spaces.
        if (field && !field->field()->toPlainText().trimmed().isEmpty())
            notesPopSheet(dialog, field->field()->toPlainText());
    });
    return dialog;
}

QFuture<std::optional<QString>> showMathConversionDialog(QWidget* context, const QString& recognised) {
    // The text is captured by value, so the builder does not depend on the caller's string.
    return showNotesFormSheetFor<QString>(context, [recognised] { return makeMathConversionDialog(recognised); });
}

}  // namespace notes
