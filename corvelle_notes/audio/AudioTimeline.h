#pragma once

// Reading a recording record on the time axis: the page shown at a moment, the
// transcript's timed segments joined into readable spans, and a length as a clock text.
// The record is only read, never changed.

#include "model/JsonMap.h"

#include <QList>
#include <QString>

#include <optional>

namespace notes {

// One readable span of a transcript.
struct AudioSpan {
    qint64 ms = 0;
    qint64 endMs = 0;
    QString text;

    friend bool operator==(const AudioSpan&, const AudioSpan&) = default;
};

// The page of the last visit at or before `ms`; none when the first visit is later or the
// record has none. Visits that are not objects or have no number "ms" and text "pageId"
// are skipped.
std::optional<QString> audioPageAt(const JsonMap& record, qint64 ms);

// The record's "segments" joined into spans: a new span after a pause of 0.9 s or more,
// when the span would cover more than 8 s, after 70 characters or after a sentence end.
// Segments without integer "ms" and "endMs" and a text "text" are skipped.
QList<AudioSpan> audioSegments(const JsonMap& record);

// Whole seconds as "m:ss": 75 gives "1:15", 3600 gives "60:00".
QString audioDuration(qint64 seconds);

}  // namespace notes
