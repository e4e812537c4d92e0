/*
 * Holds one process-wide reduced-motion flag behind static functions, with an object that
 * listeners can connect to.
 */
#include "corvelle_ui/motion/SeriesMotion.h"

namespace series {

SeriesMotion* SeriesMotion::instance() {
    static SeriesMotion* motion = new SeriesMotion;  // lives as long as the process
    return motion;
}

bool SeriesMotion::reduced() { return instance()->m_reduced; }

void SeriesMotion::setReduced(bool reduced) {
    SeriesMotion* motion = instance();
    if (motion->m_reduced == reduced)
        return;
    // Stored before the signal, so that a slot calling reduced() sees the new value.
    motion->m_reduced = reduced;
    Q_EMIT motion->reducedChanged(reduced);
}

int SeriesMotion::duration(int ms, bool animated) { return animates(animated) ? std::max(ms, 0) : 0; }

}  // namespace series
