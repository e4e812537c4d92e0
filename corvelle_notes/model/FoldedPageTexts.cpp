#include "model/FoldedPageTexts.h"

#include "model/Notebook.h"

#include <algorithm>

namespace notes {

namespace {

// The same data: no change since the copy was taken.
bool same(const QString& text, const QString& copy) {
    return text.constData() == copy.constData() && text.size() == copy.size();
}

// How far ahead the check asks for a page's record, its object list and its objects: the
// records lie apart on the heap, and a load from memory takes as long as checking some
// twenty pages whose records are at hand.
constexpr qsizetype kPageAhead = 32;
constexpr qsizetype kListAhead = 16;
constexpr qsizetype kObjectsAhead = 8;
// How much of the next notebook's buffers is asked for before its search, in bytes, and
// the size of a cache line.
constexpr qsizetype kBufferAhead = 1024;
constexpr qsizetype kLine = 64;

void prefetchPage(const NotePage& page) {
    __builtin_prefetch(&page.texts);
    __builtin_prefetch(&page.memo);
    __builtin_prefetch(&page.searchText);
}

void prefetchObjects(const NotePage& page, bool list) {
    if (page.texts.isEmpty())
        return;
    if (list) {
        __builtin_prefetch(page.texts.constData());
        return;
    }
    for (const NoteTextPtr& object : page.texts)
        __builtin_prefetch(&object->text);
}

}  // namespace

void FoldedPageTexts::prefetch(const Notebook& notebook, const FoldedPageTexts* kept, int step) {
    // A summary-only record's pages are not read while its list is the one kept.
    const bool pagesRead = !notebook.summaryOnly();
    if (step == 1) {
        if (pagesRead && !notebook.pages.isEmpty())
            __builtin_prefetch(notebook.pages.constData());
        if (kept) {
            __builtin_prefetch(&kept->title_);
            __builtin_prefetch(&kept->summaryPages_);
            __builtin_prefetch(&kept->head_);
            __builtin_prefetch(&kept->starts_);
        }
        return;
    }
    const QList<NotePagePtr>& pages = notebook.pages;
    if (pagesRead)
        for (qsizetype index = 0; index < std::min(pages.size(), kPageAhead); ++index)
            prefetchPage(*pages[index]);
    if (kept && !kept->sources_.empty()) {
        if (pagesRead)
            __builtin_prefetch(kept->sources_.data());
        __builtin_prefetch(kept->head_.constData());
        // The first lines of the buffer, and every page start.
        const char* text = reinterpret_cast<const char*>(kept->text_.constData());
        const qsizetype bytes = std::min<qsizetype>(kept->text_.size() * qsizetype(sizeof(QChar)), kBufferAhead);
        for (qsizetype offset = 0; offset < bytes; offset += kLine)
            __builtin_prefetch(text + offset);
        const char* starts = reinterpret_cast<const char*>(kept->starts_.data());
        const qsizetype startBytes = qsizetype(kept->starts_.size() * sizeof(qsizetype));
        for (qsizetype offset = 0; offset < std::min(startBytes, kBufferAhead); offset += kLine)
            __builtin_prefetch(starts + offset);
    }
}

void FoldedPageTexts::update(const Notebook& notebook) {
    if (builds_ == 0 || !current(notebook))
        build(notebook);
}

bool FoldedPageTexts::current(const Notebook& notebook) const {
    if (!same(notebook.title, title_) || notebook.tags.constData() != tags_.constData() ||
        notebook.tags.size() != tags_.size() || notebook.summaryOnly() != summaryOnly_)
        return false;
    if (summaryOnly_) {
        // The page summaries of a summary-only record are never changed in place: loading
        // the record's content replaces its page list. The list kept here is shared with
        // the record's until either changes.
        if (notebook.pages.constData() != summaryPages_.constData() || notebook.pages.size() != summaryPages_.size())
            return false;
        Q_ASSERT_X(pagesCurrent(notebook.pages), "FoldedPageTexts", "a page summary was changed in place");
        return true;
    }
    return pagesCurrent(notebook.pages);
}

bool FoldedPageTexts::pagesCurrent(const QList<NotePagePtr>& pages) const {
    const qsizetype count = pages.size();
    if (count != pageCount())
        return false;
    const QString* objectText = objectTexts_.data();
    for (qsizetype index = 0; index < count; ++index) {
        if (index + kPageAhead < count)
            prefetchPage(*pages[index + kPageAhead]);
        if (index + kListAhead < count)
            prefetchObjects(*pages[index + kListAhead], true);
        if (index + kObjectsAhead < count)
            prefetchObjects(*pages[index + kObjectsAhead], false);
        const NotePage& page = *pages[index];
        const Source& source = sources_[size_t(index)];
        if (!same(page.memo, source.memo) || !same(page.searchText, source.searchText) ||
            page.texts.size() != source.objects)
            return false;
        for (const NoteTextPtr& object : page.texts)
            if (!same(object->text, *objectText++))
                return false;
    }
    return true;
}

void FoldedPageTexts::build(const Notebook& notebook) {
    const QChar space(QLatin1Char(' '));
    title_ = notebook.title;
    tags_ = notebook.tags;
    summaryOnly_ = notebook.summaryOnly();
    summaryPages_ = summaryOnly_ ? notebook.pages : QList<NotePagePtr>();
    head_ = (title_ + space + tags_.join(space)).toLower();
    const QList<NotePagePtr>& pages = notebook.pages;
    sources_.clear();
    sources_.reserve(size_t(pages.size()));
    objectTexts_.clear();
    starts_.clear();
    starts_.reserve(size_t(pages.size()) + 1);
    qsizetype length = 0;
    for (const NotePagePtr& page : pages) {
        length += page->memo.size() + page->searchText.size() + 2;
        for (const NoteTextPtr& object : page->texts)
            length += object->text.size() + 1;
    }
    text_.resize(0);
    text_.reserve(length);
    // Lowering may change a text's length, so each page is lowered before it is placed.
    QString page;
    for (const NotePagePtr& record : pages) {
        sources_.push_back(Source{record->memo, record->searchText, record->texts.size()});
        page.resize(0);
        page += record->memo;
        page += space;
        page += record->searchText;
        for (const NoteTextPtr& object : record->texts) {
            objectTexts_.push_back(object->text);
            page += space;
            page += object->text;
        }
        page = std::move(page).toLower();
        starts_.push_back(text_.size());
        text_ += page;
        text_ += space;
    }
    starts_.push_back(text_.size());
    ++builds_;
}

}  // namespace notes
