#pragma once

// The recorded pictures of the lasso being drawn, kept so that a longer lasso only adds
// its new part.

#include <QList>
#include <QPicture>

namespace notes {

class LassoPathCache {
public:
    QList<QPicture> pictures;
    qsizetype cachedPoints = 0;

    // Frees the pictures.
    void dispose() {
        pictures.clear();
        pictures.squeeze();
        cachedPoints = 0;
    }
};

}  // namespace notes
