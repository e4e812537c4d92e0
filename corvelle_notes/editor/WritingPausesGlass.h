#pragma once

#include <QObject>

namespace notes {

class InkActivity;

// Keeps glass from capturing and blurring what lies beneath it while the user writes:
// every publication of the writing signal pauses or resumes the kit's backdrop
// scheduler, and refreshes asked for meanwhile run once writing stops. The pause is
// held at most once, and given back when this object goes.
class WritingPausesGlass : public QObject {
    Q_OBJECT
public:
    explicit WritingPausesGlass(InkActivity* activity, QObject* parent = nullptr);
    ~WritingPausesGlass() override;

    // Connects the process-wide writing signal for the life of the application.
    static void install();

    bool holdsPause() const { return holding_; }

private:
    void follow(bool writing);

    bool holding_ = false;
};

}  // namespace notes
