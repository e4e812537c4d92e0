#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QDesktopServices>
#include <QUrl>

namespace quillvane {

namespace {

// Only addresses an outside application can open: web pages and mail.
bool Launchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"));
}

}  // namespace

// Opens addresses in the external application ("launch" {url} -> bool, "canLaunch" {url} -> bool).
void RegisterUrlLauncherPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kUrlLauncher),
        [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            const QUrl url(ArgumentText(call, "url"));
            if (call.method == QLatin1String("canLaunch")) {
                reply(engine::MethodResult::success(Launchable(url)));
            } else if (call.method == QLatin1String("launch")) {
                reply(engine::MethodResult::success(Launchable(url) && QDesktopServices::openUrl(url)));
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
}

}  // namespace quillvane
