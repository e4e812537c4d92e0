// The settings sheet following a change of the display mode: the index shows the new
// values and the whole sheet paints in the other theme. With 1,000 notebooks in the
// library it should cost at most 1.5 times what it costs with 10: nothing of it walks
// more of the library than the save-mode state does.

#include "app/AppearanceSettings.h"
#include "design/NotesIcon.h"
#include "model/Library.h"
#include "engine/Futures.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace notes;

template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!future.isFinished())
            QThread::usleep(50);
    }
}

// A store that keeps nothing: the catalogue lives in memory.
class MemoryStore : public LocalStore {
public:
    explicit MemoryStore(const QString& folder) : LocalStore(options(folder)) {}
    QFuture<void> save(const QString&, const QByteArray&) override { return engine::readyFuture(); }

private:
    static LocalStoreOptions options(const QString& folder) {
        LocalStoreOptions made;
        made.supportFolder = [folder] { return folder; };
        return made;
    }
};

void BM_SettingsThemeChange(benchmark::State& state) {
    QTemporaryDir folder;
    NotesIcon::setAssetsFolder(QStringLiteral("assets"));
    auto library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<MemoryStore>(folder.path())});
    for (int i = 0; i < state.range(0); ++i) {
        auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート%1").arg(i));
        notebook->autoSave = i % 2 == 0;
        await(library->createNotebook(notebook));
    }
    NotesAppearance store;
    store.setSupportFolder(folder.path());
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(1280, 800);
    auto* navigator = new series::SeriesNavigator(window.get());
    navigator->resize(window->size());
    QWidget* home = nullptr;
    auto* page = new series::SeriesPageRoute([&home](series::SeriesRoute&) { return home = new QWidget; });
    page->settings().transitionMs = 0;
    navigator->push(page);
    window->show();
    QCoreApplication::processEvents();
    (void)showAppearanceSettings(home, library, &store);
    for (int i = 0; i < 60; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(5000);
    }
    auto* settings = window->findChild<AppearanceSettings*>();
    if (!settings) {
        state.SkipWithError("the sheet did not open");
        return;
    }
    settings->toggle(QStringLiteral("保存"));
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        store.themeMode = dark ? ThemeMode::Dark : ThemeMode::Light;
        Q_EMIT store.changed();
        const QImage painted = settings->grab().toImage();
        benchmark::DoNotOptimize(painted.constBits());
    }
    state.counters["notebooks"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_SettingsThemeChange)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(40);
