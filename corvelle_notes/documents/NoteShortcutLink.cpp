/*
 * Turns a shortcut URL into a notebook and a page index by a plain search through the given list,
 * and gives no target as soon as a part of the link does not match.
 */
#include "documents/NoteShortcutLink.h"

#include <QUrlQuery>

namespace notes {

std::optional<NoteShortcutTarget> resolveNoteShortcut(const QUrl& link, const QList<NotebookPtr>& notebooks) {
    if (link.scheme() != QLatin1String("corvellenotes") || link.host() != QLatin1String("open"))
        return std::nullopt;
    const QUrlQuery query(link);
    const QString note = query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded);
    for (const NotebookPtr& notebook : notebooks) {
        if (!notebook || notebook->id() != note || notebook->hidden || notebook->deleted || notebook->purged)
            continue;
        if (!query.hasQueryItem(QStringLiteral("page")))
            return NoteShortcutTarget{notebook, 0};
        const QString page = query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
        for (int i = 0; i < notebook->pages.size(); ++i) {
            if (notebook->pages[i]->id == page)
                return NoteShortcutTarget{notebook, i};
        }
        // The first usable notebook with the id settles the search: an unknown page id gives no
        // target, not page 0.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace notes
