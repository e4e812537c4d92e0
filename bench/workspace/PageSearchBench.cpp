// The page search's costs.
//
// BM_SearchPages/{10,1000}/{0,1}: searchPages over 10 and over 1,000 notebooks of 20 pages
// each, every page with a memo, a recognised text and two text boxes, for a two-term query
// that hits one page in ten; /0 with the notebooks loaded, /1 as the library holds them
// (summary records, whose page search text joins the boxes' texts; nothing is loaded).
// Ratio to watch: the counter s_per_page of /1000/1 against /10/1 (at most 1.2: linear in
// the pages).
//
// BM_SearchKeystroke/{20,20000}: one keystroke in the search card over those 20,000 pages,
// giving 20 hits (a term of one notebook's title) and 20,000 hits (a term of every title);
// the card builds its tiles as they scroll into view. Ratio to watch: /20000 against /20
// (at most 2). Counter tiles_built: tiles the card holds after the keystroke.

#include "model/LibrarySummary.h"
#include "model/Notebook.h"
#include "workspace/PageSearch.h"
#include "workspace/PageSearchCard.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <memory>

using namespace notes;

namespace {

constexpr int kPages = 20;

QList<NotebookPtr> searchedNotebooks(int count, bool summaries = false) {
    QList<NotebookPtr> notebooks;
    notebooks.reserve(count);
    for (int n = 0; n < count; ++n) {
        NotebookOptions options;
        options.tags = {QStringLiteral("授業"), QStringLiteral("復習%1").arg(n % 7)};
        for (int p = 0; p < kPages; ++p) {
            auto page = std::make_shared<NotePage>();
            page->memo = QStringLiteral("メモ %1 ページ %2 %3").arg(n).arg(p).arg(p % 10 == 3 ? "Needle" : "hay");
            page->searchText = QStringLiteral("認識された手書きの文字 photosynthesis %1").arg(p);
            page->texts.append(std::make_shared<NoteText>(QStringLiteral("本文の箱 %1").arg(p), 0xFF161B1Au, 40, 40));
            page->texts.append(std::make_shared<NoteText>(QStringLiteral("CHLOROPLAST note"), 0xFF161B1Au, 40, 300));
            options.pages.append(page);
        }
        const QString title = n == 0 ? QStringLiteral("ノート ただひとつ") : QStringLiteral("ノート %1").arg(n);
        auto notebook = std::make_shared<Notebook>(title, std::move(options));
        notebooks.append(summaries ? Notebook::fromJson(librarySummary(notebook->toJson())) : notebook);
    }
    return notebooks;
}

void BM_SearchPages(benchmark::State& state) {
    const int count = int(state.range(0));
    const QList<NotebookPtr> notebooks = searchedNotebooks(count, state.range(1) != 0);
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<PageSearchHit> found = searchPages(notebooks, QStringLiteral("needle  Chloroplast"));
        hits = found.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.counters["s_per_page"] =
        benchmark::Counter(double(count * kPages), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchPages)->ArgsProduct({{10, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_SearchKeystroke(benchmark::State& state) {
    const bool many = state.range(0) > 20;
    static const QList<NotebookPtr> notebooks = searchedNotebooks(1000, true);
    PageSearchCardOptions inputs;
    inputs.notebooks = notebooks;
    inputs.open = [](const PageSearchHit&) {};
    auto card = std::make_unique<PageSearchCard>(std::move(inputs));
    card->resize(460, 520);
    card->show();
    QApplication::processEvents();
    // Two queries of the same hits, typed in turn: each iteration is one keystroke.
    const QString first = many ? QStringLiteral("ノ") : QStringLiteral("ただ");
    const QString second = many ? QStringLiteral("ノー") : QStringLiteral("ただひ");
    bool flip = false;
    for (auto _ : state) {
        card->field()->setText(flip ? second : first);
        flip = !flip;
        QApplication::processEvents();
    }
    state.counters["hits"] = double(card->results().pages.size());
    state.counters["tiles_built"] = double(card->grid()->builtCount());
    card.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_SearchKeystroke)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
