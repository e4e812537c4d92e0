// The first-time profile form: its rules and filters, the send, the banner, the picture
// and the ways out.

#include "ProfileFixture.h"

#include "account/CampaignAvailability.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>

using namespace profile_testing;
using notes::ProfileSetupPage;
using Field = notes::ProfileSetupPage::Field;

namespace {

// Joins whole units, because QString(n, ch) repeats a single code unit and would split a letter
// from its combining mark. A count of zero gives an empty string.
QString repeat(const QString& unit, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

}  // namespace

// Calls the form's static rules directly, so it needs no window, account or server. An expected
// nullopt means the text is accepted.
TEST(ProfileRules, EachFieldKeepsItsFirstFailingRule) {
    const QString handleRule = QStringLiteral("半角英小文字・数字・_・.を3〜30文字で入力してください");
    const QString control = QStringLiteral("表示名に改行や制御文字は使用できません");
    const QString emoji = QStringLiteral("表示名に絵文字は使用できません");
    const QString tooLong = QStringLiteral("表示名は50文字以内で入力してください");
    const QString phone = QStringLiteral("電話番号を確認してください");
    const QString invite = QStringLiteral("招待コードは12文字で入力してください");
    // "が" as a letter and a combining mark: one user-perceived character, two code units.
    const QString combined = QStringLiteral("か\u3099");
    struct Case {
        Field field;
        QString text;
        std::optional<QString> expected;
    };
    // Limits are tried from both sides: handles of 2 and 31 characters fail while 3 and 30 pass.
    // The handle with a space at each end passes, so outer spaces do not count against it. Fifty
    // combined letters are 100 code units and still pass, 51 fail. U+0085 is a control character
    // beyond ASCII. U+2605 is a plain symbol, while U+2B50 counts as an emoji.
    const QList<Case> cases{
        {Field::Handle, QString(), QStringLiteral("ハンドルネームを入力してください")},
        {Field::Handle, QStringLiteral("ab"), handleRule},
        {Field::Handle, QStringLiteral("abc"), std::nullopt},
        {Field::Handle, QString(30, QLatin1Char('a')), std::nullopt},
        {Field::Handle, QString(31, QLatin1Char('a')), handleRule},
        {Field::Handle, QStringLiteral(" a.b_1 "), std::nullopt},
        {Field::DisplayName, QStringLiteral("  "), QStringLiteral("表示名を入力してください")},
        {Field::DisplayName, repeat(combined, 50), std::nullopt},
        {Field::DisplayName, repeat(combined, 51), tooLong},
        {Field::DisplayName, QStringLiteral("青い\t空"), control},
        {Field::DisplayName, QStringLiteral("青い\u0085空"), control},
        {Field::DisplayName, QStringLiteral("星\u2605"), std::nullopt},
        {Field::DisplayName, QStringLiteral("星\u2B50"), emoji},
        {Field::DisplayName, QStringLiteral("猫\U0001F431"), emoji},
        {Field::Phone, QString(), std::nullopt},
        {Field::Phone, QStringLiteral("1234567"), phone},
        {Field::Phone, QStringLiteral("+81 (90) 1234-5678"), std::nullopt},
        {Field::Phone, QStringLiteral("090-1234-567a"), phone},
        {Field::InviteCode, QString(), std::nullopt},
        {Field::InviteCode, QStringLiteral("ABCDEFGHIJK"), invite},
        {Field::InviteCode, QStringLiteral("ABCDEFGHIJKL"), std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<QString> got;
        // Each row goes to the rule of its field. A field without a case would leave got empty and
        // so look like accepted text.
        switch (c.field) {
        case Field::Handle:
            got = ProfileSetupPage::handleError(c.text);
            break;
        case Field::DisplayName:
            got = ProfileSetupPage::displayNameError(c.text);
            break;
        case Field::Phone:
            got = ProfileSetupPage::phoneError(c.text);
            break;
        case Field::InviteCode:
            got = ProfileSetupPage::inviteCodeError(c.text);
            break;
        }
        // The text is printed on failure because the loop gives no other sign of which row failed.
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
    }
    // The size and both ends together notice an entry that is dropped, added or moved to either
    // end of the list.
    EXPECT_EQ(ProfileSetupPage::grades().size(), 39);
    EXPECT_EQ(ProfileSetupPage::grades().first(), QStringLiteral("小学1年生"));
    EXPECT_EQ(ProfileSetupPage::grades().last(), QStringLiteral("その他"));
    // The input limit of the name counts user-perceived characters too.
    EXPECT_EQ(ProfileSetupPage::filterDisplayName(repeat(combined, 52)), repeat(combined, 50));
}

TEST_F(ProfileTest, TypingIsFilteredAndNothingIsCheckedBeforeSending) {
    signInWith(false);
    // The referral route reads this flag when a request arrives, so it has to be set before the
    // page opens and asks.
    campaignActive = true;
    ProfileSetupPage* form = openPage();
    ASSERT_TRUE(form);
    // The code field does not exist until the campaign's answer has come back, so typing into it
    // has to wait.
    ASSERT_TRUE(until([&] { return form->inviteCodeField() != nullptr; }));
    // Keys are sent one at a time so that the input filter sees them as typing. Capitals are
    // dropped from the handle, not made small: S and N vanish from "Study.Notes_01".
    QTest::keyClicks(form->handleField(), QStringLiteral("Study.Notes_01"));
    EXPECT_EQ(form->handleField()->text(), QStringLiteral("tudy.otes_01"));
    // The code field works the other way round: letters are raised to capitals and the hyphen is
    // dropped, which leaves 5 of the 12 characters needed.
    QTest::keyClicks(form->inviteCodeField(), QStringLiteral("ab-c12"));
    EXPECT_EQ(form->inviteCodeField()->text(), QStringLiteral("ABC12"));
    // Only a send validates.
    EXPECT_FALSE(form->fieldError(Field::DisplayName));
    EXPECT_FALSE(form->fieldError(Field::InviteCode));
    // At this point the name is empty, the code is too short and the handle is valid, so exactly
    // two of the three fields must report an error.
    testing_support::waitFor(form->submit());
    EXPECT_EQ(form->fieldError(Field::DisplayName), QStringLiteral("表示名を入力してください"));
    EXPECT_EQ(form->fieldError(Field::InviteCode), QStringLiteral("招待コードは12文字で入力してください"));
    EXPECT_FALSE(form->fieldError(Field::Handle));
    // A single failing field is enough to hold back the whole send, so no profile request may have
    // reached the server.
    EXPECT_TRUE(profileRequests().isEmpty());
}

TEST_F(ProfileTest, TheFormIsSentWithTheCodeInCapitalsAndClosesWithTrue) {
    signInWith(false);
    campaignActive = true;
    QByteArray sent;
    server.route(QStringLiteral("/api/profile.php"), [&](const HttpRequestRecord& request) {
        const boost::json::object body = parse(request.body);
        // Only the save body is kept, so a request with another action on the same path cannot
        // overwrite it.
        if (body.at("action") == "save")
            sent = request.body;
        // The reply has to carry a complete profile: the form closes with true on it, whereas an
        // incomplete one counts as a failed send.
        return HttpResponse::json(200, json(object({{"ok", true}, {"profile", profileOf("u1", "Aoi")}})));
    });
    ProfileSetupPage* form = openPage();
    ASSERT_TRUE(until([&] { return form->inviteCodeField() != nullptr; }));
    form->handleField()->setText(QStringLiteral("aoi_01"));
    form->displayNameField()->setText(QStringLiteral("あおい"));
    form->setGrade(QStringLiteral("高校2年生"));
    // Set in small letters and in one go, without key presses; the body must still carry capitals.
    form->inviteCodeField()->setText(QStringLiteral("abcdefghijkl"));
    testing_support::waitFor(form->submit());
    ASSERT_FALSE(sent.isEmpty());
    const boost::json::object body = parse(sent);
    EXPECT_EQ(body.at("invite_code"), "ABCDEFGHIJKL");
    EXPECT_EQ(body.at("grade"), "高校2年生");
    EXPECT_EQ(body.at("handle"), "aoi_01");
    // An empty phone number is sent as an empty string, but a picture that was not chosen leaves
    // its key out altogether.
    EXPECT_EQ(body.at("phone"), "");
    EXPECT_FALSE(body.contains("avatar_data"));
    // The future of the page is waited for separately, since the end of submit() does not by
    // itself mean that the page has closed.
    ASSERT_TRUE(until([&] { return shownPage.isFinished(); }));
    EXPECT_EQ(shownPage.result(), std::optional<bool>(true));
    EXPECT_FALSE(notes::NotesAccount::needsProfileSetup());
}

TEST_F(ProfileTest, WhenTheCampaignEndsTheCodeIsNeitherShownNorSent) {
    signInWith(false);
    campaignActive = true;
    QByteArray sent;
    server.route(QStringLiteral("/api/profile.php"), [&](const HttpRequestRecord& request) {
        if (parse(request.body).at("action") == "save")
            sent = request.body;
        return HttpResponse::json(200, json(object({{"ok", true}, {"profile", profileOf("u1", "Aoi")}})));
    });
    ProfileSetupPage* form = openPage();
    ASSERT_TRUE(until([&] { return form->inviteCodeField() != nullptr; }));
    // A full 12-character code is entered first, so its absence from the body later cannot be put
    // down to a failed rule.
    form->inviteCodeField()->setText(QStringLiteral("ABCDEFGHIJKL"));
    campaignActive = false;
    // Asking again makes the form learn of the change. Its campaign state is checked straight
    // after the load, while the removal of the field is given time.
    testing_support::waitFor(form->campaign()->load());
    EXPECT_FALSE(form->campaignActive());
    EXPECT_TRUE(until([&] { return form->inviteCodeField() == nullptr; }));
    form->handleField()->setText(QStringLiteral("aoi_01"));
    form->displayNameField()->setText(QStringLiteral("あおい"));
    testing_support::waitFor(form->submit());
    ASSERT_FALSE(sent.isEmpty());
    // The code typed earlier must be forgotten along with its field, not sent from a remembered
    // value.
    EXPECT_FALSE(parse(sent).contains("invite_code"));
}

TEST_F(ProfileTest, AFailedSendShowsItsMessageForFourSeconds) {
    signInWith(false);
    struct Case {
        HttpResponse reply;
        QString message;
    };
    const QList<Case> cases{
        // A reply whose profile is still incomplete.
        {HttpResponse::json(200, json(object({{"ok", true}, {"profile", profileOf("u1", "Aoi", false)}}))),
         QStringLiteral("プロフィールを保存できませんでした。")},
        // The service's own sentence.
        {HttpResponse::json(200, json(object({{"ok", false}, {"message", "このハンドルネームは使われています。"}}))),
         QStringLiteral("このハンドルネームは使われています。")},
    };
    ProfileSetupPage* form = openPage();
    form->handleField()->setText(QStringLiteral("aoi_01"));
    form->displayNameField()->setText(QStringLiteral("あおい"));
    // Both failures run on one form, which shows that it can be sent again after the first without
    // being opened anew.
    for (const Case& c : cases) {
        // Routing the path again replaces the previous answer, so each round meets only its own
        // reply.
        server.route(QStringLiteral("/api/profile.php"), c.reply);
        testing_support::waitFor(form->submit());
        EXPECT_EQ(form->message(), c.message);
        EXPECT_FALSE(form->busy());
        // The input must survive a failure, so that the user can correct it and retry.
        EXPECT_EQ(form->handleField()->text(), QStringLiteral("aoi_01"));
        // Time moves only by hand here. After 3999 ms the message is still there, and one more
        // millisecond completes the 4000 and clears it.
        clock.advance(3999);
        EXPECT_EQ(form->message(), c.message);
        clock.advance(1);
        EXPECT_FALSE(form->message());
    }
    // Neither failure may close the page or settle its result.
    EXPECT_FALSE(shownPage.isFinished());
}

TEST_F(ProfileTest, PreviewValidatesClosesAndSendsNothing) {
    // No account is signed in first, because a preview must work without one.
    ProfileSetupPage* form = openPage(true);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->campaign());
    // The untouched form fails on its empty handle, so the rules apply in preview as well and the
    // page stays open for the second try.
    testing_support::waitFor(form->submit());
    EXPECT_TRUE(form->fieldError(Field::Handle));
    form->handleField()->setText(QStringLiteral("aoi"));
    form->displayNameField()->setText(QStringLiteral("あおい"));
    testing_support::waitFor(form->submit());
    ASSERT_TRUE(until([&] { return shownPage.isFinished(); }));
    // An empty result sets a preview apart from a saved form (true) and from a change of account
    // (false).
    EXPECT_EQ(shownPage.result(), std::nullopt);
    // The count covers every path, so a campaign query would fail this check just as a save would.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ProfileTest, AnotherAccountSignsOutAndClosesWithFalse) {
    signInWith(false);
    ProfileSetupPage* form = openPage();
    ASSERT_TRUE(form);
    click(QStringLiteral("profile-setup-another-account"));
    ASSERT_TRUE(until([&] { return shownPage.isFinished(); }));
    EXPECT_EQ(shownPage.result(), std::optional<bool>(false));
    // The token is polled for because signing out may finish after the page has closed.
    EXPECT_TRUE(until([] { return !notes::NotesAccount::token(); }));
}

TEST_F(ProfileTest, ThePictureGoesThroughTheDialogAndTheCropAndKeepsTheSizeLimit) {
    signInWith(false);
    ProfileSetupPage* form = openPage();
    // Green covers x from 100 up to 500 over the full height, which is the centred 400 by 400
    // square of the 600 by 400 picture. A centred crop is therefore green, with red left outside.
    chosenFile = writeFile(QStringLiteral("photo.png"), pngOf(drawnPicture({600, 400}, {100, 0, 400, 400}, Qt::red, Qt::green)));
    // The future finishes only when the crop page is left, so waiting for it here would never end.
    // It is kept and awaited after the click.
    QFuture<void> selecting = form->selectAvatar();
    notes::AvatarCropPage* crop = nullptr;
    ASSERT_TRUE(until([&] { return (crop = page.window->findChild<notes::AvatarCropPage*>()) && crop->decoded(); }));
    // The arguments recorded for the first dialog call show which file types the form offered.
    const QCborMap arguments = platform.calls(QString::fromLatin1(engine::channels::kFileSelector))[0].arguments.toMap();
    const QCborMap type = arguments.value(QStringLiteral("acceptedTypes")).toArray().at(0).toMap();
    EXPECT_EQ(type.value(QStringLiteral("label")).toString(), QStringLiteral("Images"));
    EXPECT_EQ(type.value(QStringLiteral("extensions")).toArray().size(), 9);
    settle();
    crop->useButton()->click();
    testing_support::waitFor(selecting);
    ASSERT_TRUE(form->picture());
    EXPECT_EQ(form->pictureMime(), QStringLiteral("image/png"));
    const QImage chosen = QImage::fromData(*form->picture(), "PNG");
    EXPECT_EQ(chosen.size(), QSize(512, 512));
    // The middle pixel lies deep inside the green area, and PNG is lossless, so the colour can be
    // compared exactly.
    EXPECT_EQ(chosen.pixelColor(256, 256), QColor(Qt::green));

    // The size limit of what the crop gives.
    const QByteArray kept = *form->picture();
    // The bytes are no picture, since only their number matters here. One byte over the limit is
    // refused and the earlier picture stays; exactly the limit is accepted and replaces it.
    form->acceptPicture(QByteArray(ProfileSetupPage::kMaxPictureBytes + 1, 'x'));
    EXPECT_EQ(form->message(), QStringLiteral("画像サイズは3MB以下にしてください。"));
    EXPECT_EQ(form->picture(), kept);
    form->acceptPicture(QByteArray(ProfileSetupPage::kMaxPictureBytes, 'x'));
    EXPECT_EQ(form->picture()->size(), ProfileSetupPage::kMaxPictureBytes);
}

TEST_F(ProfileTest, AHugeFileIsNotReadAndAnUnreadableOneIsRefusedOnTheCropPage) {
    signInWith(false);
    ProfileSetupPage* form = openPage();
    // A sparse file just over the limit: refused before it is read.
    const QString huge = files.filePath(QStringLiteral("huge.png"));
    {
        // Resizing sets the length without writing the content, and the inner block closes the
        // file before the form looks at it.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(ProfileSetupPage::kMaxPictureFileBytes + 1));
    }
    chosenFile = huge;
    // This can be awaited at once, because a refused file opens no crop page that would need an
    // answer.
    testing_support::waitFor(form->selectAvatar());
    EXPECT_EQ(form->message(), QStringLiteral("画像を選択できませんでした。"));
    EXPECT_FALSE(page.window->findChild<notes::AvatarCropPage*>());
    // Bytes that are no picture: the crop page says so and only going back leaves it.
    chosenFile = writeFile(QStringLiteral("broken.png"), QByteArray("not a picture at all"));
    QFuture<void> selecting = form->selectAvatar();
    notes::AvatarCropPage* crop = nullptr;
    // Waits for the decoding to finish, not for decoded(), which stays false for these bytes and
    // would let the wait run out.
    ASSERT_TRUE(until([&] { return (crop = page.window->findChild<notes::AvatarCropPage*>()) && crop->decoding().isFinished(); }));
    settle();
    EXPECT_FALSE(crop->decoded());
    EXPECT_FALSE(crop->useButton()->isEnabled());
    click(QStringLiteral("avatar-crop-back"));
    // Going back ends the selection as well, but leaves the form without a picture.
    testing_support::waitFor(selecting);
    EXPECT_FALSE(form->picture());
}
