#pragma once

// Photos on the editor's pages: the toolbar's "写真・カメラ" (a picture chosen in the file
// selector, brought down to 2000 × 2400), images dropped on the window from another
// application (the stylus channel's "imageDrop"), and the insertion both end in: the
// notebook's 25 MB limit on images and PDF, the size on the page from the picture's header
// alone, the placement, the selection of the new photo and its save. Drops on one editor run
// one after another on its drop chain. Everything runs on the UI thread. The photos reach
// the editor only through EditorPhotosView.

#include "model/Notebook.h"

#include <QByteArray>
#include <QCborMap>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace notes {

class EditorDocument;
class EditorSelection;
class EditorTools;
class EditorViewport;
class PageCanvas;

// What the photos reach: the editor's widget (the picker's context and the route a drop
// must be on top of), the document (the current page, and the continuous switch to the page
// a drop lands on) and its notebook, the viewport's scale and pages under a drop, the canvas
// a drop lands on, the selection and the tools the new photo is chosen with, and the
// editor's state changes, undo step, text box and save.
struct EditorPhotosView {
    QWidget& context;
    EditorDocument& document;
    const EditorViewport& viewport;
    EditorSelection& selection;
    EditorTools& tools;
    std::function<NotebookPtr()> notebook;
    std::function<PageCanvas*()> canvas;
    std::function<bool()> mounted;
    std::function<bool()> busy;
    // Inside change.
    std::function<void(bool)> setBusy;
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change;
    std::function<void(const QString&)> notice;
    // An undo step of the current page.
    std::function<void()> checkpoint;
    // The text box being edited ends.
    std::function<void()> finishText;
    std::function<QFuture<void>()> persist;
    // The editor becomes the one that last took input.
    std::function<void()> becomeLastActive;
};

class EditorPhotos : public QObject {
    Q_OBJECT
public:
    // Images and PDF of one notebook, in bytes, at most.
    static constexpr qint64 kMediaLimit = Notebook::kMediaLimit;
    // A picture whose header claims more pixels than this (or none) is not taken.
    static constexpr qint64 kMaxPixels = 24'000'000;
    // What the picker hands over: within 2000 × 2400, re-encoded at quality 85 when larger.
    static constexpr int kPickedWidth = 2000;
    static constexpr int kPickedHeight = 2400;
    static constexpr int kPickedQuality = 85;
    // A picked file is read up to this many bytes (one more than the notebook could take).
    static constexpr qint64 kPickedFileCap = kMediaLimit + 1;
    // Without a drop, a photo is 480 page units high unless that makes it wider than 360.
    static constexpr double kPickedHeightUnits = 480;
    static constexpr double kPickedMaxWidthUnits = 360;

    static inline const QString kMediaLimitReached = QStringLiteral("1冊の画像・PDFの合計は25MBまでです。");
    static inline const QString kImageUnreadable =
        QStringLiteral("写真を読み込めませんでした。端末の権限を確認してください。");
    static inline const QString kNoWritableLayer = QStringLiteral("書き込み可能なレイヤーを選んでください。");

    // The picture chosen by the user, ready to insert; none when nothing was picked. A
    // failure shows the failure sentence.
    using Picker = std::function<QFuture<std::optional<QByteArray>>(QWidget* context)>;

    explicit EditorPhotos(EditorPhotosView view, QObject* parent = nullptr);

    // "写真・カメラ": nothing while busy; the notice on a page that cannot be written; else photo().
    QFuture<void> photoMenu();
    // Inserts a photo on the current page: `selectedBytes` instead of asking the picker,
    // `droppedAt` the page point it was dropped on, `droppedSize` its size on screen.
    // Completes when the photo is in and saved, or when it was refused.
    QFuture<void> photo(std::optional<QByteArray> selectedBytes = std::nullopt,
                        std::optional<QPointF> droppedAt = std::nullopt,
                        std::optional<QSizeF> droppedSize = std::nullopt);
    // One image drop {bytes, x, y, width?, height?} in window coordinates.
    QFuture<void> receiveImageDrop(const QCborMap& drop);
    // Runs receiveImageDrop after every drop queued on this editor before it.
    QFuture<void> queueImageDrop(const QCborMap& drop);
    // The page under a window point inside this editor's canvas and the point on it.
    std::optional<std::pair<int, QPointF>> dropPageAt(QPointF windowPosition) const;

    // The picture's pixel size from its header alone; none for an unknown format, a damaged
    // header, a zero side or more than kMaxPixels.
    static std::optional<QSize> headerSize(const QByteArray& bytes);
    // The photo's size in page units for a picture of `pixels` on a page of `page` units,
    // at `screenScale` logical pixels per unit: with a dropped width above 0 it keeps that
    // width on screen, with a dropped width of 0 one picture pixel per logical pixel,
    // without a drop 480 high but at most 360 wide; then it fits the page.
    static QSizeF photoSize(QSize pixels, QSizeF page, double screenScale, std::optional<double> droppedWidth);
    // Images and PDF of the notebook, in bytes.
    static qint64 mediaTotal(const Notebook& notebook);

    // The file selector's picture, fitted (tests replace it; empty: the platform's).
    static void setPickerForTesting(Picker picker);

private:
    EditorPhotosView view_;
    QFuture<void> chain_;
};

}  // namespace notes
