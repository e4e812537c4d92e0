#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace notes {

class NotePage;

// A number that changes whenever something that changes the page's look changes: its
// size, paper and rules, background image (by buffer, see bytesIdentity) and PDF page,
// its drawing layers and their visibility, every stroke (by object, geometry revision,
// depth, layer and sticky link) and the drawn fields of every page object. Comments,
// memo, bookmark, drafting aids, object locks, groups, clips, audio links and search
// text do not enter it. Previews are cached under it, so an unchanged page is served
// from the cache and a changed one is rendered again.
//
// It includes the identities of strokes and byte buffers, so it is compared only within
// one run of the program and never stored.
qint64 pageVisualRevision(const NotePage& page);

// The identity of a byte buffer: the same number for every QByteArray that shares the
// buffer (copies of one another), a new number for a buffer made anew, even with equal
// bytes. Numbers are never reused within the process, so they can key caches where an
// address could be taken by a new buffer. 0 for none and for empty bytes.
//
// While a buffer has a number, the table holds one more reference to it; an entry whose
// buffer nobody else holds any longer is dropped step by step on later calls. Safe to
// call from any thread.
quint64 bytesIdentity(const QByteArray& bytes);
quint64 bytesIdentity(const std::optional<QByteArray>& bytes);

// The number of buffers that currently have an identity (for tests).
qsizetype bytesIdentityTableSize();

}  // namespace notes
