#pragma once

#include "engine/EngineExport.h"

#include <QString>
#include <string>
#include <vector>

namespace engine {

// What the engine is started on: the data folder with the application library and
// its assets, and the arguments handed to the application's entry point.
class QV_ENGINE_API EngineProject {
public:
    // dataFolder is relative to the program's folder unless absolute.
    explicit EngineProject(const QString& dataFolder);

    QString dataPath() const { return dataPath_; }
    QString assetsPath() const { return assetsPath_; }
    QString icuDataPath() const { return icuDataPath_; }
    QString aotLibraryPath() const { return aotLibraryPath_; }

    const std::vector<std::string>& entrypointArguments() const { return arguments_; }
    void setEntrypointArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    // The name of the application library's exported C entry point.
    static const char* entrypointName();

private:
    QString dataPath_;
    QString assetsPath_;
    QString icuDataPath_;
    QString aotLibraryPath_;
    std::vector<std::string> arguments_;
};

}  // namespace engine
