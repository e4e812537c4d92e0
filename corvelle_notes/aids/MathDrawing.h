#pragma once

// An AI-made math figure: the scene that the coach service returns for a figure request,
// read from anywhere inside the reply, checked against the polynomial of the request,
// and drawn as a new page of ordinary ink (lines and curves as strokes, every text as a
// text object) on a sheet of 800 x 1000 units scaled onto the page.

#include "model/JsonMap.h"
#include "model/NotePage.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace notes {

// The pen and page a figure is drawn with.
struct MathPageStyle {
    quint32 color = 0xFF000000;  // ARGB
    QString linePattern = QStringLiteral("solid");
    QString penStyle = QStringLiteral("pen");
    double strokeWidth = 2;
    double pageWidth = 800;
    double pageHeight = 1000;
    bool marker = false;
};

class MathDrawing {
public:
    static constexpr double kSheetWidth = 800;
    static constexpr double kSheetHeight = 1000;
    static constexpr int kMaxItems = 96;
    static constexpr qsizetype kMaxReplyLength = 150'000;
    static constexpr int kMaxTitleLength = 100;  // code points
    static constexpr int kMaxSearchDepth = 4;
    static constexpr int kMaxBraceNesting = 24;
    // Limits of one drawn page.
    static constexpr int kMaxStrokes = 256;
    static constexpr int kMaxLinePoints = 16'000;
    static constexpr int kMaxTexts = 256;
    static constexpr int kMaxLabelLength = 80;  // code points

    // Items are taken as they are (the coach experiment builds a figure from fixed
    // values); `parse` keeps 1 to 96 of them.
    MathDrawing(QString title, QList<JsonMap> items, std::optional<QString> sourceEquation = std::nullopt);

    const QString& title() const { return title_; }
    const QList<JsonMap>& items() const { return items_; }
    const std::optional<QString>& sourceEquation() const { return sourceEquation_; }

    // Whether a typed question asks for a figure: it names a figure ("グラフ", "図",
    // "立方体", "y=" ...) and a drawing verb ("描", "書", "作成" ...).
    static bool isRequest(const QString& text);

    // The figure of a coach reply: the scene object in fences, in prose, as the text of
    // "answer" (or "scene", "drawing", "text", "content"), or in the first brace group
    // that holds one. Fails with a FormatError carrying the sentence to show.
    static MathDrawing parse(const QString& reply);

    // The figure with its graph checked against the polynomial written in the request:
    // the first graph takes the request's coefficients and keeps only the points on the
    // curve; further graphs are dropped. Requests about intersections, comparisons and
    // equations, and figures without a graph, are returned unchanged. Fails with a
    // FormatError when no "y=" formula can be settled.
    MathDrawing verifiedFunction(const QString& request) const;

    // The figure drawn as a new "plain" page of the style's size. Fails with a
    // FormatError naming the first item that is malformed or leaves the sheet; no partial
    // page is returned.
    NotePagePtr page(const MathPageStyle& style) const;
    // The figure as the page that follows `source`: of its size, drawn in the style's pen,
    // on its paper with its rule colour, spacing and width.
    NotePagePtr pageAfter(const NotePage& source, MathPageStyle pen) const;

private:
    QString title_;
    QList<JsonMap> items_;
    std::optional<QString> sourceEquation_;
};

// The sentence shown for a failed figure: the failure's own Japanese sentence (figure
// checks, drawing checks, the coach client's sentences), or one generic sentence for
// everything else (decoder and network errors, English messages).
QString mathDrawingFailureMessage(const std::exception_ptr& error);
QString mathDrawingGenericFailure();

// Sentences of the figure reading (shown by the figure dialog and by tests).
namespace mathdrawing {
inline const QString kTooLarge = QStringLiteral("図のデータが大きすぎます。");
inline const QString kNeedsClarification = QStringLiteral(
    "数式や図形の条件を読み取れませんでした。質問・リクエスト欄に「y=x^2のグラフ」のように式や条件を入力して、もう一度お試しください。");
inline const QString kBadItem = QStringLiteral("図の要素が不正です。");
inline const QString kBadShape = QStringLiteral("図の形式を確認できませんでした。ページは追加していません。");
inline const QString kNotFound = QStringLiteral(
    "図として追加できる作図データが回答に含まれていませんでした。条件を具体的にして質問し直してください。自動での再送信は行っていません。");
inline const QString kUnsettledFormula = QStringLiteral(
    "グラフの元の式を確定できませんでした。質問・リクエスト欄に「y=x^2のグラフ」のように式を入力してください。");
inline const QString kNotDrawn = QStringLiteral("作図できませんでした。");
inline const QString kSaveFailed = QStringLiteral("保存できませんでした。再試行できます。");
}  // namespace mathdrawing

}  // namespace notes
