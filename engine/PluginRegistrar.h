#pragma once

#include "engine/EngineExport.h"

#include <QString>

class QWidget;

namespace engine {

class Engine;
class Messenger;

// Handed to a plug-in when it registers: its messenger and the view it serves.
class QV_ENGINE_API PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, QString name) : engine_(engine), name_(std::move(name)) {}

    const QString& name() const { return name_; }
    Engine* engine() const { return engine_; }
    Messenger* messenger() const;
    // The engine's view, or nullptr before it exists.
    QWidget* view() const;

private:
    Engine* engine_;
    QString name_;
};

}  // namespace engine
