#include "runner/RunnerInbox.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

namespace quillvane {

namespace {

QCborValue LinkValue(const std::optional<QString>& link) { return link ? QCborValue(*link) : QCborValue(nullptr); }

}  // namespace

// "getInitialLink" answers the first link among the start arguments (files and shortcut
// links go their own ways), "getLatestLink" the latest link received; links handed over
// by a later start go to the application as "link" calls on "corvelle/app_links/events".
void RegisterAppLinksPlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    messenger->setMethodHandler(QString::fromLatin1(engine::channels::kAppLinks),
                                [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                    const RunnerInbox& inbox = RunnerInbox::instance();
                                    if (call.method == QLatin1String("getInitialLink"))
                                        reply(engine::MethodResult::success(LinkValue(inbox.initialAppLink())));
                                    else if (call.method == QLatin1String("getLatestLink"))
                                        reply(engine::MethodResult::success(LinkValue(inbox.latestAppLink())));
                                    else
                                        reply(engine::MethodResult::notImplemented());
                                });
    QObject::connect(&RunnerInbox::instance(), &RunnerInbox::appLinkArrived, messenger,
                     [messenger](const QString& link) {
                         messenger->invokeMethod(QString::fromLatin1(engine::channels::kAppLinksEvents),
                                                 engine::MethodCall{QStringLiteral("link"), link},
                                                 [](engine::MethodResult) {});
                     });
}

}  // namespace quillvane
