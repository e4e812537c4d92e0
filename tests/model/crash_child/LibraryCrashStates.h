#pragma once

// The notebook states the catalogue's crash-safety child writes: one per generation g,
// a pure function of g, so that a reader can tell which generation a notebook holds.
// Generation g changes page g % 6 (its memo; on page 2 also its photo); the title
// changes every third generation, which makes that save a full save.

#include "model/Notebook.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QCryptographicHash>

namespace crash_states {

inline const QString kNotebookId = QStringLiteral("5");
constexpr int kPages = 6;

// The last generation <= g that changed page k (negative when none did).
inline long long lastChange(long long g, int k) { return g - (((g - k) % kPages) + kPages) % kPages; }

inline QString titleOf(long long g) { return QStringLiteral("gen %1").arg(g / 3 * 3); }

inline QString memoOf(long long g, int k) {
    return QStringLiteral("m%1 ").arg(lastChange(g, k)) + QString(4000 + int(lastChange(g, k) % 50), QLatin1Char('x'));
}

inline QByteArray photoOf(long long g) {
    const long long changed = lastChange(g, 1);
    return QByteArray(3000 + int(changed % 37), char('a' + changed % 26));
}

inline notes::NotebookPtr make(long long g) {
    QList<notes::NotePagePtr> pages;
    for (int k = 0; k < kPages; ++k) {
        QList<notes::NoteTextPtr> texts;
        if (k == 1) {
            texts.append(std::make_shared<notes::NoteText>(
                QString(), 0xFF000000, 10, 10, notes::NoteTextOptions{.id = QStringLiteral("photo"), .photo = photoOf(g)}));
        }
        pages.append(std::make_shared<notes::NotePage>(notes::NotePageOptions{
            .id = QStringLiteral("p%1").arg(k), .texts = std::move(texts), .memo = memoOf(g, k)}));
    }
    return std::make_shared<notes::Notebook>(titleOf(g),
                                             notes::NotebookOptions{.id = kNotebookId, .pages = std::move(pages)});
}

// Moves a notebook of generation g - 1 to generation g; returns the changed page's id.
inline QString advance(notes::Notebook& notebook, long long g) {
    const int k = int(g % kPages);
    notebook.title = titleOf(g);
    notebook.pages[k]->memo = memoOf(g, k);
    if (k == 1)
        notebook.pages[1]->texts[0]->photo = photoOf(g);
    return notebook.pages[k]->id;
}

// What a reader compares: title, memos and the photo.
inline QByteArray describe(const notes::Notebook& notebook) {
    QByteArray text = notebook.title.toUtf8();
    for (const notes::NotePagePtr& page : notebook.pages) {
        text += '|' + page->id.toUtf8() + '=' + page->memo.toUtf8();
        for (const notes::NoteTextPtr& object : page->texts)
            text += '|' + QCryptographicHash::hash(object->photo.value_or(QByteArray()), QCryptographicHash::Sha256).toHex();
    }
    return text;
}

}  // namespace crash_states
