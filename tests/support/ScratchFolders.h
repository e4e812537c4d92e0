#pragma once

// The per-user folders of a test, benchmark or gallery run: data, configuration, cache
// and state all point at one fresh temporary folder, set before the application object
// exists, so that no store of the program (libraries, preferences, state files) reaches
// the user's own folders, whatever a test forgets to set. The folder goes with the object.
// Include this only in a program's main.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testing_support {

class ScratchFolders {
public:
    static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                 "XDG_STATE_HOME"};
    // Set for every process below a run that made its folders: a test's child process keeps
    // the folders its parent handed it (a run's own scratch, or ones the test set up on purpose).
    static constexpr const char* kMarker = "QV_SCRATCH_FOLDERS";

    ScratchFolders() {
        if (qEnvironmentVariableIsSet(kMarker))
            return;
        root_.emplace(QDir::tempPath() + QStringLiteral("/quillvane-run-XXXXXX"));
        if (!root_->isValid())
            qFatal("Cannot make a temporary folder for the run's data");
        for (const char* name : kVariables) {
            const QString path = root_->filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            qputenv(name, QFile::encodeName(path));
        }
        qputenv(kMarker, QFile::encodeName(root_->path()));
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    // The run's folder, or empty in a child that kept its parent's folders.
    QString path() const { return root_ ? root_->path() : QString(); }

private:
    std::optional<QTemporaryDir> root_;
};

}  // namespace testing_support
