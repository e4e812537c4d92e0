/*
 * Decides whether a page passes the flag filter; the special values are tested before any colour,
 * so an unflagged page never matches a colour.
 */
#include "model/PageFlags.h"

#include "model/NotePage.h"

namespace notes {

bool pageMatchesFlag(const NotePage& page, std::optional<qint64> flag) {
    if (!flag)
        return true;
    if (*flag == -1)
        return page.bookmark;
    if (*flag == 0)
        return !page.bookmark;
    if (!page.bookmark)
        return false;
    return *flag == page.bookmarkColor.value_or(qint64(NotePage::kDefaultFlagColor));
}

}  // namespace notes
