/*
 * Turns a data folder into the absolute paths the engine loads from, all fixed at construction.
 */
#include "engine/EngineProject.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

namespace {

QString programFolder() {
    // applicationDirPath() needs an application object; before one exists, the working directory
    // serves as the base.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString applicationLibraryName() {
#ifdef _WIN32
    return QStringLiteral("app.dll");
#else
    return QStringLiteral("app.so");
#endif
}

}  // namespace

EngineProject::EngineProject(const QString& dataFolder) {
    const QDir base(programFolder());
    // With the program in /opt/demo, "data" becomes /opt/demo/data; an absolute folder is kept.
    dataPath_ = QDir::cleanPath(base.absoluteFilePath(dataFolder));
    const QDir data(dataPath_);
    assetsPath_ = data.filePath(QStringLiteral("assets"));
    icuDataPath_ = data.filePath(QStringLiteral("icudtl.dat"));
    aotLibraryPath_ = data.filePath(applicationLibraryName());
}

const char* EngineProject::entrypointName() { return "corvelle_app_main"; }

}  // namespace engine
