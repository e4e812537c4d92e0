// The first-time profile form (empty, after a failed check, during the invitation
// campaign), the master picker, the crop page and the open select field.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account_ui/AvatarCropPage.h"
#include "account_ui/MatchingProfilePage.h"
#include "account_ui/NotesAccountSelect.h"
#include "account_ui/ProfileSetupPage.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

using gallery::NavigatorScene;

// A loopback service for the campaign scene: the campaign runs and the matching profile
// is the empty one. Every connection carries one request and is closed after the answer.
class SceneService : public QTcpServer {
public:
    // Answers from the event loop of the thread that made it, so replies go out only while events
    // are processed, which runFor does.
    SceneService() {
        // Port 0 lets the system choose a free port; the scene reads it back through serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // Peeking leaves the bytes in the socket, so a request that arrives in pieces
                    // is looked at again from its start at the next readyRead.
                    const QByteArray request = socket->peek(1 << 16);
                    const qsizetype end = request.indexOf("\r\n\r\n");
                    // The headers are not complete yet. The answer depends on the request line
                    // alone, so the body is not waited for.
                    if (end < 0)
                        return;
                    QByteArray body;
                    if (request.startsWith("POST /api/referrals.php"))
                        body = R"({"ok":true,"campaign_active":true})";
                    else if (request.startsWith("POST /api/matching.php"))
                        body = R"({"ok":true,"profile":{"grade":"","goal_type":"university","exam_year":2027,)"
                               R"("choices":[12],"strong":[],"weak":[],"qualifications":[],"school_id":null,)"
                               R"("visibility":{"goal_type":true},"enabled":true},"labels":[{"id":12,"name":"コルヴェル大学"}]})";
                    else
                        body = R"({"ok":true})";
                    socket->readAll();
                    // The length is counted in bytes of UTF-8, not in characters, which matters
                    // for the Japanese label in the matching answer.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                // The socket deletes itself once closed, and the connections made with it as
                // context end with it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// Advances the scene's time in steps of 20 ms and lets real events and other threads have their
// turn between them. The short sleep gives sockets and worker threads real time: 900 ms become 45
// steps and take at least 90 ms. A remainder under 20 ms is dropped.
void runFor(gallery::SceneContext& scene, int ms) {
    for (int step = 0; step < ms / 20; ++step) {
        scene.driver->advanceBy(20);
        QApplication::processEvents();
        QThread::msleep(2);
    }
}

// Builds the navigator at once but opens the form only in settle. The optional callback gets the
// page after 900 ms of scene time and is followed by another 500 ms for its changes to show.
// Settle holds the scene by reference, so the scene must outlive it.
QWidget* profileSheet(gallery::SceneContext& scene, QSize frame, bool preview,
                      std::function<void(notes::ProfileSetupPage*)> then = {}) {
    NavigatorScene s = gallery::navigatorScene(scene, frame);
    scene.settle = [s, preview, then, &scene] {
        s.navigator->setGeometry(s.frame->rect());
        std::shared_ptr<SceneService> service;
        // Lives until settle ends, so it can answer through both waits. In a preview it stays null
        // and nothing is started.
        if (!preview) {
            service = std::make_shared<SceneService>();
            // Address and token are set before the form opens, so that requests it makes from the
            // start already go to the local service.
            notes::ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service->serverPort())));
            notes::NotesAccount::setToken(QStringLiteral("gallery-token"));
        }
        (void)notes::showProfileSetup(s.navigator->top()->content(), preview);
        runFor(scene, 900);
        // The page is looked up by type and may be absent; then the callback and its wait are
        // skipped.
        auto* page = s.host->findChild<notes::ProfileSetupPage*>();
        if (page && then) {
            then(page);
            runFor(scene, 500);
        }
        // Both settings are static and would otherwise carry over into scenes shown later,
        // pointing at a service that ends with this function.
        if (!preview) {
            notes::NotesAccount::setToken(std::nullopt);
            notes::ServiceAddress::setBaseForTesting(QUrl());
        }
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("profile-setup") { return profileSheet(scene, QSize(430, 760), true); }

// The send found faults: each field with its message, and the banner of a refused send.
GALLERY_SCENE("profile-setup-errors") {
    // Validation is called directly instead of sending the form, and the banner's text is supplied
    // by hand, so both kinds of message appear without a service.
    return profileSheet(scene, QSize(430, 760), true, [](notes::ProfileSetupPage* page) {
        page->handleField()->setText(QStringLiteral("ab"));
        page->displayNameField()->setText(QStringLiteral("星\u2B50"));
        page->phoneField()->setText(QStringLiteral("1234567"));
        page->validate();
        page->showMessage(QStringLiteral("このハンドルネームは使われています。"));
    });
}

// During the campaign, filled in, scrolled to the invite code and the goals.
GALLERY_SCENE("profile-setup-campaign") {
    return profileSheet(scene, QSize(640, 780), false, [](notes::ProfileSetupPage* page) {
        page->handleField()->setText(QStringLiteral("aoi_study"));
        page->displayNameField()->setText(QStringLiteral("あおい"));
        page->setGrade(QStringLiteral("高校2年生"));
        page->phoneField()->setText(QStringLiteral("090-1234-5678"));
        // The field can be null, so it is filled only if the form has one.
        if (page->inviteCodeField())
            page->inviteCodeField()->setText(QStringLiteral("CORVELLE2025"));
        // Lets the layout take in the new contents first, because the scroll position below is
        // half of the bar's current maximum.
        QApplication::processEvents();
        page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum() / 2);
    });
}

GALLERY_SCENE("goal-master-picker") {
    NavigatorScene s = gallery::navigatorScene(scene, QSize(430, 760));
    // The search text is set and the search then started explicitly, with another 200 ms for its
    // result to appear.
    scene.settle = [s, &scene] {
        s.navigator->setGeometry(s.frame->rect());
        (void)notes::showMasterPicker(s.navigator->top()->content(), std::nullopt, QStringLiteral("qualification"));
        runFor(scene, 700);
        if (auto* picker = s.host->findChild<notes::MasterPicker*>()) {
            picker->searchField()->setText(QStringLiteral("検定"));
            (void)picker->search();
            runFor(scene, 200);
        }
        gallery::settleGlass();
    };
    return s.host;
}

GALLERY_SCENE("avatar-crop") {
    NavigatorScene s = gallery::navigatorScene(scene, QSize(430, 760));
    // The crop page takes encoded bytes, so the picture is drawn, saved as PNG in memory and
    // handed over like a chosen file.
    scene.settle = [s, &scene] {
        s.navigator->setGeometry(s.frame->rect());
        // A drawn landscape: sky, sun, hills.
        QImage picture(1600, 1000, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient sky(0, 0, 0, 1000);
            sky.setColorAt(0, QColor(0x7F, 0xB8, 0xE8));
            sky.setColorAt(1, QColor(0xF6, 0xD8, 0xA8));
            painter.fillRect(picture.rect(), sky);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFF, 0xC8, 0x4A));
            painter.drawEllipse(QPointF(1000, 380), 140, 140);
            painter.setBrush(QColor(0x4E, 0x9A, 0x5B));
            QPainterPath hills;
            hills.moveTo(0, 1000);
            hills.cubicTo(400, 560, 800, 900, 1600, 620);
            hills.lineTo(1600, 1000);
            painter.drawPath(hills);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        (void)notes::showAvatarCropPage(s.navigator->top()->content(), png);
        // Decoding finishes at its own pace, so this asks after every 40 ms of scene time and
        // gives up after 100 rounds, or 4000 ms.
        for (int i = 0; i < 100; ++i) {
            runFor(scene, 40);
            if (auto* crop = s.host->findChild<notes::AvatarCropPage*>(); crop && crop->decoded())
                break;
        }
        if (auto* crop = s.host->findChild<notes::AvatarCropPage*>()) {
            // Zooms by 1.6 about a point 70% across and 40% down the view. In a centred square of
            // the picture, from x = 300 to 1300, the sun's middle lies at 0.7 and 0.38, close to
            // that point.
            crop->zoomAbout(1.6, QPointF(crop->viewSide() * 0.7, crop->viewSide() * 0.4));
        }
        runFor(scene, 200);
    };
    return s.host;
}

// The grade select of the form, open with its scrolling choices.
GALLERY_SCENE("account-select-open") {
    // The grade is set and the form scrolled before the list opens, with events processed in
    // between so that the select is in its final place.
    return profileSheet(scene, QSize(430, 760), true, [](notes::ProfileSetupPage* page) {
        page->setGrade(QStringLiteral("高校2年生"));
        page->scrollArea()->verticalScrollBar()->setValue(160);
        QApplication::processEvents();
        (void)page->gradeSelect()->choose();
    });
}
