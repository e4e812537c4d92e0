// Scenes of the hidden-notes curtain: its lock card over a library page that shows
// hidden notebooks, as it first appears, while the prompt is open, and after a failed
// unlock.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "engine/Futures.h"
#include "library/HiddenNotesCurtain.h"
#include "shell/HiddenNotesAccess.h"

#include <QApplication>
#include <QPainter>

namespace {

using namespace gallery;

// A library page of notebook cards: what the curtain hides.
class HiddenNotebooksPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(32, 24, 400, 40), QStringLiteral("非表示のノート"), 24, 600,
                  role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        const QColor covers[] = {QColor(0x3E, 0x5D, 0x83), QColor(0xC0, 0x5A, 0x4A), QColor(0x4F, 0x8A, 0x5B),
                                 QColor(0xD9, 0xA4, 0x41)};
        for (int i = 0; i < 8; ++i) {
            const QRectF card(32 + (i % 4) * 190, 90 + (i / 4) * 260, 170, 230);
            p.setPen(Qt::NoPen);
            p.setBrush(covers[i % 4]);
            p.drawRoundedRect(card.adjusted(0, 0, 0, -40), 10, 10);
            paintText(p, QRectF(card.left(), card.bottom() - 34, card.width(), 30),
                      QStringLiteral("秘密のノート %1").arg(i + 1), 14, 500, role(this, &series::ColorScheme::onSurface),
                      Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
};

struct PromptsKept : QObject {
    std::vector<std::shared_ptr<QPromise<bool>>> open;
};

// A page behind a curtain whose gate is its own, with the page registered as protected.
// The prompt answers what `passes` says, or never when it is unset.
QWidget* curtainScene(gallery::SceneContext& scene, std::optional<bool> passes, bool unlock) {
    // A prompt left unanswered stays open for as long as the scene's gate lives.
    auto* prompts = new PromptsKept;
    auto* gate = new notes::HiddenNotesAccess([passes, prompts] {
        if (passes)
            return engine::readyFuture(*passes);
        prompts->open.push_back(engine::startedPromise<bool>());
        return prompts->open.back()->future();
    });
    prompts->setParent(gate);
    auto* page = new HiddenNotebooksPage;
    auto* curtain = new notes::HiddenNotesCurtain(page, *gate);
    gate->setParent(curtain);
    curtain->resize(scene.size);
    gate->protect(page);
    if (unlock) {
        scene.settle = [gate] {
            engine::startDetached(gate->unlock());
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
        };
    }
    return curtain;
}

}  // namespace

// The lock card as a protected screen opens.
GALLERY_SCENE("hidden-notes-curtain") { return curtainScene(scene, std::nullopt, false); }

// While the biometric prompt is open: "認証中…", both buttons disabled.
GALLERY_SCENE("hidden-notes-curtain-authenticating") { return curtainScene(scene, std::nullopt, true); }

// After a prompt the user did not pass: the reason below the buttons.
GALLERY_SCENE("hidden-notes-curtain-failed") { return curtainScene(scene, false, true); }
