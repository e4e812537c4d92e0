#pragma once

#include "engine/EngineExport.h"

#include <QWidget>

namespace engine {

class Engine;

// The engine's view: the application puts its root widget in it with setContent.
class QV_ENGINE_API RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(Engine* engine, QWidget* parent = nullptr);

    Engine* engine() const { return engine_; }
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    Engine* engine_;
    QWidget* content_ = nullptr;
};

}  // namespace engine
