/*
 * Turns the tool in use and the spot a pointer touched into the contact object that acts on the
 * page. For one pointer-down, plan() tells what to prepare, startPoint() and the aid functions
 * settle the page point, under() notes a sticky note beneath it, make() builds the contact and
 * wrap() encloses it in a sticky-note tap if one was found. The factory holds only references to
 * the port and the router. The views it hands out refer to those same objects, many through
 * lambdas that read a setting when called, so both must outlive the contacts.
 */
#include "editor/ContactFactory.h"

#include "editor/AidTrace.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHistory.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "editor/EraserContact.h"
#include "editor/FillContact.h"
#include "editor/InkContact.h"
#include "editor/LaserContact.h"
#include "editor/LassoContact.h"
#include "editor/LiveInk.h"
#include "editor/PageContactPort.h"
#include "editor/PointerRouter.h"
#include "editor/SelectionTransformContact.h"
#include "editor/StickyContact.h"
#include "editor/TextTapContact.h"
#include "ink/PenSampleReader.h"
#include "shell/NotesAppearance.h"

namespace notes {

bool ContactFactory::actsImmediately(Tool tool) { return tool == Tool::fill; }

// The order of the tests decides: hand and fill are answered before the laser is asked, so the
// laser never gives them a plan. For the other tools a lit laser yields the default plan with all
// three flags false, so a pen opens no ink record and counts as no stroke while it is on.
std::optional<ContactFactory::Plan> ContactFactory::plan(Tool tool) const {
    // The hand only moves the view, the laser on or not; the fill acts at once.
    if (tool == Tool::hand || tool == Tool::fill)
        return std::nullopt;
    // With the laser on, every other tool's contact traces the laser's trail.
    if (port_.tools.laserOn())
        return Plan{};
    // There is no default label, so a compiler that checks enum switches can point here when a
    // tool is added without a case.
    switch (tool) {
    case Tool::pen:
    case Tool::marker:
    case Tool::cover:
    case Tool::line:
        return Plan{.inkRecord = true, .stroke = true};
    case Tool::eraser:
        // The eraser needs the record for the strokes it removes, but `stroke` stays false because
        // it draws none.
        return Plan{.inkRecord = true};
    case Tool::select:
        return Plan{};
    case Tool::text:
    case Tool::sticky:
        return Plan{.endsAtDown = true};
    case Tool::hand:
    case Tool::fill:
        break;
    }
    return std::nullopt;
}

QPointF ContactFactory::startPoint(Tool tool, QPointF point) const {
    // With the laser on, make() builds a laser contact even for the line tool, so its start is
    // left unsnapped.
    if (port_.tools.laserOn() || tool != Tool::line)
        return point;
    return port_.snapping.writingSnap(point);
}

void ContactFactory::beginAidTrace(const NotePage& page, QPointF point) const {
    if (page.draftingAids.isEmpty())
        port_.aids.dropAidTrace();
    else
        port_.aids.beginAidTrace(point);
}

QPointF ContactFactory::aidPoint(const NotePage& page, QPointF point) const {
    if (page.draftingAids.isEmpty())
        return point;
    // The second argument is whether a live stroke exists at the moment of the call, so the answer
    // can depend on when this is asked.
    return port_.aids.strokePoint(point, router_.liveInk() != nullptr);
}

std::unique_ptr<Contact> ContactFactory::make(Tool tool, const ContactStart& start) const {
    // Captured by reference, this local stands for the port object itself, so the lambdas stay
    // valid after the function returns and do not hold the factory.
    const PageContactPort& port = port_;
    if (tool == Tool::fill)
        return std::make_unique<FillContact>(FillContactView{.busy = [&port] { return port.document.busy(); }, .fillAt = port.fillAt}, start);
    if (port.tools.laserOn())
        return std::make_unique<LaserContact>(port.laserView(), start);
    switch (tool) {
    case Tool::pen:
        return std::make_unique<InkContact>(inkView(start), InkContact::Style{.pen = true}, start);
    case Tool::marker:
        return std::make_unique<InkContact>(inkView(start), InkContact::Style{.marker = true}, start);
    case Tool::cover:
        return std::make_unique<InkContact>(inkView(start), InkContact::Style{.cover = true}, start);
    case Tool::line:
        return std::make_unique<InkContact>(inkView(start), InkContact::Style{.straight = true}, start);
    case Tool::eraser:
        return std::make_unique<EraserContact>(eraserView(), start);
    case Tool::select:
        return std::make_unique<LassoContact>(LassoContactView{port.document, port.selection, port.tools}, start);
    case Tool::text:
        return std::make_unique<TextTapContact>(port.editText, start);
    case Tool::sticky:
        return std::make_unique<StickyContact>(port.editText, start);
    case Tool::hand:
    case Tool::fill:
        break;
    }
    return nullptr;
}

ContactFactory::Under ContactFactory::under(const NotePage& page, const PointerSample& sample) const {
    Under under;
    // A pen tool's pointer-down on a sticky note of a page that takes ink (a page without
    // objects has none).
    if (page.texts.isEmpty() || !port_.tools.isPenTool() || !page.canWrite())
        return under;
    under.stickyTap_ = StickyTap::at(page, sample);
    if (under.stickyTap_)
        port_.history.setMark(EditorHistory::Mark::stickyTap);
    return under;
}

// Takes both arguments over: without a sticky tap the contact comes back as it is, null included;
// otherwise it is moved into the tap's contact together with the tap.
std::unique_ptr<Contact> ContactFactory::wrap(Under under, std::unique_ptr<Contact> contact) const {
    if (!under.stickyTap_)
        return contact;
    const PageContactPort& port = port_;
    PointerRouter& router = router_;
    return std::make_unique<StickyTapContact>(
        StickyTapContactView{
            .history = port.history,
            .page = [&port] { return port.document.page(); },
            .penChosen = [&port] { return port.tools.editing() && port.tools.isPenTool(); },
            .joined = [&router](qint64 pointer) { return router.othersDown(pointer) > 1 || router.pinching(); },
            .takeBack =
                [&port, &router] {
                    // Clears what the pointer-down left outside the contact, so that a tap which
                    // opens the note leaves no double-tap anchor, aid trace, pan or open ink
                    // checkpoint behind.
                    router.doubleTap().forget();
                    port.aids.dropAidTrace();
                    router.dropPan();
                    port.document.finishInkCheckpoint(true);
                },
            .open = [&port](const NoteTextPtr& note) { port.change([&] { port.editNote(note); }); },
            .resume =
                [&port] {
                    port.live.syncInkActivity(true);
                    if (EditorHandwriting* queue = port.handwriting.get())
                        queue->resume();
                },
        },
        std::move(*under.stickyTap_), std::move(contact));
}

namespace {

// The size of the page an ink contact starts on, when the strip shows it as the current page;
// none for a stroke begun by the cross-page routing, which goes on through it at every sample.
std::optional<QSizeF> startPageSize(const PageContactPort& port, const ContactStart& start) {
    if (port.crossPage.crossRouting() || !start.pageShown)
        return std::nullopt;
    const NotePagePtr page = port.document.page();
    // The negated comparisons also turn away a NaN side, which a plain test for zero or less would
    // let through.
    if (!page || !(page->width > 0) || !(page->height > 0))
        return std::nullopt;
    return QSizeF(page->width, page->height);
}

}  // namespace

PenReadingSettings ContactFactory::penReading(const EditorTools& tools) {
    return PenReadingSettings{.kind = tools.penKind(),
                              .sensitivity = tools.penSensitivity(),
                              .pressureCurve = NotesAppearance::instance().pressureCurve};
}

// Works on state kept in `samples`, so one stroke has to use the same reader throughout and pass
// its events in order, the pointer-down first.
double ContactFactory::penWidthPressure(PenSampleReader& samples, const EditorTools& tools,
                                        const series::PointerEvent& event) {
    const PenReadingSettings reading = penReading(tools);
    const PenInput sample = PointerSample::of(event, {}).penInput();
    if (event.isDown())
        samples.startBrush(reading, sample);
    return samples.widthPressure(reading, sample);
}

QPointF ContactFactory::penNib(const EditorTools& tools, const series::PointerEvent& event) {
    return PenSampleReader::nib(penReading(tools), PointerSample::of(event, {}).penInput());
}

InkContactView ContactFactory::inkView(const ContactStart& start) const {
    const PageContactPort& port = port_;
    EditorTools& tools = port.tools;
    // Most settings go in as lambdas and are read when the contact asks; startPageSize is worked
    // out once, here. The recording and handwriting lambdas refer to the port's own smart
    // pointers, so they follow a replacement and give null while the pointer is empty.
    return InkContactView{
        .router = router_,
        .history = port.history,
        .document = port.document,
        .holdShape = port.holdShape,
        .pen = [&tools] {
            return InkPen{.kind = tools.penKind(), .color = tools.penColor(), .width = tools.penWidth(),
                          .linePattern = tools.linePattern()};
        },
        .laserOn = [&tools] { return tools.laserOn(); },
        .viewScale = [&viewport = port.viewport] { return viewport.viewScale(); },
        .snapping = port.snapping,
        .samples = port.penSamples,
        .reading = [&tools] { return penReading(tools); },
        .aids = port.aids,
        .liveRepaint = port.liveRepaint,
        .crossPage = port.crossPage,
        .startPageSize = startPageSize(port, start),
        .recording = [&recording = port.recording] { return recording.get(); },
        .handwriting = [&handwriting = port.handwriting] { return handwriting.get(); }};
}

// Mode and width are read at each call, so a change made while the eraser is down reaches it when
// it next asks. The width comes from penWidth(), the getter the pen's view uses too.
EraserContactView ContactFactory::eraserView() const {
    const PageContactPort& port = port_;
    EditorTools& tools = port.tools;
    return EraserContactView{.document = port.document,
                             .history = port.history,
                             .mode = [&tools] { return tools.eraserMode(); },
                             .width = [&tools] { return tools.penWidth(); },
                             .returnFromEraser = port.returnFromEraser};
}

bool ContactFactory::writesInk(Tool tool) { return EditorTools::writesInk(tool); }

// Judges by the tool alone: unlike plan() and make(), it does not ask whether the laser is on.
bool ContactFactory::crossesPages(Tool tool) {
    return EditorTools::writesInk(tool) || EditorTools::erases(tool) || EditorTools::selects(tool);
}

std::unique_ptr<SelectionTransformContact> ContactFactory::selectionControl(SelectionControl control,
                                                                          qint64 pointer) const {
    const PageContactPort& port = port_;
    // What is dragged never snaps to itself.
    QSet<const NoteText*> objects;
    for (const NoteTextPtr& object : port.selection.selectedObjects())
        objects.insert(object.get());
    QSet<const Ink*> inks;
    const NotePagePtr current = port.document.page();
    const QList<InkPtr>& pageInk = current->ink;
    // An index outside the page's ink is skipped, not an error: on a page with three strokes, -1
    // and 3 are passed over and 0 to 2 are used.
    for (const int index : port.selection.selectedInks())
        if (index >= 0 && index < pageInk.size())
            inks.insert(pageInk[index].get());
    PointerRouter& router = router_;
    return std::make_unique<SelectionTransformContact>(
        SelectionTransformContactView{.selection = port.selection,
                                      .twoTouches = [&router] { return router.touchPointers().size() >= 2; },
                                      .snap = port.snapping.writingSnapper(objects, inks)},
        control, pointer);
}

}  // namespace notes
