// The completion steps of a login with 1 and with 100 saved accounts on the device: the
// previous session joins the saved ones, the new one is written and saved. Secure storage
// is answered in memory; the service address is a closed local port, so the picture and
// study-timer requests that the steps start end at once. The time with 100 accounts is
// meant to stay within twice the time with one.

#include "BenchAwait.h"

#include "account/AccountKeys.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "account_ui/LoginScreen.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"

#include <QCborMap>
#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Secure storage in memory, on the platform channel the account uses.
class MemoryStorage {
public:
    MemoryStorage() : messenger_(std::make_unique<engine::Messenger>()), previous_(engine::Messenger::current()) {
        engine::Messenger::setCurrent(messenger_.get());
        messenger_->setMethodHandler(QString::fromLatin1(engine::channels::kSecureStorage),
                                     [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                         const QCborMap args = call.arguments.toMap();
                                         const QString key = args.value(QStringLiteral("key")).toString();
                                         if (call.method == QLatin1String("read"))
                                             reply(engine::MethodResult::success(
                                                 values.contains(key) ? QCborValue(values.value(key)) : QCborValue(nullptr)));
                                         else if (call.method == QLatin1String("containsKey"))
                                             reply(engine::MethodResult::success(values.contains(key)));
                                         else if (call.method == QLatin1String("write")) {
                                             values.insert(key, args.value(QStringLiteral("value")).toString());
                                             reply(engine::MethodResult::success());
                                         } else if (call.method == QLatin1String("delete")) {
                                             values.remove(key);
                                             reply(engine::MethodResult::success());
                                         } else {
                                             reply(engine::MethodResult::notImplemented());
                                         }
                                     });
    }
    ~MemoryStorage() { engine::Messenger::setCurrent(previous_); }
    QHash<QString, QString> values;

private:
    std::unique_ptr<engine::Messenger> messenger_;
    engine::Messenger* previous_;
};

boost::json::object profileOf(const std::string& id) {
    return {{"public_id", id}, {"display_name", "Name " + id}, {"handle", id + "_h"}, {"profile_complete", true}};
}

void BM_FinishLogin(benchmark::State& state) {
    const int saved = int(state.range(0));
    MemoryStorage storage;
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
