#pragma once

// The overlay layer: widgets that stay above every other child of a host (the root host,
// a navigator, a workspace page). Above the host's own children lies the decoration
// layer, which paints the entries' shadows and takes no pointer; above it the entries, in
// insertion order; above them the cover layers (children marked "seriesOverlayCover").

#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

namespace series {

struct SeriesMedia;
class SeriesOverlay;
class SeriesOverlayEntry;

// The entry's geometry in its host: called again on every host resize and media change.
// An empty function gives the entry the host's whole rect.
using OverlayLayout = std::function<QRect(QSize host, const SeriesMedia& media)>;

struct OverlayOptions {
    // Pointers go through the entry (and its children) to what lies beneath.
    bool passThrough = false;
    // The entry is kept just beneath this one.
    SeriesOverlayEntry* below = nullptr;
    OverlayLayout layout{};
};

class SeriesOverlayEntry : public QObject {
    Q_OBJECT
public:
    QWidget* widget() const { return widget_; }
    SeriesOverlay* overlay() const;
    bool isInserted() const;
    bool passesThrough() const { return passThrough_; }

    void setLayout(OverlayLayout layout);
    // Lays the entry out again (its layout's inputs changed).
    void relayout();
    // Paints decoration beneath the entry (its shadow) on the overlay's decoration layer,
    // in the layer's coordinates, given the entry's geometry. With `bounds` (where the
    // decoration paints for a geometry) a move of the entry repaints only the old and the
    // new bounds of the layer, else the whole layer.
    void setDecoration(std::function<void(QPainter&, const QRect& entryGeometry)> paint,
                       std::function<QRect(const QRect& entryGeometry)> bounds = {});
    void paintDecoration(QPainter& painter) const;
    // Where the decoration paints for the entry's current geometry, layer coordinates:
    // its bounds when they are known, else everywhere.
    QRect decorationRect() const;
    // Removes the entry from its overlay (the widget is deleted).
    void remove();

private:
    friend class SeriesOverlay;
    SeriesOverlayEntry(SeriesOverlay* overlay, QWidget* widget, OverlayOptions options);

    QPointer<QWidget> widget_;
    OverlayLayout layout_;
    std::function<void(QPainter&, const QRect&)> decoration_;
    std::function<QRect(const QRect&)> decorationBounds_;
    bool passThrough_ = false;
};

class SeriesOverlay : public QObject {
    Q_OBJECT
public:
    // The overlay of this host, made on first use.
    static SeriesOverlay* attach(QWidget* host);
    // The nearest overlay of the widget's ancestors (the widget itself counts), and the
    // outermost one.
    static SeriesOverlay* of(const QWidget* widget);
    static SeriesOverlay* root(const QWidget* widget);

    QWidget* host() const { return host_; }
    QWidget* decorationLayer() const { return decoration_; }

    // Takes the widget as an entry; it becomes a child of the host and shows.
    SeriesOverlayEntry* insert(QWidget* widget, OverlayOptions options = {});
    void remove(SeriesOverlayEntry* entry);
    // Moves the entry to the top of the entries.
    void raise(SeriesOverlayEntry* entry);
    // Restores the stacking order: host children, decoration, entries, covers.
    void raiseAll();
    QList<SeriesOverlayEntry*> entries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SeriesOverlayEntry;
    explicit SeriesOverlay(QWidget* host);
    void layoutEntry(SeriesOverlayEntry* entry);
    void layoutAll();
    void entryGone(SeriesOverlayEntry* entry);
    bool watchMedia();

    QPointer<QWidget> host_;
    QWidget* decoration_ = nullptr;
    QList<SeriesOverlayEntry*> entries_;
    QPointer<QObject> media_;
    bool raising_ = false;
};

}  // namespace series
