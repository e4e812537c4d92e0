// The app-links plug-in answers the link the program was started with.

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillvane {
namespace {

engine::MethodResult askStartLink(const std::vector<std::string>& arguments, const char* method = "getInitialLink") {
    QTemporaryDir folder;
    engine::EngineProject project(folder.path());
    project.setEntrypointArguments(arguments);
    engine::Engine engine{project};
    RegisterAppLinksPlugin(engine.registrarForPlugin(QStringLiteral("AppLinksPlugin")));
    return testing_support::waitFor(engine.messenger().invoke(QString::fromLatin1(engine::channels::kAppLinks),
                                                              QString::fromLatin1(method)));
}

TEST(AppLinksPlugin, TheStartLinkIsTheFirstArgument) {
    const std::string link = "corvellenotes://device-login/" + std::string(43, 'A') + "?ticket=" + std::string(43, 't');
    for (const char* method : {"getInitialLink", "getLatestLink"}) {
        const engine::MethodResult answer = askStartLink({link, "--second"}, method);
        ASSERT_TRUE(answer.isSuccess()) << method;
        EXPECT_EQ(answer.value().toString(), QString::fromStdString(link)) << method;
    }
}

TEST(AppLinksPlugin, WithoutArgumentsThereIsNoStartLink) {
    const engine::MethodResult answer = askStartLink({});
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_TRUE(answer.value().isNull());
}

TEST(AppLinksPlugin, OtherMethodsAreNotImplemented) {
    EXPECT_TRUE(askStartLink({}, "listen").isNotAvailable());
}

}  // namespace
}  // namespace quillvane
