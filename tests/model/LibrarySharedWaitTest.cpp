// Waits that several callers share: the load, the trash pass and the content load of a
// notebook listed from its summary. Each caller continues from a future of its own, so
// none of them is dropped for another.

#include "LibraryTestSupport.h"

#include "engine/Async.h"

using namespace library_testing;

namespace {

// What a caller continuing from a future sees: "ok", "false" or "failed".
using Outcome = std::shared_ptr<std::optional<QString>>;

template <typename T>
QString describe(const QFuture<T>& done) {
    if (std::exception_ptr failure = engine::failureOf(done))
        return QStringLiteral("failed");
    if constexpr (std::is_same_v<T, bool>)
        return done.result() ? QStringLiteral("ok") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, std::optional<QString>>)
        return done.result() ? QStringLiteral("ok") : QStringLiteral("false");
    else
        return QStringLiteral("ok");
}

template <typename T>
Outcome continueFrom(QFuture<T> future) {
    auto outcome = std::make_shared<std::optional<QString>>();
    engine::whenDone(future, [outcome](QFuture<T> done) { *outcome = describe(done); });
    return outcome;
}

// The outcomes in order, as "ok ok ...".
std::string await(const QList<Outcome>& outcomes) {
    testing_support::waitUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& outcome) { return bool(*outcome); });
    });
    QStringList seen;
    for (const Outcome& outcome : outcomes)
        seen.append(outcome->value_or(QStringLiteral("unanswered")));
    return seen.join(QLatin1Char(' ')).toStdString();
}

// A catalogue that lists a notebook of folder "F" from its cached summary: the notebook's
// content is not loaded yet.
struct PartlyLoaded {
    LibraryFixture f;
    std::unique_ptr<Library> library;
    NotebookPtr notebook;

    PartlyLoaded() {
        const NotebookPtr written = makeNotebook(QStringLiteral("partly"), 3, {1});
        written->folder = QStringLiteral("F");
        LocalStore writer(f.storeOptions());
        store_testing::finish(writer.save(written->id(), written->toJsonText()));
        f.load();  // the first scan caches the summary
        library = f.reopen();
        f.load(*library);
        notebook = library->notebooks().first();
    }
};

}  // namespace

TEST(LibrarySharedWaits, TwoSavesOfAPartlyLoadedNotebookBothSucceed) {
    PartlyLoaded p;
    ASSERT_TRUE(p.notebook->summaryOnly());
    const QList<Outcome> saves = {continueFrom(p.library->save(p.notebook)), continueFrom(p.library->save(p.notebook))};
    EXPECT_EQ(await(saves), "ok ok");
    EXPECT_FALSE(p.notebook->summaryOnly());
    EXPECT_FALSE(p.library->error());
}

TEST(LibrarySharedWaits, OverlappingLoadsOpeningsSavesAndFolderChangesAllSucceed) {
    PartlyLoaded p;
    ASSERT_TRUE(p.notebook->summaryOnly());
    const QList<Outcome> outcomes = {
        continueFrom(p.library->ensureLoaded(p.notebook)),
        continueFrom(p.notebook->ensureContent()),  // an opening
        continueFrom(p.library->saveFull(p.notebook, false)),
        continueFrom(p.library->ensureLoaded(p.notebook)),
        continueFrom(p.library->renameFolderWithId(QStringLiteral("F"), QStringLiteral("G"))),
        continueFrom(p.library->save(p.notebook)),
    };
    EXPECT_EQ(await(outcomes), "ok ok ok ok ok ok");
    EXPECT_FALSE(p.notebook->summaryOnly());
    EXPECT_EQ(p.notebook->folder.toStdString(), "G");
    EXPECT_FALSE(p.library->error());
}

TEST(LibrarySharedWaits, EveryCallerOfARunningLoadOrTrashPassIsAnswered) {
    LibraryFixture f;
    const QList<Outcome> loads = {continueFrom(f.library->load()), continueFrom(f.library->load())};
    EXPECT_EQ(await(loads), "ok ok");
    // A trashed notebook without a trash date: the pass writes the date, so it runs on.
    const NotebookPtr trashed = makeNotebook(QStringLiteral("trashed"));
    trashed->deleted = true;
    ASSERT_TRUE(f.wait(f.library->save(trashed)));
    const QList<Outcome> passes = {continueFrom(f.library->expireTrash()), continueFrom(f.library->expireTrash())};
    EXPECT_EQ(await(passes), "ok ok");
    EXPECT_TRUE(trashed->trashedAt);
}
