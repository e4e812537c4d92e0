#pragma once

// A page written full of short dotted-paper strokes, the page the editor benchmarks write on.

#include "tests/support/SampleInkPage.h"

namespace bench_support {

inline notes::NotePagePtr writtenPage(int strokes) {
    return testing_support::sampleInkPage({
        .paper = QStringLiteral("dots"),
        .count = strokes,
        .perLine = 100,
        .step = 7.6,
        .lineHeight = 11,
        .wrapHeight = 1100,
    });
}

}  // namespace bench_support
