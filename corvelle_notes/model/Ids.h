#pragma once

#include <QString>

namespace notes {

// A new id for a notebook, page, page object, comment or recording: the current time in
// microseconds since the Unix epoch as decimal digits. Ids taken in the same process are
// strictly increasing, also when the clock stands still or steps back: each id is the
// larger of the clock reading and the previous id plus one. Safe to call from any thread.
QString newId();

// Tests only: ids come from `source` (null: from the clock again), e.g. to make two
// notebooks meet on one id.
void setIdSourceForTesting(QString (*source)());

}  // namespace notes
