/*
 * Answers the assets folder from three sources in turn: the folder set by hand, the running
 * engine's path, then the relative "assets"; setting an empty folder clears the override.
 */
#include "shell/NotesAssets.h"

#include "engine/Engine.h"

namespace notes {

namespace {

QString& assetsOverride() {
    static QString folder;
    return folder;
}

}  // namespace

QString notesAssetsFolder() {
    if (!assetsOverride().isEmpty())
        return assetsOverride();
    if (engine::Engine* running = engine::Engine::current())
        return running->assetsPath();
    return QStringLiteral("assets");
}

void setNotesAssetsFolder(const QString& folder) { assetsOverride() = folder; }

}  // namespace notes
