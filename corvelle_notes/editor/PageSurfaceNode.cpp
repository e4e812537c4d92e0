#include "editor/PageSurfaceNode.h"

#include "documents/PageVisualRevision.h"

#include <QCryptographicHash>
#include <QPainter>
#include <cstring>

namespace notes {

namespace {

template <class T>
void addValue(QCryptographicHash& hash, const T& value) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof(value)));
}

}  // namespace

quint64 paperHash(const NotePage& page) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(page.paper.toUtf8());
    addValue(hash, page.ruleSpacing);
    addValue(hash, page.ruleWidth);
    addValue(hash, page.ruleColor);
    addValue(hash, page.whiteboard);
    addValue(hash, page.width);
    addValue(hash, page.height);
    // The background photo by the identity of its buffer, never by its bytes: hashing a
    // large photo at every build would cost more than the paint it saves.
    addValue(hash, page.image.has_value());
    addValue(hash, bytesIdentity(page.image));
    addValue(hash, page.pdfPage.value_or(-1));
    const QByteArray digest = hash.result();
    quint64 value = 0;
    std::memcpy(&value, digest.constData(), sizeof(value));
    return value == 0 ? 1 : value;
}

InkPainterOptions PageSurfaceNode::paperOptions() {
    InkPainterOptions options;
    options.drawInk = false;
    options.showTexts = false;
    options.includeCovers = false;
    options.layered = false;
    return options;
}

PageSurfaceNode::PageSurfaceNode(const NotePagePtr& page) : InkPainterNode(page, paperOptions()) {
    setWhiteSheet(true);
    setRetained(true);
    setPointerPolicy(series::PointerPolicy::Opaque);
    paperHash_ = paperHash(*page);
    setPaintRevision(paperHash_);
}

void PageSurfaceNode::setPage(const NotePagePtr& page) {
    const quint64 hash = paperHash(*page);
    // The painter holds this page; it draws the same while the hash is the same.
    if (&painter().page() != page.get())
        setPainter(page, paperOptions(), false);
    if (hash != paperHash_) {
        paperHash_ = hash;
        setPaintRevision(hash);
    }
}

PaperShadowNode::PaperShadowNode() {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setRetained(true);
}

void PaperShadowNode::setBox(const QRectF& box) {
    if (box == box_)
        return;
    box_ = box;
    setBounds(PaperShadow::paintBounds(box));
    setPaintRevision(paintRevision() + 1);
}

void PaperShadowNode::paint(QPainter& painter, const series::CanvasPaintContext&) { shadow_.paint(painter, box_); }

}  // namespace notes
