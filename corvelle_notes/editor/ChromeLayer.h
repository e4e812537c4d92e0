#pragma once

#include <QPointer>
#include <QWidget>

namespace notes {

// A layer of controls over other content (the editor's page canvas, or a workspace's
// panes) that takes pointers only on its controls: its hit area is the union of its
// visible children (a mask, which QWidget::childAt honours), so a press anywhere else
// reaches what lies beneath.
//
// A mask also clips painting, so what must paint outside the controls lives on a companion
// layer kept directly beneath this one in the same parent: the controls' soft shadows (it
// is their shadow host) and the controls that never take a pointer (placed on it with
// addPassive). The companion follows this layer's geometry, visibility and stacking, and
// goes with it. The companion is masked to its shadows and controls, so that it takes no
// part in repainting the content beneath anywhere else.
class ChromeLayer : public QWidget {
    Q_OBJECT
public:
    explicit ChromeLayer(QWidget* parent);
    ~ChromeLayer() override;

    // The pointer-transparent layer beneath: parent of the passive controls.
    QWidget* passiveLayer() const { return passive_; }

    // Several geometry changes of the children with one mask update at the end.
    void beginBatch();
    void endBatch();

    // Recomputes the hit area from the visible children.
    void refreshMask();
    // The current hit area, in this layer's coordinates.
    QRegion hitArea() const { return hitArea_; }

    // Takes a control out of the chrome at once (hidden, nameless) and deletes it when the
    // event loop next runs: a control's own tap may rebuild the chrome, and the tap's
    // handling still runs on the control after its action returns.
    static void retire(QWidget* control);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followGeometry();
    void followStacking();

    QPointer<QWidget> passive_;
    QRegion hitArea_;
    int batch_ = 0;
    bool dirty_ = false;
    bool stacking_ = false;
    bool maskCheckQueued_ = false;
};

}  // namespace notes
