// Scenes of the Sagebloom chat: the welcome view, a conversation with typeset answers,
// answer texts on their own, the composer's states, the coach's icons and the consent
// dialog. The chats are guest chats read from a conversation file in a temporary folder;
// nothing is sent.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/coach/AiSharingDialog.h"
#include "corvelle_notes/coach/CoachAnswerText.h"
#include "corvelle_notes/coach/CoachIcons.h"
#include "corvelle_notes/coach/DmComposer.h"
#include "corvelle_notes/coach/NotesCoachPanel.h"
#include "corvelle_notes/model/LocalStore.h"
#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using namespace gallery;

// A guest chat over a conversation file (none for an empty chat) in a folder of its own.
notes::NotesCoachPanel* guestPanel(SceneContext& scene, QWidget* host, const QByteArray& conversation) {
    // Both statics last for the whole process, so the chats of one run share this temporary
    // folder, which is deleted at exit. The counter gives each chat a subfolder (chat-1, chat-2,
    // ...), which keeps a later scene from reading an earlier scene's conversation.
    static QTemporaryDir folders;
    static int count = 0;
    const QString folder = folders.path() + QStringLiteral("/chat-%1").arg(++count);
    QDir().mkpath(folder);
    // An empty conversation writes no file at all, so the store starts on an empty folder. A given
    // one has to be on disk before the panel gets its store below.
    if (!conversation.isEmpty()) {
        QFile file(folder + QStringLiteral("/notes_guest_coach.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(conversation);
    }
    auto* panel = new notes::NotesCoachPanel({}, host);
    notes::LocalStoreOptions options;
    // The folder is captured by value because the store keeps this function after guestPanel has
    // returned.
    options.supportFolder = [folder] { return folder; };
    panel->setGuestStore(std::make_shared<notes::LocalStore>(options));
    // Centres a column 460 wide over the full height: a scene 1000 wide puts its left edge at 270.
    // A scene narrower than 460 gives a negative left edge and cuts both sides equally.
    panel->setGeometry(QRect(QPoint((scene.size.width() - 460) / 2, 0), QSize(460, scene.size.height())));
    // Loading goes on after this function returns, so the wait for it is left in the scene's
    // settle step. Scenes with more to do keep this function and call it first from their own. It
    // holds a plain pointer to the panel, so the host must still exist when it runs.
    scene.settle = [panel] {
        QElapsedTimer waited;
        waited.start();
        // Events are handled once before the state is first looked at, so that work already queued
        // can start. The wait ends when the panel is no longer loading and has a status; after
        // five seconds it ends anyway, so a chat that never loads can't hang the gallery.
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        } while ((panel->loading() || !panel->status()) && waited.elapsed() < 5000);
        QApplication::processEvents();
    };
    return panel;
}

// The host has no parent; each scene returns it as its result. It is sized here, before any child
// is added.
QWidget* themedHost(SceneContext& scene) {
    auto* host = new SurfaceBackdrop;
    host->resize(scene.size);
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    return host;
}

}  // namespace

GALLERY_SCENE("coach chat welcome") {
    QWidget* host = themedHost(scene);
    guestPanel(scene, host, {});
    return host;
}

GALLERY_SCENE("coach chat conversation") {
    QWidget* host = themedHost(scene);
    // In a raw string the backslashes reach the JSON parser as typed: \\( becomes \( in the
    // message and \n becomes a line break. The answer mixes the list marks "1.", "2)" and "-" with
    // inline and display formulas.
    const QByteArray conversation = R"json([
      {"role":"user","content":"二次方程式の解き方を教えて","created_at":"2025-01-04T15:30:00Z"},
      {"role":"assistant","content":"## 解の公式\n\\(ax^2+bx+c=0\\) の解は\n\\[x=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}\\]\n1. **判別式** \\(D=b^2-4ac\\) を調べる\n2) \\(D>0\\) なら解は二つ\n- 因数分解できるときはそちらが速い","created_at":"2025-01-04T15:30:01Z","user_reaction":"like"},
      {"role":"user","content":"ありがとう！","created_at":"2025-01-04T15:31:00Z"},
      {"role":"assistant","content":"どういたしまして。確認問題も作れます。","created_at":"2025-01-04T15:31:01Z"}
    ])json";
    guestPanel(scene, host, conversation);
    return host;
}

// The message menu over a short guest chat, the answer carrying a reaction; and the
// report sheet of that answer.
namespace {
// The answer has to stay the last message, because the menu and report scenes both open on
// messages().last().
notes::NotesCoachPanel* reactedChat(SceneContext& scene, QWidget* host) {
    const QByteArray conversation = R"json([
      {"role":"user","content":"この問題の考え方を教えて","created_at":"2025-01-04T15:30:00Z"},
      {"role":"assistant","content":"まず両辺を2で割って、\\(x^2 = 4\\) を整理します。","created_at":"2025-01-04T15:30:01Z","user_reaction":"heart"}
    ])json";
    return guestPanel(scene, host, conversation);
}
}  // namespace

// An answer proposing a plan, a flashcard deck and a timer, with its three cards.
GALLERY_SCENE("coach action cards") {
    QWidget* host = themedHost(scene);
    // The cards come from the "actions" array of the answer itself, one object per card. The
    // category ids stay the same across the cards: 1 is 数学 and 2 is 英語.
    const QByteArray conversation = R"json([
      {"role":"user","content":"来週の英語と数学の計画を立てて","created_at":"2025-01-04T15:30:00Z"},
      {"role":"assistant","content":"今週の弱点をもとに、無理のない計画を作りました。","created_at":"2025-01-04T15:30:01Z",
       "actions":[
         {"type":"study_plan","title":"今日の学習プラン","items":[
           {"category_id":1,"category":"数学","minutes":30,"material":"青チャート"},
           {"category_id":2,"category":"英語","minutes":20,"material":"ターゲット1900"}]},
         {"type":"flashcard_deck","title":"英単語 第3章","deck_name":"第3章","category_id":2,"category":"英語",
          "cards":[{"front":"abandon","back":"捨てる"},{"front":"ability","back":"能力"}],"metadata":{"complete":true,"source_count":2}},
         {"type":"timer","title":"数学の演習","category_id":1,"category":"数学","minutes":25,"material":"青チャート"}]}
    ])json";
    guestPanel(scene, host, conversation);
    return host;
}

// Two photos attached to the next question, over an empty chat.
GALLERY_SCENE("chat photo strip") {
    QWidget* host = themedHost(scene);
    notes::NotesCoachPanel* panel = guestPanel(scene, host, {});
    // The loading step is copied before scene.settle is replaced. Calling scene.settle from inside
    // the new function would call that function again without end.
    const std::function<void()> settle = scene.settle;
    scene.settle = [panel, settle] {
        settle();
        for (const QColor& color : {QColor(0x5B, 0x8D, 0xC9), QColor(0xE8, 0xA3, 0x3D)}) {
            // A new QImage has undefined pixels, so the fill has to cover it before the line is
            // drawn.
            QImage photo(640, 480, QImage::Format_RGB32);
            photo.fill(color);
            QPainter painter(&photo);
            painter.setPen(QPen(Qt::white, 12));
            painter.drawLine(80, 400, 560, 80);
            // Painting is ended before the image is encoded; otherwise the painter would still be
            // active on it during the save.
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "JPEG");
            panel->attachPhoto(bytes);
        }
        QApplication::processEvents();
    };
    return host;
}

namespace {
// The chat with a sheet opened over it by `open`, once it has loaded.
QWidget* chatWithSheet(SceneContext& scene, const std::function<void(notes::NotesCoachPanel*)>& open) {
    QWidget* host = themedHost(scene);
    notes::NotesCoachPanel* panel = reactedChat(scene, host);
    const std::function<void()> settle = scene.settle;
    // The driver and the old settle step are copied out because the new one runs after this
    // function has returned.
    testing_support::ManualAnimationDriver* driver = scene.driver;
    scene.settle = [panel, settle, driver, open] {
        settle();
        // The callbacks take messages().last(), which needs a list that isn't empty. If the chat
        // did not load in time, the scene shows it without a sheet.
        if (!panel->messages().isEmpty())
            open(panel);
        // Steps of 16 ms run until 300 is reached: 19 steps, 304 ms in all. Events are handled
        // after each step, so queued layout and painting keep up with the animation. Without a
        // driver the loop is skipped.
        for (int t = 0; t < 300 && driver; t += 16) {
            driver->advanceBy(16);
            QApplication::processEvents();
        }
    };
    return host;
}
}  // namespace

GALLERY_SCENE("coach message menu") {
    return chatWithSheet(scene, [](notes::NotesCoachPanel* panel) { (void)panel->messageMenu(panel->messages().last()); });
}

GALLERY_SCENE("coach report sheet") {
    return chatWithSheet(scene, [](notes::NotesCoachPanel* panel) { (void)panel->reportAnswer(panel->messages().last()); });
}

GALLERY_SCENE("coach answer text") {
    QWidget* host = themedHost(scene);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(40, 30, 40, 30);
    column->setSpacing(24);
    const char16_t* answers[] = {
        u"### 面積\n三角形の面積は \\(S=\\frac{1}{2}ah\\) です。\n\n- 底辺 \\(a\\)\n- 高さ \\(h\\)\n\n"
        u"\\begin{aligned} S &= \\frac{1}{2}\\cdot 6 \\cdot 4 \\\\ &= 12 \\end{aligned}",
        u"**極限**: $$\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1$$ また \\(\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\\)。"
        u"\n1) \\(\\sqrt[3]{27}=3\\)\n2) 読めない式 \\(\\foo{x}\\) は文字で表示",
        u"|x| = \\begin{cases} x & (x \\ge 0) \\\\ -x & (x < 0) \\end{cases}",
    };
    for (const char16_t* answer : answers)
        column->addWidget(new notes::CoachAnswerText(QString::fromUtf16(answer), false, host));
    column->addWidget(new notes::CoachAnswerText(QStringLiteral("選択できる表示: \\(x^2 + 1\\) と \\(a - b\\)"), true, host));
    // The stretch takes the spare height, so the answers stay together at the top.
    column->addStretch(1);
    return host;
}

GALLERY_SCENE("chat composer") {
    QWidget* host = themedHost(scene);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(60, 40, 60, 40);
    column->setSpacing(28);
    // The options arrive by value, so setting the hint and the send handler here leaves the
    // caller's copy alone. The text is set before collapse(), so the composer folds with its lines
    // already in it.
    auto add = [&](const QString& text, notes::DmComposer::Options options, bool collapse) {
        options.hintText = QStringLiteral("Sagebloomに聞く…");
        options.onSend = [] {};
        auto* composer = new notes::DmComposer(options, host);
        composer->setText(text);
        if (collapse)
            composer->collapse();
        column->addWidget(composer);
    };
    add(QString(), {}, false);
    add(QStringLiteral("この問題の考え方を教えて"), {}, false);
    add(QStringLiteral("一行目\n二行目\n三行目"), {}, false);
    // The same three lines as the composer above, so the folded and the open form can be compared.
    add(QStringLiteral("一行目\n二行目\n三行目"), {}, true);
    notes::DmComposer::Options reply;
    reply.replyPreview = QStringLiteral("解の公式を使います");
    add(QString(), reply, false);
    notes::DmComposer::Options disabled;
    disabled.enabled = false;
    add(QStringLiteral("送信中の質問"), disabled, false);
    column->addStretch(1);
    scene.settle = [driver = scene.driver] {
        driver->advanceInSteps(400);
        QApplication::processEvents();
    };
    return host;
}

namespace {

class IconSheet : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), role(this, &series::ColorScheme::surface));
        const QColor ink = role(this, &series::ColorScheme::onSurface);
        const QColor primary = role(this, &series::ColorScheme::primary);
        double x = 60;
        // x moves on by the size plus 40: 60, 180, 260, and 320 after the loop. The face in the
        // primary colour below uses that last value and so stands to the right of the smallest
        // one.
        for (const double size : {80.0, 40.0, 20.0}) {
            notes::paintSagebloomFace(painter, QRectF(x, 80, size, size), ink, false);
            notes::paintSagebloomFace(painter, QRectF(x, 200, size, size), ink, true);
            x += size + 40;
        }
        notes::paintSagebloomFace(painter, QRectF(x, 80, 40, 40), primary, false);
        notes::MediaPickerIcon::paintGlyph(painter, QRectF(60, 320, 44, 44), true, ink);
        notes::MediaPickerIcon::paintGlyph(painter, QRectF(140, 320, 44, 44), false, ink);
        notes::SendIcon::paintGlyph(painter, QRectF(220, 320, 48, 48), ink);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawEllipse(QRectF(300, 324, 40, 40));
        // The glyph shares the circle's centre: 300 + 40 / 2 and 306 + 28 / 2 are both 320, and
        // both centres are at 344 down. Moving or resizing one means adjusting the other.
        notes::SendIcon::paintGlyph(painter, QRectF(306, 330, 28, 28), Qt::white);
        paintText(painter, QRectF(60, 30, 600, 30), QStringLiteral("Sagebloom 80 / 40 / 20、あいさつ中、送信・カメラ・写真"),
                  14, 400, ink, Qt::AlignLeft | Qt::AlignVCenter);
    }
};

}  // namespace

GALLERY_SCENE("coach icons") {
    QWidget* host = themedHost(scene);
    auto* sheet = new IconSheet;
    sheet->setParent(host);
    // No layout manages the sheet, so it is given the scene's size by hand.
    sheet->resize(scene.size);
    return host;
}

GALLERY_SCENE("ai sharing dialog") {
    NavigatorScene s = navigatorScene(scene);
    scene.settle = [s, driver = scene.driver] {
        // The navigator gets the host's full area before the dialog opens over its top page, and
        // only then is the animation run forward.
        s.navigator->setGeometry(s.host->rect());
        QApplication::processEvents();
        (void)notes::askAiSharing(s.navigator->top()->content(), notes::AiSharingDialogContent{2, true, false});
        driver->advanceInSteps(500);
        QApplication::processEvents();
    };
    return s.host;
}
