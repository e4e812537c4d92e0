#pragma once

// The small painted icons and round icon buttons of the study timer and the study web
// sites: drawn with QPainter in the surrounding colour, so they follow light and dark.

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

class QPainter;

namespace notes {

enum class StudyIcon { Timer, Paused, Play, Pause, Stop, Plus, Open, Remove, ChevronUp, ChevronDown, Check,
                       ChevronLeft, ChevronRight, Close };

// Draws `icon` centred in `box` with strokes and fills of `color`.
void paintStudyIcon(QPainter& painter, StudyIcon icon, const QRectF& box, QColor color);

// A round button showing one icon; its tooltip is also its accessible name.
class StudyIconButton : public QAbstractButton {
    Q_OBJECT
public:
    StudyIconButton(StudyIcon icon, const QString& tooltip, int size, QWidget* parent = nullptr);

    StudyIcon icon() const { return icon_; }
    void setIcon(StudyIcon icon, const QString& tooltip);
    // Filled in the theme's primary colour (the start and stop buttons) instead of a tint.
    void setFilled(bool filled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudyIcon icon_;
    int size_;
    bool filled_ = false;
};

}  // namespace notes
