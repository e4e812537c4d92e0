/*
 * Converts between calendar fields, ISO 8601 text and a single count of microseconds since 1970 on
 * the reading's own clock. Text goes through parse into fromFields, which carries fields over and
 * checks the range; the getters and toIso8601 split the count again with floor division, so
 * readings before 1970 come out right. The system's time zone matters only where a local reading
 * meets an instant, in fromEpochMicroseconds and toEpochMicroseconds.
 */
#include "model/LocalDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <chrono>

namespace notes {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;
// The range of readings: +-100,000,000 days around the epoch (about 275,760 years).
constexpr qint64 kMaxMicros = 100000000 * kMicrosPerDay;

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: one
// microsecond before 1970 gives day -1, not day 0.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// For a positive b the result lies in 0..b-1, also for negative a: floorMod(-1, 12) is 11.
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    // Years are counted from March, which puts the leap day at the end of a year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Days since 1 March: April is month index 1, and (153 * 1 + 2) / 5 gives the 31 days of March
    // before it.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 shifts day 0 from 0000-03-01 to 1970-01-01. For
    // 1970-01-01, era 4 gives 584388 and doe is 135080, together 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

// The inverse of daysFromCivil, for days on either side of the epoch.
Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. On the last day of an era, doe
    // 146096 becomes 145999 and yields year 399; dividing uncorrected would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

qint64 localOffsetMicros(qint64 epochMicros) {
    // Rounds down to the millisecond so that an instant before 1970 is not moved forward past an
    // offset change.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(floorDiv(epochMicros, 1000), Qt::LocalTime);
    return qint64(at.offsetFromUtc()) * kMicrosPerSecond;
}

// A minus sign would count toward the width, so callers pass magnitudes.
QString padded(qint64 value, int digits) {
    return QString::number(value).rightJustified(digits, QLatin1Char('0'));
}

// ASCII digits only, because the parser subtracts '0' from the code unit.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

LocalDateTime LocalDateTime::now() {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromEpochMicroseconds(micros, false);
}

LocalDateTime LocalDateTime::fromEpochMicroseconds(qint64 microseconds, bool utc) {
    if (utc)
        return LocalDateTime(microseconds, true);
    // The offset is the one in force at that instant: at +09:00, instant 0 becomes a reading of
    // 09:00.
    return LocalDateTime(microseconds + localOffsetMicros(microseconds), false);
}

std::optional<LocalDateTime> LocalDateTime::fromFields(qint64 year, qint64 month, qint64 day,
                                                       qint64 hour, qint64 minute, qint64 second,
                                                       qint64 microsecond, bool utc) {
    // Keep every intermediate far inside 64 bits before multiplying.
    constexpr qint64 kFieldLimit = 1000000000;
    if (year < -kFieldLimit || year > kFieldLimit || month < -kFieldLimit || month > kFieldLimit ||
        day < -kFieldLimit || day > kFieldLimit || hour < -kFieldLimit || hour > kFieldLimit ||
        minute < -kFieldLimit || minute > kFieldLimit || second < -kFieldLimit ||
        second > kFieldLimit || microsecond < -kFieldLimit * 1000 || microsecond > kFieldLimit * 1000)
        return std::nullopt;
    // Months carry into the year in both directions: month 13 becomes January of the next year,
    // month 0 December of the one before.
    const qint64 y = year + floorDiv(month - 1, 12);
    const qint64 m = floorMod(month - 1, 12) + 1;
    if (y < -300000 || y > 300000)
        return std::nullopt;
    // The day is added to the first of the month, so it may run past the month's end: 30 February
    // 2023 becomes 2 March.
    const qint64 days = daysFromCivil(y, m, 1) + (day - 1);
    const qint64 wall = days * kMicrosPerDay + hour * 3600 * kMicrosPerSecond +
                        minute * 60 * kMicrosPerSecond + second * kMicrosPerSecond + microsecond;
    if (wall < -kMaxMicros || wall > kMaxMicros)
        return std::nullopt;
    return LocalDateTime(wall, utc);
}

std::optional<LocalDateTime> LocalDateTime::parse(QStringView text) {
    // The year takes 4 to 6 digits; as in a regular expression, the longest one after
    // which the rest of the text matches wins ("20240506" is 2024-05-06).
    for (int yearDigits = 6; yearDigits >= 4; --yearDigits) {
        // For "20240506", six digits leave month 06 and no day, five leave a day of one digit, and
        // four fit the whole text.
        if (std::optional<LocalDateTime> value = parseWithYearDigits(text, yearDigits))
            return value;
    }
    return std::nullopt;
}

std::optional<LocalDateTime> LocalDateTime::parseWithYearDigits(QStringView text, int yearDigits) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Moves the position and sets the output only when all the digits are there.
    auto digits = [&](int count, qint64* out) {
        if (i + count > n)
            return false;
        qint64 value = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = text[i + k];
            if (!isDigit(c))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        i += count;
        *out = value;
        return true;
    };
    auto accept = [&](char c) {
        if (i < n && text[i] == QLatin1Char(c)) {
            ++i;
            return true;
        }
        return false;
    };

    // Date: [+-]YYYY..YYYYYY -? MM -? DD
    bool negativeYear = false;
    if (accept('-'))
        negativeYear = true;
    else
        accept('+');
    qint64 year = 0;
    if (!digits(yearDigits, &year))
        return std::nullopt;
    if (negativeYear)
        year = -year;
    qint64 month = 0;
    qint64 day = 0;
    accept('-');
    if (!digits(2, &month))
        return std::nullopt;
    accept('-');
    if (!digits(2, &day))
        return std::nullopt;

    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 micro = 0;
    bool utc = false;
    qint64 offsetMinutes = 0;
    if (i < n && (text[i] == QLatin1Char('T') || text[i] == QLatin1Char(' '))) {
        ++i;
        if (!digits(2, &hour))
            return std::nullopt;
        // Minutes and seconds are optional. A failed attempt goes back to before its colon, so
        // "T07" is accepted but "T07:" leaves a colon that the final check refuses.
        const qsizetype beforeMinute = i;
        accept(':');
        if (!digits(2, &minute)) {
            i = beforeMinute;
        } else {
            const qsizetype beforeSecond = i;
            accept(':');
            if (!digits(2, &second)) {
                i = beforeSecond;
            } else if (i < n && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
                ++i;
                const qsizetype fractionStart = i;
                while (i < n && isDigit(text[i]))
                    ++i;
                if (i == fractionStart)
                    return std::nullopt;
                // Missing places count as zeros, so ".5" becomes 500000 microseconds.
                for (qsizetype k = 0; k < 6; ++k) {
                    micro *= 10;
                    if (fractionStart + k < i)
                        micro += text[fractionStart + k].unicode() - '0';
                }
            }
        }
        // Zone: " ?Z" or " ?[+-]HH(:?MM)?"
        const qsizetype beforeZone = i;
        accept(' ');
        if (accept('Z') || accept('z')) {
            utc = true;
        } else if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            const bool west = text[i] == QLatin1Char('-');
            ++i;
            qint64 offsetHours = 0;
            qint64 offsetMins = 0;
            if (!digits(2, &offsetHours))
                return std::nullopt;
            const qsizetype beforeOffsetMinutes = i;
            accept(':');
            if (!digits(2, &offsetMins))
                i = beforeOffsetMinutes;
            // West negates hours and minutes together: "-03:30" is -210 minutes.
            offsetMinutes = offsetHours * 60 + offsetMins;
            if (west)
                offsetMinutes = -offsetMinutes;
            utc = true;
        } else {
            // Gives back the optional space, so a trailing space without a zone makes the text
            // invalid.
            i = beforeZone;
        }
    }
    // The whole text must be used up; this also refuses a zone straight after a date, as in
    // "2024-05-06Z".
    if (i != n)
        return std::nullopt;
    // fromFields carries the negative minutes: 07:08+09:00 passes minute 8 - 540 = -532 and
    // becomes 22:08 UTC on the day before.
    return fromFields(year, month, day, hour, minute - offsetMinutes, second, micro, utc);
}

int LocalDateTime::year() const {
    return int(civilFromDays(floorDiv(wall_, kMicrosPerDay)).year);
}

int LocalDateTime::month() const {
    return civilFromDays(floorDiv(wall_, kMicrosPerDay)).month;
}

int LocalDateTime::day() const {
    return civilFromDays(floorDiv(wall_, kMicrosPerDay)).day;
}

// The floored remainder within the day is never negative, so plain division is enough: a reading
// of -1 microsecond has hour 23.
int LocalDateTime::hour() const {
    return int(floorMod(wall_, kMicrosPerDay) / (3600 * kMicrosPerSecond));
}

int LocalDateTime::minute() const {
    return int(floorMod(wall_, 3600 * kMicrosPerSecond) / (60 * kMicrosPerSecond));
}

int LocalDateTime::second() const {
    return int(floorMod(wall_, 60 * kMicrosPerSecond) / kMicrosPerSecond);
}

int LocalDateTime::microsecond() const {
    return int(floorMod(wall_, kMicrosPerSecond));
}

QString LocalDateTime::toIso8601() const {
    const Civil date = civilFromDays(floorDiv(wall_, kMicrosPerDay));
    QString text;
    text.reserve(32);
    // Year -44 is written "-0044" and year 12024 "+012024"; parse reads both widths.
    if (date.year >= -9999 && date.year <= 9999) {
        if (date.year < 0)
            text += QLatin1Char('-');
        text += padded(date.year < 0 ? -date.year : date.year, 4);
    } else {
        text += date.year < 0 ? QLatin1Char('-') : QLatin1Char('+');
        text += padded(date.year < 0 ? -date.year : date.year, 6);
    }
    const int micro = microsecond();
    text += QLatin1Char('-') + padded(date.month, 2) + QLatin1Char('-') + padded(date.day, 2) +
            QLatin1Char('T') + padded(hour(), 2) + QLatin1Char(':') + padded(minute(), 2) +
            QLatin1Char(':') + padded(second(), 2) + QLatin1Char('.') + padded(micro / 1000, 3);
    if (micro % 1000 != 0)
        text += padded(micro % 1000, 3);
    if (utc_)
        text += QLatin1Char('Z');
    return text;
}

qint64 LocalDateTime::toEpochMicroseconds() const {
    if (utc_)
        return wall_;
    const qint64 days = floorDiv(wall_, kMicrosPerDay);
    const Civil date = civilFromDays(days);
    // QTime holds whole milliseconds, so the microseconds below that are left out here and added
    // back after the conversion.
    const qint64 inDay = floorMod(wall_, kMicrosPerDay);
    const QDateTime local(QDate(int(date.year), date.month, date.day),
                          QTime::fromMSecsSinceStartOfDay(int(inDay / 1000)), Qt::LocalTime);
    // When Qt finds no valid local time for the reading, the offset is looked up with the wall
    // count taken as an instant.
    if (!local.isValid())
        return wall_ - localOffsetMicros(wall_);
    return local.toMSecsSinceEpoch() * 1000 + floorMod(wall_, 1000);
}

// A local reading moves through its instant, so the duration is elapsed time: 24 hours across a
// one-hour spring change turn 12:00 into 13:00.
LocalDateTime LocalDateTime::addMicroseconds(qint64 microseconds) const {
    if (utc_)
        return LocalDateTime(wall_ + microseconds, true);
    return fromEpochMicroseconds(toEpochMicroseconds() + microseconds, false);
}

}  // namespace notes
