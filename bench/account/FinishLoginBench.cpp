// The completion steps of a login with 1 and with 100 saved accounts on the device: the
// previous session joins the saved ones, the new one is written and saved. Secure storage
// is answered in memory; the service address is a closed local port, so the picture and
// study-timer requests that the steps start end at once. The time with 100 accounts is
// meant to stay within twice the time with one.

#include "BenchAwait.h"
#include "MemoryStorage.h"

#include "account/AccountKeys.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "account_ui/LoginScreen.h"

#include <benchmark/benchmark.h>

namespace {

boost::json::object profileOf(const std::string& id) {
    return {{"public_id", id}, {"display_name", "Name " + id}, {"handle", id + "_h"}, {"profile_complete", true}};
}

void BM_FinishLogin(benchmark::State& state) {
    const int saved = int(state.range(0));
    bench_support::MemoryStorage storage;
    notes::ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
    notes::NotesAccount::resetForTesting();
    boost::json::object accounts;
    for (int i = 0; i < saved; ++i) {
        const std::string id = "saved-" + std::to_string(i);
        accounts[id] = boost::json::object{{"token", "t-" + id}, {"refresh", "r-" + id}, {"name", "Name " + id},
                                           {"id", id}, {"profile", profileOf(id)}};
    }
    storage.values.insert(notes::accountkeys::kSavedAccounts,
                          notes::servicejson::encodeText(accounts));
    notes::LoginScreen screen;
    for (auto _ : state) {
        boost::json::object reply{{"access_token", "new-token"}, {"refresh_token", "new-refresh"},
                                  {"profile", profileOf("newcomer")}};
        bench_support::await(screen.finishLogin(reply));
    }
    state.counters["saved_accounts"] = saved;
    notes::NotesAccount::resetForTesting();
    notes::ServiceAddress::setBaseForTesting(QUrl());
}
BENCHMARK(BM_FinishLogin)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
