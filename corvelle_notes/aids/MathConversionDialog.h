#pragma once

// The formula of a recognised text: `MathExpressionView` shows a formula text typeset at
// size 30 in a horizontally scrolling area, and `MathConversionDialog` ("数式の表示を確認")
// lets the user correct the recognised text under a live preview and keep it as text or
// use it as a formula.

#include <QColor>
#include <QFuture>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace notes {

class NotesActionButton;
class NotesSheetDialog;

class MathExpressionView : public QScrollArea {
    Q_OBJECT
public:
    MathExpressionView(const QString& text, const QColor& color, QWidget* parent = nullptr);
    void setText(const QString& text, const QColor& color);
    const QString& text() const { return text_; }
    // The painted formula's drawing size.
    QSize drawingSize() const;

private:
    QString text_;
};

class MathConversionBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 500;
    static constexpr int kMaxLines = 3;

    explicit MathConversionBody(const QString& recognised, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return field_; }
    MathExpressionView* preview() const { return preview_; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* field_;
    MathExpressionView* preview_;
};

// The dialog as a sheet's content: "文字のまま" closes with no result, "数式として使う"
// closes with the field's text while it is not blank.
NotesSheetDialog* makeMathConversionDialog(const QString& recognised);
// Shows the dialog in a form sheet; the chosen formula text, or none to keep plain text.
QFuture<std::optional<QString>> showMathConversionDialog(QWidget* context, const QString& recognised);

}  // namespace notes
