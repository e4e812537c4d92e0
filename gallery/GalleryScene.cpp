/*
 * The registry is a function-local static, so registrars in other files can add scenes during
 * static initialisation, whatever order those files initialise in.
 */
#include "gallery/GalleryScene.h"

namespace gallery {

std::vector<Scene>& scenes() {
    static std::vector<Scene> registered;
    return registered;
}

QString sceneFileStem(const QString& name) {
    QString stem;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            stem += c;
        else if (!stem.isEmpty() && !stem.endsWith(u'-'))
            stem += u'-';
    }
    // A name ending in other characters still has its hyphen here: "Aid (45)" has become
    // "aid-45-".
    while (stem.endsWith(u'-'))
        stem.chop(1);
    return stem;
}

}  // namespace gallery
