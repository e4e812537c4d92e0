#pragma once

// The editor's tools component: the laser pointer's state. The laser lives as long as
// the editor, is never written to the preferences and is not handed to another pane's
// editor; choosing any tool switches it off and drops every trail. (The chosen tool and
// pen still live on the editor state and move here as their behaviour does.)

#include "editor/LaserTrail.h"
#include "model/LineStyle.h"

#include <functional>

namespace notes {

class EditorTools {
public:
    static constexpr quint32 kLaserColor = 0xFFFF1744;
    static constexpr double kLaserWidth = 4.0;
    static constexpr double kMinLaserWidth = 1.0;
    static constexpr double kMaxLaserWidth = 20.0;

    bool laserOn() const { return laserOn_; }
    quint32 laserColor() const { return look_.color; }
    double laserWidth() const { return look_.width; }
    double laserSensitivity() const { return look_.sensitivity; }
    const LaserLook& laserLook() const { return look_; }

    // Switching the laser off drops every trail of the trail node.
    void setLaserOn(bool on);
    void setLaser(quint32 color, double width, double sensitivity);

    // The trail node the laser's contacts feed (the canvas owns it); none without a canvas.
    void setTrailSource(std::function<LaserTrail*()> source) { trailSource_ = std::move(source); }
    LaserTrail* trail() const;

    // The pen's line pattern: how the strokes it writes lay out their line.
    const LineStyle& linePattern() const { return linePattern_; }
    void setLinePattern(const LineStyle& pattern) { linePattern_ = pattern; }

private:
    bool laserOn_ = false;
    LaserLook look_;
    std::function<LaserTrail*()> trailSource_;

    LineStyle linePattern_;
};

}  // namespace notes
