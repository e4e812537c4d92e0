#pragma once

// The layer over the workspace's panes that holds the hosted chrome of the selected editor
// and the search chrome. It is transparent and takes pointers only where its controls are:
// its mask follows the controls, so everything else reaches the panes beneath. Content
// that fills the whole layer counts as a container: its children are the controls.
//
// A mask clips painting too, so what the chrome paints without taking pointers (the
// pointer-transparent layers it makes beside its controls, such as their shadows) is moved
// to a companion layer beneath, which never takes a pointer and is not clipped.

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace notes {

class WorkspaceChromeLayer : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceChromeLayer(QWidget* parent = nullptr);
    ~WorkspaceChromeLayer() override;

    // The pointer-transparent companion beneath (made with the layer; the owner places it).
    QWidget* passiveLayer() const { return passive_; }

    // The hosted chrome (none: no chrome); the previous one is discarded.
    void setChrome(QWidget* chrome);
    QWidget* chrome() const { return chrome_; }
    // The search chrome's place (none until the page search comes).
    void setSearchChrome(QWidget* search);
    QWidget* searchChrome() const { return search_; }

    // Where the layer takes pointers, in its coordinates.
    QRegion hitRegion() const;
    // Computes the hit region again and sets the mask (the layer hides while it is empty).
    void updateHitRegion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void watch(QWidget* widget);
    QRegion regionOf(const QWidget* widget, const QPoint& offset) const;
    void replace(QPointer<QWidget>& slot, QWidget* widget);
    void movePassiveChildren();

    QPointer<QWidget> chrome_;
    QPointer<QWidget> search_;
    QPointer<QWidget> passive_;
    bool updating_ = false;
};

}  // namespace notes
