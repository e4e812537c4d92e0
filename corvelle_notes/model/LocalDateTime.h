#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace notes {

// A date and time with microseconds, as the notebook files store it: a wall-clock
// reading in local time (the usual case), or a UTC reading. QDateTime keeps only
// milliseconds, so this small value type carries the stored form itself.
class LocalDateTime {
public:
    // 1970-01-01T00:00:00.000 local time.
    LocalDateTime() = default;

    static LocalDateTime now();
    // The local (or UTC) reading at an instant given in microseconds since the epoch.
    static LocalDateTime fromEpochMicroseconds(qint64 microseconds, bool utc = false);
    // From calendar fields; out-of-range fields carry over (month 13 is January of the
    // next year). None when the result lies outside +-275,760 years.
    static std::optional<LocalDateTime> fromFields(qint64 year, qint64 month, qint64 day,
                                                   qint64 hour = 0, qint64 minute = 0,
                                                   qint64 second = 0, qint64 microsecond = 0,
                                                   bool utc = false);

    // Reads an ISO 8601 date-time: "2024-05-06", "2024-05-06T07:08:09",
    // "2024-05-06 07:08:09.123456", "20240506T070809", with an optional zone "Z" or
    // "+09:00" (a time with a zone becomes UTC). Extra fraction digits beyond
    // microseconds are ignored. None for any other text.
    static std::optional<LocalDateTime> parse(QStringView text);

    // "2024-05-06T07:08:09.123" plus three more digits when the microseconds are not
    // zero, and "Z" for a UTC reading; years outside 0..9999 take a sign and six digits.
    QString toIso8601() const;

    bool isUtc() const { return utc_; }
    // The reading as microseconds since 1970-01-01T00:00 on its own clock (local or UTC).
    qint64 wallMicroseconds() const { return wall_; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;  // 0..999999 within the second

    // The instant in microseconds since the epoch (local readings through the system's
    // time zone).
    qint64 toEpochMicroseconds() const;
    // The reading moved by a duration, in the same zone kind.
    LocalDateTime addMicroseconds(qint64 microseconds) const;

    friend bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
        return a.wall_ == b.wall_ && a.utc_ == b.utc_;
    }

private:
    LocalDateTime(qint64 wall, bool utc) : wall_(wall), utc_(utc) {}
    static std::optional<LocalDateTime> parseWithYearDigits(QStringView text, int yearDigits);

    qint64 wall_ = 0;  // the reading as microseconds since 1970-01-01T00:00 on its own clock
    bool utc_ = false;
};

}  // namespace notes
