/*
 * Reads and writes a notebook as JSON and answers questions about it, such as search matches, days
 * left in the trash and media size. fromJson fills a NotebookOptions, the constructor supplies
 * defaults for what is unset, and the summary flag and library version are set afterwards. A
 * notebook marked as a summary refuses to be written until adoptContent has given it its full
 * content; ensureContent is the way to ask for that content. toJsonText streams pages and strokes
 * one by one where toJson builds the whole tree.
 */
#include "model/Notebook.h"

#include "model/FoldedPageTexts.h"
#include "model/Ids.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <QPromise>
#include <cmath>
#include <functional>
#include <string_view>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

namespace {

// Compared with QString::size(), so it counts UTF-16 units, not bytes.
constexpr qsizetype kMaxCoverImageLength = 6291456;
// 30 days in microseconds, 2592000000000, which needs the 64-bit factor at the front.
constexpr qint64 kTrashMicros = qint64(30) * 86400 * 1000000;

bool isKnownCoverStyle(const QString& style) {
    return style == QLatin1String("plain") || style == QLatin1String("grid") || style == QLatin1String("dots") ||
           style == QLatin1String("image");
}

QList<quint32> readColors(const json::array& array, std::string_view what) {
    QList<quint32> colors;
    colors.reserve(qsizetype(array.size()));
    for (const json::value& element : array)
        colors.append(toColor(element, what));
    return colors;
}

// Colours go through a signed 64-bit integer, so 0xFF000000 is written as the positive number
// 4278190080.
json::array colorArray(const QList<quint32>& colors, const json::storage_ptr& storage) {
    json::array array(storage);
    array.reserve(std::size_t(colors.size()));
    for (quint32 color : colors)
        array.emplace_back(std::int64_t(color));
    return array;
}

}  // namespace

const QList<quint32>& Notebook::defaultFavoriteColors() {
    static const QList<quint32> colors{0xFF243C37, 0xFF447EAE, 0xFFC25C55, 0xFFB29435, 0xFF8963A1};
    return colors;
}

// Must hold exactly four colours, the length the constructor demands of a quick colour list.
const QList<quint32>& Notebook::defaultQuickColors() {
    static const QList<quint32> colors{0xFF000000, 0xFFD73535, 0xFF2362DD, 0xFF8963A1};
    return colors;
}

// Quick colours are taken only when there are exactly four; a list of three is replaced whole by
// the defaults. Favorite colours may have any length, even none, and fall back only when unset.
// Without an update time the notebook counts as updated now.
Notebook::Notebook(QString title, NotebookOptions options)
    : title(std::move(title)),
      tags(std::move(options.tags)),
      folder(std::move(options.folder)),
      color(options.color),
      coverStyle(std::move(options.coverStyle)),
      coverImage(std::move(options.coverImage)),
      coverColor(options.coverColor),
      pages(std::move(options.pages)),
      favorite(options.favorite),
      hidden(options.hidden),
      deleted(options.deleted),
      purged(options.purged),
      trashedAt(options.trashedAt),
      pdf(std::move(options.pdf)),
      favoriteColors(options.favoriteColors ? std::move(*options.favoriteColors) : defaultFavoriteColors()),
      quickColors(options.quickColors && options.quickColors->size() == 4 ? std::move(*options.quickColors)
                                                                          : defaultQuickColors()),
      recordings(std::move(options.recordings)),
      autoSave(options.autoSave),
      sortOrder(options.sortOrder),
      updated(options.updated ? *options.updated : LocalDateTime::now()),
      id_(options.id ? std::move(*options.id) : newId()) {
    // Keeps the rule that a newly built notebook has at least one page.
    if (pages.isEmpty())
        pages.append(std::make_shared<NotePage>());
}

// Defined here because deleting what folded_ owns needs the complete FoldedPageTexts type.
Notebook::~Notebook() = default;

// Creates the cache on first use and brings it up to date on each call. The reference points into
// this notebook and must not outlive it. A const method writes folded_ here, so calls on the same
// notebook must not overlap between threads.
const FoldedPageTexts& Notebook::foldedPageTexts() const {
    if (!folded_)
        folded_ = std::make_unique<FoldedPageTexts>();
    folded_->update(*this);
    return *folded_;
}

// Meant to be called in rising steps. Step 0 only hints at the record's own addresses; later steps
// read the record, including folded_, which may still be null, and so profit from the earlier
// hint.
void Notebook::prefetchFoldedPageTexts(int step) const {
    if (step > 0) {
        FoldedPageTexts::prefetch(*this, folded_.get(), step);
        return;
    }
    // Only addresses in this record: nothing is read yet.
    __builtin_prefetch(&title);
    __builtin_prefetch(&pages);
    __builtin_prefetch(&hidden);
    __builtin_prefetch(&folded_);
}

// Reads the parts in a fixed order, which decides the error reported when several are wrong:
// schema first, then pages, then the rest. Required values fail the whole read, while several
// cosmetic ones are dropped and the notebook still loads.
std::shared_ptr<Notebook> Notebook::fromJson(const json::object& object) {
    const json::value* schema = find(object, "schema");
    // Both 1 and 1.0 are accepted, since a JSON writer may store a whole number as a double.
    const bool schemaOne = schema != nullptr && ((schema->is_int64() && schema->get_int64() == 1) ||
                                                 (schema->is_double() && schema->get_double() == 1.0));
    if (!schemaOne)
        throw FormatError(QStringLiteral("未対応のノート形式です"));

    NotebookOptions options;
    const json::array& pageArray = requireArray(object, "pages");
    // An empty list is an error here. Without this test the constructor would quietly add a blank
    // page.
    if (pageArray.empty())
        throw FormatError(QStringLiteral("ページ数が範囲外です"));
    options.pages.reserve(qsizetype(pageArray.size()));
    for (const json::value& element : pageArray)
        options.pages.append(NotePage::fromJson(toObject(element, "pages")));

    options.id = optionalText(object, "id");
    QString title = requireText(object, "title");
    // Elements that are not texts are skipped.
    if (const json::array* tags = optionalArray(object, "tags")) {
        for (const json::value& element : *tags) {
            if (const json::string* tag = element.if_string())
                options.tags.append(fromJsonString(*tag));
        }
    }
    options.folder = textOr(object, "folder", QString());
    options.color = requireColor(object, "color");
    // Another type or an unknown name leaves the option at its default, so a style not listed in
    // isKnownCoverStyle does not stop the notebook from loading.
    if (const json::value* style = find(object, "coverStyle"); style != nullptr && style->is_string()) {
        QString text = fromJsonString(style->get_string());
        if (isKnownCoverStyle(text))
            options.coverStyle = std::move(text);
    }
    // A cover image over the limit is ignored, not cut short: part of an encoded image would be of
    // no use.
    if (const json::value* cover = find(object, "coverImage"); cover != nullptr && cover->is_string()) {
        QString text = fromJsonString(cover->get_string());
        if (text.size() <= kMaxCoverImageLength)
            options.coverImage = std::move(text);
    }
    // Only an integer is taken, and its low 32 bits are kept, so -1 reads as 0xFFFFFFFF.
    if (const json::value* coverColor = find(object, "coverColor"); coverColor != nullptr && coverColor->is_int64())
        options.coverColor = quint32(quint64(coverColor->get_int64()) & 0xFFFFFFFFu);
    options.autoSave = isNotFalse(object, "autoSave");
    options.sortOrder = optionalInteger(object, "sortOrder");
    options.favorite = isTrue(object, "favorite");
    options.hidden = isTrue(object, "hidden");
    options.deleted = isTrue(object, "deleted");
    options.purged = isTrue(object, "purged");
    if (const json::value* trashed = find(object, "trashedAt"); present(trashed)) {
        // Lenient: a text that is not a date reads as none; another type fails.
        options.trashedAt = LocalDateTime::parse(toText(*trashed, "trashedAt"));
    }
    options.pdf = optionalBase64(object, "pdf");
    // A missing list leaves the option unset, which selects the defaults in the constructor. A
    // stored empty list of favorites stays empty.
    if (const json::array* colors = optionalArray(object, "favoriteColors"))
        options.favoriteColors = readColors(*colors, "favoriteColors");
    if (const json::array* colors = optionalArray(object, "quickColors"))
        options.quickColors = readColors(*colors, "quickColors");
    if (const json::array* recordings = optionalArray(object, "recordings")) {
        options.recordings.reserve(qsizetype(recordings->size()));
        for (const json::value& element : *recordings) {
            const json::object& recording = toObject(element, "recordings");
            requireFinite(recording, "recordings");
            options.recordings.append(JsonMap(recording));
        }
    }
    const QString updatedText = requireText(object, "updated");
    const std::optional<LocalDateTime> updated = LocalDateTime::parse(updatedText);
    // A bad date must fail here: with the option left unset the constructor would put in the
    // current time, and the notebook would look freshly changed. The dereference below relies on
    // failType not returning.
    if (!updated)
        failType("updated", "an ISO 8601 date-time");
    options.updated = *updated;

    auto notebook = std::make_shared<Notebook>(std::move(title), std::move(options));
    // These two values are not part of the options, so they are set on the finished notebook.
    // toJson writes neither of them.
    notebook->summaryOnly_ = isTrue(object, "_summary");
    if (const json::value* version = find(object, "_libraryVersion"); version != nullptr && version->is_string())
        notebook->libraryVersion = fromJsonString(version->get_string());
    return notebook;
}

std::shared_ptr<Notebook> Notebook::fromJsonText(QByteArrayView text) {
    const json::value value = parseText(text);
    const json::object* object = value.if_object();
    // The pointer refers into value, which must stay alive until fromJson has returned.
    if (object == nullptr)
        failType("notebook", "an object");
    return fromJson(*object);
}

json::object Notebook::toJson() const {
    return toJson(json::storage_ptr());
}

json::object Notebook::toJson(const json::storage_ptr& storage) const {
    return toJson(storage, true);
}

json::object Notebook::toJson(const json::storage_ptr& storage, bool includePages) const {
    // A summary gets its pages, pdf and recordings only through adoptContent, so writing it
    // earlier would store an incomplete notebook as if it were whole.
    if (summaryOnly_)
        throw StateError(QStringLiteral("Cannot serialize a library summary"));
    json::object object(storage);
    // Exactly the number of keys written below. Each is present on every call, with null for an
    // unset value; a new key should raise this number.
    object.reserve(23);
    object.emplace("schema", 1);
    object.emplace("id", toJsonString(id_, storage));
    object.emplace("title", toJsonString(title, storage));
    object.emplace("folder", toJsonString(folder, storage));
    object.emplace("color", std::int64_t(color));
    if (coverStyle)
        object.emplace("coverStyle", toJsonString(*coverStyle, storage));
    else
        object.emplace("coverStyle", nullptr);
    if (coverImage)
        object.emplace("coverImage", toJsonString(*coverImage, storage));
    else
        object.emplace("coverImage", nullptr);
    if (coverColor)
        object.emplace("coverColor", std::int64_t(*coverColor));
    else
        object.emplace("coverColor", nullptr);
    json::array pageArray(storage);
    // Without pages the empty array is still written, because toJsonText needs the key to mark
    // where the pages go.
    if (includePages) {
        pageArray.reserve(std::size_t(pages.size()));
        for (const NotePagePtr& page : pages)
            pageArray.emplace_back(page->toJson(true, true, storage));
    }
    object.emplace("pages", std::move(pageArray));
    object.emplace("favorite", favorite);
    object.emplace("hidden", hidden);
    object.emplace("privacyVersion", 1);
    object.emplace("deleted", deleted);
    object.emplace("purged", purged);
    if (trashedAt)
        object.emplace("trashedAt", toJsonString(trashedAt->toIso8601(), storage));
    else
        object.emplace("trashedAt", nullptr);
    if (pdf)
        object.emplace("pdf", base64String(*pdf, storage));
    else
        object.emplace("pdf", nullptr);
    object.emplace("favoriteColors", colorArray(favoriteColors, storage));
    object.emplace("quickColors", colorArray(quickColors, storage));
    json::array recordingArray(storage);
    recordingArray.reserve(std::size_t(recordings.size()));
    for (const JsonMap& recording : recordings)
        recordingArray.emplace_back(json::object(recording.object(), storage));
    object.emplace("recordings", std::move(recordingArray));
    json::array tagArray(storage);
    tagArray.reserve(std::size_t(tags.size()));
    for (const QString& tag : tags)
        tagArray.emplace_back(toJsonString(tag, storage));
    object.emplace("tags", std::move(tagArray));
    object.emplace("autoSave", autoSave);
    if (sortOrder)
        object.emplace("sortOrder", std::int64_t(*sortOrder));
    else
        object.emplace("sortOrder", nullptr);
    object.emplace("updated", toJsonString(updated.toIso8601(), storage));
    return object;
}

namespace {

// The text of a page as its whole tree would give it, its strokes (most of a notebook)
// written straight from them, the rest through a tree in an arena of its own.
// The object `head` in its order, with the array under `listKey` written item by item
// through `writeItem` (head holds that key with an empty array, for its place).
void writeObjectWithList(TextWriter& out, const json::object& head, std::string_view listKey, qsizetype count,
                         const std::function<void(qsizetype)>& writeItem) {
    out.beginObject();
    bool first = true;
    // Example: a head of {"id":"a","ink":[]} with the list key "ink" and a count of 2 gives
    // {"id":"a","ink":[item 0,item 1]}. The head's own value under the list key is not written,
    // and if the key were missing the items would not appear at all.
    for (const json::key_value_pair& member : head) {
        if (!first)
            out.separator();
        first = false;
        out.key(member.key());
        if (member.key() != listKey) {
            out.value(member.value());
            continue;
        }
        out.beginArray();
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                out.separator();
            writeItem(i);
        }
        out.endArray();
    }
    out.endObject();
}

void writePage(TextWriter& out, const NotePage& page) {
    // One arena per page, so its memory is released before the next page starts. It must be
    // declared before head, because the tree lives in it and has to be destroyed first.
    json::monotonic_resource arena;
    const json::object head = page.toJson(true, false, json::storage_ptr(&arena));
    writeObjectWithList(out, head, "ink", page.ink.size(), [&](qsizetype i) { page.ink[i]->writeJson(out); });
}

}  // namespace

QByteArray Notebook::toJsonText() const {
    // The same text as writeText(toJson()), but the pages are turned into JSON one at a
    // time, so that a large notebook never exists as one tree.
    const json::object head = toJson(json::storage_ptr(), false);
    TextWriter out;
    // The writer reads the live page list, so pages must not change until this returns. For a
    // summary, toJson has already thrown before this point.
    writeObjectWithList(out, head, "pages", pages.size(), [&](qsizetype i) { writePage(out, *pages[i]); });
    return out.take();
}

// Reports through the future in all three cases: finished at once when the content is there,
// failed with a StateError when there is no loader, otherwise whatever the loader returns. While
// the notebook stays a summary, each call runs the loader again, as nothing here remembers a load
// in progress.
QFuture<void> Notebook::ensureContent() {
    if (!summaryOnly_) {
        QPromise<void> done;
        done.start();
        // Needed before the promise goes out of scope: the destructor of an unfinished QPromise
        // cancels its future.
        done.finish();
        return done.future();
    }
    if (!contentLoader) {
        QPromise<void> failed;
        failed.start();
        failed.setException(StateError(QStringLiteral("Notebook content is not loaded")));
        failed.finish();
        return failed.future();
    }
    return contentLoader();
}

// Fills a summary from a fully loaded notebook. Title, tags, folder, flags and the update time
// keep the values this object already has. The page pointers are shared with full, not cloned, so
// a change to a page shows in both notebooks.
void Notebook::adoptContent(const Notebook& full) {
    pages = full.pages;
    pdf = full.pdf;
    recordings = full.recordings;
    favoriteColors = full.favoriteColors;
    quickColors = full.quickColors;
    coverImage = full.coverImage;
    // From here on toJson works and ensureContent finishes at once. Dropping the loader also
    // releases whatever it captured.
    summaryOnly_ = false;
    contentLoader = nullptr;
}

// Rounds up to whole days: trashed 25 hours ago leaves 28 days and 23 hours, reported as 29. The
// result stays within 0 to 30, even if now lies before the trash time or far beyond the limit.
// Less than a millisecond left counts as 0, and a notebook without a trash time gives 30.
int Notebook::trashDaysRemaining(const LocalDateTime& now) const {
    if (!trashedAt)
        return 30;
    const qint64 micros = trashedAt->toEpochMicroseconds() + kTrashMicros - now.toEpochMicroseconds();
    const qint64 millis = micros / 1000;  // whole milliseconds, toward zero
    const double days = std::ceil(double(millis) / 86400000.0);
    if (days <= 0)
        return 0;
    if (days >= 30)
        return 30;
    return int(days);
}

// Joins all searched texts into one string and looks for the query as a substring, ignoring case
// by lowering both sides. An empty query matches each notebook. The string is built afresh on each
// call, without using foldedPageTexts.
bool Notebook::matches(const QString& query) const {
    if (query.isEmpty())
        return true;
    QStringList pageTexts;
    pageTexts.reserve(pages.size());
    for (const NotePagePtr& page : pages) {
        QStringList comments;
        for (const ObjectCommentPtr& comment : page->comments)
            comments.append(comment->text);
        QStringList objects;
        for (const NoteTextPtr& text : page->texts)
            objects.append(text->text);
        pageTexts.append(page->memo + QLatin1Char(' ') + comments.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                         page->searchText + QLatin1Char(' ') + objects.join(QLatin1Char(' ')));
    }
    // The parts are joined by single spaces, so a query can span two of them: the title "Bio" in
    // the folder "Lab" matches "bio lab".
    const QString text = title + QLatin1Char(' ') + folder + QLatin1Char(' ') + tags.join(QLatin1Char(' ')) +
                         QLatin1Char(' ') + pageTexts.join(QLatin1Char(' '));
    return text.toLower().contains(query.toLower());
}

// Adds up the sizes in memory of the pdf, the page images and the photos of page objects. The
// photos and the pdf are held decoded, so their base64 text in the stored form is about a third
// larger. The cover image and the recordings are not counted, and a photo present on two objects
// counts twice.
qint64 Notebook::mediaTotal() const {
    qint64 total = pdf ? pdf->size() : 0;
    for (const NotePagePtr& page : pages) {
        if (page->image)
            total += page->image->size();
        for (const NoteTextPtr& object : page->texts)
            if (object->photo)
                total += object->photo->size();
    }
    return total;
}

}  // namespace notes
