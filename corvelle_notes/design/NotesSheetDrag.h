#pragma once

// The drag-to-dismiss surface, its header and the scroll surface of form sheets: the
// kit's sheet drag under the names the application uses.
//
//   NotesSheetDragSurface   content moved down by 0.75 × the drag, springs back over 280 ms;
//                           a release beyond 72 px, or beyond 12 px at more than 700 px/s
//                           downward, dismisses.
//   NotesSheetDragHeader    NotesSheetDragHeader::attach(headerStrip): the only thing that
//                           drags a surface, and only a dismissible one.
//   NotesSheetScrollSurface the header scroll fraction (offset of the direct vertical
//                           scroller / 24, 0..1) for the subtree.

#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

namespace notes {

using NotesSheetDragSurface = series::SeriesSheetDragSurface;
using NotesSheetDragHeader = series::SeriesSheetDragHeader;
using NotesSheetScrollSurface = series::SeriesSheetScrollSurface;

}  // namespace notes
