#pragma once

// What the editor uses of handwriting conversion: the automatic conversion queue, the
// sizing of a recognised text as a text box, and the cards (the settings of automatic
// conversion and the review of a converted text). The writing-aids layer provides them;
// the application installs its factory here, since the editor does not reach that layer
// itself. Without a factory an editor converts nothing and shows no conversion button.

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QFuture>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace notes {

class EditorHandwriting {
public:
    // The editor's side of the queue.
    struct Callbacks {
        // Replaces the recognised strokes of the page by the text in the font.
        std::function<QFuture<void>(const NotePagePtr&, const QList<InkPtr>&, const QString& text, const QString& font)>
            replace;
        // Recognition gave nothing or failed; the strokes stay.
        std::function<void()> failed;
        // Whether the page may still be changed now.
        std::function<bool(const NotePagePtr&)> pageCheck;
    };
    // The review card's answer: the text as typed and the chosen font key.
    struct Reviewed {
        QString text;
        QString font;
    };
    using Factory = std::function<std::unique_ptr<EditorHandwriting>(Callbacks)>;

    virtual ~EditorHandwriting() = default;

    static void setFactory(Factory factory);
    static bool installed();
    static std::unique_ptr<EditorHandwriting> create(Callbacks callbacks = {});

    // The queue.
    virtual bool enabled() const = 0;
    // Queues a new stroke of the page.
    virtual void add(const NotePagePtr& page, const InkPtr& ink) = 0;
    // Stops the timer and invalidates a running recognition.
    virtual void pause() = 0;
    // Schedules a flush one second later when strokes are queued.
    virtual void resume() = 0;
    // Stops the timer, ignores a running recognition and clears the queue.
    virtual void cancel() = 0;
    // Marks the queue disposed and cancels what is queued.
    virtual void dispose() = 0;
    // Raised by every pause, cancel and flush.
    virtual qint64 generation() const { return 0; }
    virtual QString font() const { return QStringLiteral("KleeOne"); }

    // A text box whose glyphs cover `bounds`.
    virtual QFuture<NoteTextPtr> measured(const QString& text, const QRectF& bounds, quint32 color, const QString& font,
                                          const QString& layerId, qint64 z);
    // The settings card of automatic conversion at the anchor; its changes switch the
    // queue and set its font, then call `changed`. Ends when the card closes.
    virtual QFuture<void> showSettings(QWidget* context, QWidget* anchor, std::function<void()> changed);
    // The formula check of a recognised text: the formula source chosen, or none to keep
    // the text.
    virtual QFuture<std::optional<QString>> formula(QWidget* context, const QString& text);
    // The review card of a recognised text, or none when closed without accepting.
    virtual QFuture<std::optional<Reviewed>> review(QWidget* context, const QString& text);
};

}  // namespace notes
