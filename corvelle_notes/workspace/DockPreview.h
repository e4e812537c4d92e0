#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace notes {

class WorkspaceDock;

// Shows where a drag of `dragId` would dock while its dock has a proposal: one rounded
// rectangle, keyed "workspace-dock-preview", at the proposal's rectangle less `origin`
// (the global top-left corner of the area the preview covers). It never takes pointer
// input and follows every change of its dock.
class DockPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kKey = "workspace-dock-preview";
    static constexpr QRgb kColor = 0xFF2196F3;
    static constexpr double kOpacity = 0.24;
    static constexpr double kRadius = 12;

    DockPreview(WorkspaceDock* dock, QString dragId, QPointF origin, QWidget* parent = nullptr);

    void setOrigin(QPointF origin);
    // The painted rectangle in the preview's coordinates, or an empty one.
    QRectF shownRect() const;

private:
    void update_();

    QPointer<WorkspaceDock> dock_;
    QString dragId_;
    QPointF origin_;
    QWidget* rect_ = nullptr;
};

}  // namespace notes
