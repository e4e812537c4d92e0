#pragma once

// The narrow views the editor fills for the pointer router's page contacts, the laser's
// contact, the object box's actions, the writing zoom, the photos and the hooks of the
// handwriting conversion and of the recording session, from its components and its own
// calls: those reach the editor only through what is built here. The views of the
// components the editor owns (the document, the viewport, the drafting aids, the cross-page
// contact, the shape hold, the live ink, the snapping) are its own methods, built in
// EditorViews.cpp beside these.

#include "editor/EditorHandwritingHooks.h"
#include "editor/EditorPhotos.h"
#include "editor/EditorRecordingHooks.h"
#include "editor/LaserContact.h"
#include "editor/ObjectBoxActions.h"
#include "editor/PageContactPort.h"
#include "editor/WritingZoom.h"

namespace notes {

class EditorScreenState;

LaserContactView laserContactView(EditorScreenState& editor);
ObjectBoxActionsView objectBoxActionsView(EditorScreenState& editor);
WritingZoomView writingZoomView(EditorScreenState& editor);
EditorPhotosView photosView(EditorScreenState& editor);
EditorHandwritingHooksView handwritingHooksView(EditorScreenState& editor);
EditorRecordingHooksView recordingHooksView(EditorScreenState& editor);

}  // namespace notes
