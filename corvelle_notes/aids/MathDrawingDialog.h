#pragma once

// The figure dialog: consent for a new figure, then a glass dialog that requests the
// figure (or builds the given one), shows the page it becomes and adds that page to the
// notebook. The request's work is MathDrawingRequest's; this is its view.

#include "aids/MathDrawingRequest.h"

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace notes {

class NotesActionButton;

// The dialog's content area: a progress indicator while busy, the sentence without a
// page, or the page painted on white at its aspect ratio (kept as a raster until the
// page or the size changes) with the error below it.
class MathFigureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr double kHeightShare = 0.52;
    static constexpr int kMinHeight = 180;
    static constexpr int kMaxHeight = 520;

    explicit MathFigureView(MathDrawingRequest* request, QWidget* parent = nullptr);

    // The content's height: 52 % of the screen height, within 180 .. 520.
    static int heightFor(double screenHeight);
    // How many times the page raster was painted; benchmarks and tests read it.
    int rasterPaints() const { return rasterPaints_; }
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MathDrawingRequest> request_;
    QWidget* spinner_ = nullptr;
    QImage raster_;
    NotePagePtr rasterPage_;
    int rasterPaints_ = 0;
};

// The dialog over a request; closes its route with true once the page was added.
class MathDrawingDialog : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("図を確認してノートに追加");
    static inline const QString kAdd = QStringLiteral("次のページに追加");
    static inline const QString kSaving = QStringLiteral("保存中…");
    static inline const QString kClose = QStringLiteral("閉じる");
    static constexpr int kAddHeight = 48;
    static constexpr int kAddWidth = 280;

    // Takes the request (a child of the dialog from now on) and starts it; `context`
    // gives the layout (phone or wide) and the screen height.
    MathDrawingDialog(MathDrawingRequest* request, const QWidget* context, QWidget* parent = nullptr);
    ~MathDrawingDialog() override;

    MathDrawingRequest* request() const { return request_; }
    MathFigureView* view() const { return view_; }
    NotesActionButton* addButton() const { return add_; }
    // The text button "閉じる" (wide layouts only) and the close icon.
    NotesActionButton* closeButton() const { return close_; }
    QWidget* closeIcon() const { return closeIcon_; }
    // Whether the back gesture may close the dialog now.
    bool mayClose() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void add();

    QPointer<MathDrawingRequest> request_;
    MathFigureView* view_ = nullptr;
    NotesActionButton* add_ = nullptr;
    NotesActionButton* close_ = nullptr;
    QWidget* closeIcon_ = nullptr;
    bool guarded_ = false;
};

// Opens the figure dialog: false for an empty request, without consent for a new figure
// (nothing is sent then), when the context is no longer shown, or when the dialog closes
// without adding; true when the page was added.
QFuture<bool> showMathDrawing(QWidget* context, std::optional<MathDrawing> existing, MathDrawingSteps steps,
                              const QString& request);

}  // namespace notes
