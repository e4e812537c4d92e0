// Scenes of handwriting conversion: the review card "手書きを文字に", the settings card
// "美文字補正" with the recogniser ready and on a machine without one, and the review
// of a converted text.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/aids/HandwritingCards.h"
#include "corvelle_notes/aids/MathConversionDialog.h"
#include "corvelle_notes/design/GlassDialog.h"
#include "corvelle_notes/design/NotesSheetDialog.h"
#include "corvelle_notes/editor/EditorHandwritingHooks.h"
#include "corvelle_notes/shell/NotesActionButton.h"
#include "engine/Messenger.h"

#include <QApplication>
#include <QLabel>

namespace {

using namespace gallery;

// Puts the card on a backdrop of its own. The rectangle is in the host's coordinates, while the
// card starts at (0, 0) because its parent is now the backdrop. Through the parent chain the host
// owns both.
QWidget* cardAt(QWidget* host, QRect at, QWidget* card) {
    auto* surface = new SurfaceBackdrop;
    surface->setParent(host);
    surface->setGeometry(at);
    card->setParent(surface);
    card->setGeometry(QRect(QPoint(), at.size()));
    return card;
}

// A recogniser on the channel for the settings scene: the first card it is asked by finds
// it ready, the second finds none. The messenger stays for the gallery's run.
engine::Messenger* playRecogniser() {
    static engine::Messenger* messenger = nullptr;
    // Counts the "available" questions, not the cards, so a card that asked twice would shift the
    // answers.
    static int asked = 0;
    if (!messenger) {
        messenger = new engine::Messenger(qApp);
        messenger->setMethodHandler(QString::fromLatin1(notes::kHandwritingChannel),
                                    [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                        // The method name is tested first, so other calls leave
                                        // the counter alone and succeed. The first question makes
                                        // the count 1, which is odd, and gets true; the second
                                        // makes it 2 and gets the missing-plugin reply.
                                        if (call.method == QLatin1String("available") && ++asked % 2 == 0)
                                            reply(engine::MethodResult::missingPlugin());
                                        else
                                            reply(engine::MethodResult::success(true));
                                    });
    }
    // Starting again from zero on each call keeps the order of answers the same when the scene is
    // built more than once.
    asked = 0;
    return messenger;
}

}  // namespace

GALLERY_SCENE("handwriting review card") {
    NavigatorScene s = navigatorScene(scene);
    auto* card = new notes::HandwritingReviewCard(QStringLiteral("十口川"));
    // Picks the entry from code, so the card is shown with a choice already made.
    card->choose(QStringLiteral("Yomogi"));
    cardAt(s.host, QRect(80, 20, 420, 720), card);
    scene.settle = [] { QApplication::processEvents(); };
    return s.host;
}

GALLERY_SCENE("auto handwriting settings") {
    engine::Messenger* previous = engine::Messenger::current();
    // Installed before the cards are made, so that a question asked as early as a constructor
    // reaches the played recogniser.
    engine::Messenger::setCurrent(playRecogniser());
    NavigatorScene s = navigatorScene(scene);
    // Made before the right-hand card, to be the first to ask and so the one that finds the
    // recogniser ready.
    cardAt(s.host, QRect(40, 20, 420, 760), new notes::AutoHandwritingSettingsCard(true, QStringLiteral("Yomogi"), {}));
    cardAt(s.host, QRect(500, 20, 420, 760), new notes::AutoHandwritingSettingsCard(false, QStringLiteral("ink"), {}));
    scene.settle = [previous] {
        // Several rounds, because handling one reply can queue further events.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        // Put back only after the rounds above, since answers still on their way need the played
        // messenger. The scenes that follow then get the earlier one again.
        engine::Messenger::setCurrent(previous);
    };
    return s.host;
}

GALLERY_SCENE("converted text review") {
    NavigatorScene s = navigatorScene(scene);
    // The dialog comes from the editor's own hook, so the scene follows any change made there. It
    // sets no settle step.
    auto* dialog = notes::EditorHandwritingHooks::makeReviewDialog(QStringLiteral("十口川"));
    cardAt(s.host, QRect(120, 120, 440, 260), dialog);
    return s.host;
}

GALLERY_SCENE("math conversion dialog") {
    NavigatorScene s = navigatorScene(scene);
    cardAt(s.host, QRect(120, 40, 420, 560), notes::makeMathConversionDialog(QStringLiteral("(a+b)/2=x^2")));
    scene.settle = [] { QApplication::processEvents(); };
    return s.host;
}
