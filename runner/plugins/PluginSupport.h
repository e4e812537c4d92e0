#pragma once

#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "engine/PluginRegistrar.h"

#include <QCborMap>

namespace quillvane {

// Registers a channel for a facility this platform does not have: every call is
// answered with the error "unavailable", unless `answers` knows a fitting plain
// answer for the method (for example false for "is this supported").
void RegisterUnavailableChannel(engine::PluginRegistrar* registrar, const char* channel,
                                QCborMap answers = {});

engine::MethodResult Unavailable(const QString& what);

// Reads a text argument of a call's argument map.
QString ArgumentText(const engine::MethodCall& call, const char* key);

}  // namespace quillvane
