/*
 * Both accessors read through the engine pointer at call time, so it must be non-null.
 */
#include "engine/PluginRegistrar.h"

#include "engine/Engine.h"
#include "engine/RootView.h"

namespace engine {

Messenger* PluginRegistrar::messenger() const { return &engine_->messenger(); }
QWidget* PluginRegistrar::view() const { return engine_->view(); }

}  // namespace engine
