#pragma once

// The page search card: a search field over a two-column grid of folder and page tiles.
// The card needs only a place to stand and its host's actions: it lists what
// pageSearchResults finds for the typed query (or an open folder's content), opens a
// tapped page through the host, and, when the host can split, lets a long-pressed page be
// dragged out with an overlay drag image, reporting the drag to the host. Tiles are built
// as they scroll into view. The card claims the one-card slot after its first frame.

#include "workspace/PageSearch.h"
#include "workspace/WorkspaceDock.h"
#include "workspace/WorkspaceSearchChrome.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QGraphicsOpacityEffect;

namespace notes {

class Library;
class PageSearchCard;

// One tile of the grid: a folder or a page hit.
class PageSearchTile : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLabelHeight = 56;

    PageSearchTile(PageSearchCard* card, QString folder, QWidget* parent);
    PageSearchTile(PageSearchCard* card, PageSearchHit hit, QWidget* parent);

    bool isFolder() const { return hit_.notebook == nullptr; }
    const QString& folder() const { return folder_; }
    const PageSearchHit& hit() const { return hit_; }
    // The page number line: "授業 · 3ページ", or "3ページ" outside folders.
    QString detailLine() const;
    QString title() const;
    // The long press of a page tile (the timer's end): starts a drag when the host can
    // split and the pointer has not moved.
    void longPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<PageSearchCard> card_;
    QString folder_;
    PageSearchHit hit_;
    QWidget* cover_ = nullptr;
    bool folderHolds_ = false;
    std::optional<QPointF> down_;
    QPointF downGlobal_;
    bool moved_ = false;
    QTimer longPress_;
};

// The lazily built grid of tiles (two columns, 16 apart both ways, each tile 0.82 as wide
// as it is high).
class PageSearchGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    static constexpr double kAspect = 0.82;
    // Rows built beyond the visible part, above and below.
    static constexpr int kSpareRows = 1;

    PageSearchGrid(PageSearchCard* card, QScrollArea* scroll);

    void setResults(const PageSearchResults& results);
    // Builds the tiles of the rows in view and lets the others go.
    void buildVisible();
    int itemCount() const { return int(results_.folders.size() + results_.pages.size()); }
    int builtCount() const { return int(tiles_.size()); }
    // The tile of an item (null while it is not built).
    PageSearchTile* tile(int index) const { return tiles_.value(index); }
    QRect cellRect(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizeToContent();
    PageSearchCard* card_;
    QScrollArea* scroll_;
    PageSearchResults results_;
    QHash<int, PageSearchTile*> tiles_;
};

class PageSearchCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 350;
    static constexpr double kSlop = 8;
    static constexpr QSize kDragImageSize{160, 180};
    static constexpr double kDragImageOpacity = 0.55;

    static const QString kHelp;
    static const QString kHelpVertical;
    static const QString kHelpHorizontal;
    static const QString kNoHits;
    static const QString kEnterText;

    explicit PageSearchCard(PageSearchCardOptions inputs, QWidget* parent = nullptr);
    ~PageSearchCard() override;

    const PageSearchCardOptions& inputs() const { return inputs_; }
    QString query() const;
    const std::optional<QString>& openFolder() const { return openFolder_; }
    const PageSearchResults& results() const { return results_; }
    bool dragging() const { return dragging_; }

    QLineEdit* field() const { return field_; }
    QLabel* helpLine() const { return help_; }
    QLabel* emptyLine() const { return empty_; }
    QWidget* backRow() const { return back_; }
    PageSearchGrid* grid() const { return grid_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The drag image while a drag runs, else null.
    QWidget* dragImage() const { return dragImage_; }

    // Opens a folder (its content replaces the results) or leaves it.
    void openFolderKey(const QString& key);
    void leaveFolder();

    // What the tiles report.
    void tapped(const PageSearchHit& hit);
    void beginDrag(PageSearchTile* tile, QPointF global, QPointF grabOffset);
    void dragMoved(QPointF global);
    void endDrag();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layOutParts();

    PageSearchCardOptions inputs_;
    std::optional<QString> openFolder_;
    PageSearchResults results_;
    bool dragging_ = false;
    bool claimed_ = false;
    std::optional<PageSearchHit> dragged_;
    QPointF grabOffset_;

    QLabel* header_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* help_ = nullptr;
    QWidget* back_ = nullptr;
    QLabel* backTitle_ = nullptr;
    QLabel* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageSearchGrid* grid_ = nullptr;
    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPointer<QWidget> dragImage_;
};

}  // namespace notes
