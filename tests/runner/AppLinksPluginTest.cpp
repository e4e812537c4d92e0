// The app-links plug-in answers the link the program was started with.

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/RunnerInbox.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillvane {
namespace {

// Asks one question of a fresh engine that was started with the given arguments. They go both into
// the project and into the inbox, and the plug-in is registered before the call so that someone
// answers the channel.
engine::MethodResult askStartLink(const std::vector<std::string>& arguments, const char* method = "getInitialLink") {
    QTemporaryDir folder;
    engine::EngineProject project(folder.path());
    project.setEntrypointArguments(arguments);
    QStringList texts;
    for (const std::string& argument : arguments)
        texts << QString::fromStdString(argument);
    // The inbox is one instance for the whole process, so arguments left by an earlier call would
    // otherwise still be there.
    RunnerInbox::instance().clear();
    RunnerInbox::instance().receive(texts, folder.path(), true);
    engine::Engine engine{project};
    RegisterAppLinksPlugin(engine.registrarForPlugin(QStringLiteral("AppLinksPlugin")));
    return testing_support::waitFor(engine.messenger().invoke(QString::fromLatin1(engine::channels::kAppLinks),
                                                              QString::fromLatin1(method)));
}

TEST(AppLinksPlugin, TheStartLinkIsTheFirstArgument) {
    const std::string link = "corvellenotes://device-login/" + std::string(43, 'A') + "?ticket=" + std::string(43, 't');
    // Both methods must give the same link, and the second argument must not take its place.
    for (const char* method : {"getInitialLink", "getLatestLink"}) {
        const engine::MethodResult answer = askStartLink({link, "--second"}, method);
        ASSERT_TRUE(answer.isSuccess()) << method;
        EXPECT_EQ(answer.value().toString(), QString::fromStdString(link)) << method;
    }
}

TEST(AppLinksPlugin, WithoutLinkArgumentsThereIsNoStartLink) {
    // A file path or a shortcut link first is no start link.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"/tmp/a.cvleaf"}, {"corvellenotes://open?note=1"}}) {
        // Having no link is a successful answer with a null value, not an error, so both are
        // checked.
        const engine::MethodResult answer = askStartLink(arguments);
        ASSERT_TRUE(answer.isSuccess());
        EXPECT_TRUE(answer.value().isNull()) << (arguments.empty() ? "" : arguments.front());
    }
}

TEST(AppLinksPlugin, OtherMethodsAreNotImplemented) {
    // An unknown method must come back as not available, which is distinct from a success holding
    // null.
    EXPECT_TRUE(askStartLink({}, "listen").isNotAvailable());
}

}  // namespace
}  // namespace quillvane
