#pragma once

// The progress of a route's transition: t from 0 (dismissed) to 1 (shown), run
// forward on push and in reverse on pop. t is linear in time; consumers shape it
// with the curve their Part names. Durations are used as given (the route decides
// what reduced motion does, since some barriers still fade).

#include <QObject>

class QVariantAnimation;

namespace series {

class RouteAnimation : public QObject {
    Q_OBJECT
public:
    enum class Status { Dismissed, Forward, Reverse, Completed };
    Q_ENUM(Status)

    explicit RouteAnimation(QObject* parent = nullptr);
    ~RouteAnimation() override;

    double value() const { return m_value; }
    Status status() const { return m_status; }
    bool isAnimating() const { return m_status == Status::Forward || m_status == Status::Reverse; }

    void setDuration(int ms) { m_duration = ms; }
    void setReverseDuration(int ms) { m_reverseDuration = ms; }
    int duration() const { return m_duration; }
    // The reverse duration, the forward one when none was set.
    int reverseDuration() const { return m_reverseDuration >= 0 ? m_reverseDuration : m_duration; }

    // Runs from the current t to 1 in the part of the duration that remains.
    void forward();
    // Runs from the current t to 0 in the part of the reverse duration that remains.
    void reverse();
    // Stops and sets t (status Completed at 1, Dismissed at 0, else the direction it had).
    void setValue(double t);
    void stop();

Q_SIGNALS:
    void valueChanged(double t);
    void statusChanged(series::RouteAnimation::Status status);

private:
    void run(double target, int fullMs);
    void setStatus(Status status);

    QVariantAnimation* m_animation = nullptr;
    double m_value = 0;
    double m_from = 0;
    double m_target = 0;
    Status m_status = Status::Dismissed;
    int m_duration = 300;
    int m_reverseDuration = -1;
};

}  // namespace series
