// The account switcher from its opening to its first frame, with 2 and with 100 saved
// accounts on the device: the saved list is read from secure storage (answered in
// memory), a row is made for each account and the page is painted once. Ratio to watch:
// /100 against /2 (at most 3). The accounts carry no picture address, so no download is
// part of the time; counter: decodes, the pictures decoded per opening (the session's own
// picture at most once).

#include "BenchAwait.h"
#include "MemoryStorage.h"

#include "account/AccountKeys.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountSettingsKit.h"
#include "account_ui/NotesAccountSwitcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_AccountSwitcherFirstFrame(benchmark::State& state) {
    const int saved = int(state.range(0));
    bench_support::MemoryStorage storage;
    notes::ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
    notes::NotesAccount::resetForTesting();
    notes::SavedAccountPictures::instance().resetForTesting();
    boost::json::object accounts;
    for (int i = 0; i < saved; ++i) {
        const std::string id = "saved-" + std::to_string(i);
        accounts[id] = boost::json::object{
            {"token", "t-" + id},
            {"refresh", "r-" + id},
            {"id", id},
            {"profile", boost::json::object{{"public_id", id}, {"display_name", "名前 " + std::to_string(i)},
                                            {"handle", id + "_h"}, {"profile_complete", true}}}};
    }
    storage.values.insert(notes::accountkeys::kSavedAccounts, notes::servicejson::encodeText(accounts));
    QImage frame(390, 844, QImage::Format_ARGB32_Premultiplied);
    const int decodesBefore = notes::SavedAccountPictures::instance().decodeCount();
    int openings = 0;
    for (auto _ : state) {
        notes::NotesAccountSwitcher switcher;
        switcher.resize(frame.size());
        // The list arrives through the event loop.
        QEventLoop loop;
        QObject::connect(&switcher, &notes::NotesAccountSwitcher::changed, &loop, [&] {
            if (!switcher.loading())
                loop.quit();
        });
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        if (switcher.loading())
            loop.exec();
        if (!switcher.accounts() || switcher.accounts()->size() < saved) {
            state.SkipWithError("the saved accounts were not listed");
            break;
        }
        switcher.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        ++openings;
    }
    state.counters["decodes"] =
        double(notes::SavedAccountPictures::instance().decodeCount() - decodesBefore) / std::max(openings, 1);
    notes::NotesAccount::resetForTesting();
    notes::ServiceAddress::setBaseForTesting(QUrl());
}
BENCHMARK(BM_AccountSwitcherFirstFrame)->Arg(2)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
