#pragma once

#include <QtGlobal>
#include <optional>

namespace notes {

class NotePage;

// The flag filter of the page rail: none matches every page, -1 the flagged pages, 0 the
// unflagged pages, any other value the flagged pages of that colour (a flag without a
// colour counts as the default flag colour 0xFFC49B30).
bool pageMatchesFlag(const NotePage& page, std::optional<qint64> flag);

}  // namespace notes
