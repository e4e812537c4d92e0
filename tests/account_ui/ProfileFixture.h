#pragma once

// The profile pages over a shown window: the login fixture's service, storage and window,
// a hand-moved application clock for the banner and the search timers, and the file
// dialog answered on its channel.

#include "LoginFixture.h"

#include "account_ui/AvatarCropPage.h"
#include "account_ui/MatchingProfilePage.h"
#include "account_ui/NotesAccountSelect.h"
#include "account_ui/ProfileSetupPage.h"
#include "engine/MethodChannel.h"
#include "support/ManualAppClock.h"

#include <QBuffer>
#include <QCborMap>
#include <QCborValue>
#include <QPainter>
#include <QTemporaryDir>

namespace profile_testing {

using namespace login_testing;

inline boost::json::object object(boost::json::object members) { return members; }

class ProfileTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        ASSERT_TRUE(files.isValid());
        platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [this](const engine::MethodCall&) {
            return engine::MethodResult::success(chosenFile ? QCborValue(*chosenFile) : QCborValue(nullptr));
        });
        // The campaign is off unless a test says otherwise; the matching profile is empty.
        server.route(QStringLiteral("/api/referrals.php"), [this](const HttpRequestRecord&) {
            return HttpResponse::json(200, json(object({{"ok", true}, {"campaign_active", campaignActive}})));
        });
        server.route(QStringLiteral("/api/matching.php"), [this](const HttpRequestRecord& request) {
            return matching(parse(request.body));
        });
    }

    // The matching service's answer to a body; tests replace it.
    std::function<HttpResponse(const boost::json::object&)> matching = [](const boost::json::object& body) {
        if (body.at("action") == "own") {
            boost::json::object profile = notes::MatchingProfilePage::previewProfile();
            return HttpResponse::json(200, json(object({{"ok", true}, {"profile", profile}, {"labels", boost::json::array()}})));
        }
        return HttpResponse::json(200, json(object({{"ok", true}, {"items", boost::json::array()}})));
    };

    // Signs in with a stored profile, complete or not.
    void signInWith(bool complete, const char* token = "tok-1") {
        notes::NotesAccount::setToken(QString::fromUtf8(token));
        boost::json::object reply;
        reply["refresh_token"] = "ref-1";
        reply["profile"] = profileOf("u1", "Aoi", complete);
        resultOf(notes::NotesAccount::remember(reply));
        settlePicture();
    }

    notes::ProfileSetupPage* openPage(bool preview = false) {
        shownPage = notes::showProfileSetup(page.pageContent, preview);
        settle();
        return setupPage();
    }
    notes::ProfileSetupPage* setupPage() const { return page.window->findChild<notes::ProfileSetupPage*>(); }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    testing_support::ManualAppClock clock;
    QTemporaryDir files;
    std::optional<QString> chosenFile;
    bool campaignActive = false;
    QFuture<std::optional<bool>> shownPage;
};

// A picture of a size filled with one colour, with a differently coloured rectangle.
inline QImage drawnPicture(QSize size, QRect inner, QColor outside, QColor inside) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(outside);
    QPainter painter(&image);
    painter.fillRect(inner, inside);
    return image;
}

inline QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace profile_testing
