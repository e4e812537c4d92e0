// The account completion gate, the study-goal section with its master picker, the select
// field and the crop page.

#include "ProfileFixture.h"

#include "account_ui/NotesAccountCompletionGate.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"

#include <QBuffer>
#include <QPainter>

using namespace profile_testing;
using notes::AvatarCropPage;
using notes::MasterPicker;
using notes::MatchingProfilePage;
using notes::NotesAccountCompletionGate;

namespace {

// at() throws when the body has no action, so this is only for requests that carry one.
QString actionOf(const HttpRequestRecord& request) {
    return QString::fromUtf8(std::string(parse(request.body).at("action").as_string()).c_str());
}

}  // namespace

// --- The gate -------------------------------------------------------------------------------------

class GateTest : public ProfileTest {
protected:
    // Sign-in and route have to be set up before this call, because the gate may already be in its
    // loading state when it returns. The plain QWidget stands for the library behind the gate.
    NotesAccountCompletionGate* makeGate() {
        gate = new NotesAccountCompletionGate(new QWidget, page.pageContent);
        gate->setGeometry(page.pageContent->rect());
        gate->show();
        return gate;
    }
    // The gate goes first, while the fixture it works with is still up. A test may have deleted it
    // already; the QPointer is null then, and deleting null does nothing.
    void TearDown() override {
        delete gate.data();
        ProfileTest::TearDown();
    }
    void answerProfile(const HttpResponse& response) {
        server.route(QStringLiteral("/api/profile.php"), [response](const HttpRequestRecord& request) {
            // The session picture's own fetch is not this test's business.
            if (request.hasHeader("Accept") && parse(request.body) == boost::json::object{{"action", "get"}})
                return HttpResponse::json(200, json(object({{"ok", true}})));
            return response;
        });
    }
    QPointer<NotesAccountCompletionGate> gate;
};

TEST_F(GateTest, SignedOutShowsTheLibraryAtOnceWithoutAsking) {
    makeGate();
    EXPECT_FALSE(gate->loading());
    EXPECT_FALSE(gate->spinner()->isVisible());
    testing_support::waitFor(gate->refreshed());
    settle();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(setupPage());
}

TEST_F(GateTest, ACompleteProfileIsRefreshedBehindAndAnIncompleteAnswerBringsTheSheet) {
    signInWith(true);
    answerProfile(HttpResponse::json(200, json(object({{"ok", true}, {"profile", profileOf("u1", "Aoi", false)}}))));
    makeGate();
    // The stored profile is complete, so the child is shown at once and the request runs behind
    // it. Only the answer, which says incomplete, brings the sheet.
    EXPECT_FALSE(gate->loading());
    EXPECT_TRUE(gate->child()->isVisible());
    testing_support::waitFor(gate->refreshed());
    ASSERT_TRUE(until([&] { return setupPage() != nullptr; }));
    EXPECT_TRUE(gate->sheetShown());
    EXPECT_TRUE(notes::NotesAccount::loginFlowActive());
    EXPECT_EQ(profileRequests().size(), 1);
    // The sheet cannot be dismissed: Escape leaves it in place.
    QTest::keyClick(setupPage(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(setupPage());
}

// A 401, or a 403 with the code email_not_verified, ends the session; a 500 says nothing about the
// account and keeps it. The stored profile is incomplete in each row, so the gate has to wait with
// its spinner until the answer is in.
TEST_F(GateTest, TheServiceRefusingTheAccountSignsItOut) {
    struct Case {
        HttpResponse reply;
        bool signedOut;
    };
    const QList<Case> cases{
        {HttpResponse::json(401, json(object({{"ok", false}, {"message", "期限切れ"}}))), true},
        {HttpResponse::json(403, json(object({{"ok", false}, {"code", "email_not_verified"}}))), true},
        {HttpResponse::json(500, json(object({{"ok", false}}))), false},
    };
    for (const Case& c : cases) {
        signInWith(false);
        answerProfile(c.reply);
        makeGate();
        EXPECT_TRUE(gate->loading());
        EXPECT_TRUE(gate->spinner()->isVisible());
        testing_support::waitFor(gate->refreshed());
        EXPECT_FALSE(gate->loading());
        EXPECT_EQ(!notes::NotesAccount::token().has_value(), c.signedOut) << c.reply.status;
        settle();
        // Signed out: the library, no sheet. Kept: the stored profile still needs the sheet.
        EXPECT_EQ(setupPage() != nullptr, !c.signedOut) << c.reply.status;
        if (!c.signedOut)
            break;  // the last case: the sheet stays for the rest of the test
        // Deleting clears the QPointer, so the next makeGate() starts from nothing. waitForDrain()
        // then keeps this row's sign-out from running into the next sign-in.
        delete gate.data();
        waitForDrain();
    }
}

TEST_F(GateTest, NoSecondSheetWhileALoginFlowRuns) {
    signInWith(true);
    answerProfile(HttpResponse::json(500, json(object({{"ok", false}}))));
    makeGate();
    testing_support::waitFor(gate->refreshed());
    // Raised before the profile turns incomplete; in the other order the gate would bring its
    // sheet first.
    notes::NotesAccount::setLoginFlowActive(true);
    boost::json::object update;
    update["profile"] = profileOf("u1", "Aoi", false);
    resultOf(notes::NotesAccount::remember(update));
    settle();
    EXPECT_FALSE(setupPage());
    EXPECT_FALSE(gate->sheetShown());
    // The flag belongs to NotesAccount and not to the gate, so it is lowered here before the next
    // test.
    notes::NotesAccount::setLoginFlowActive(false);
}

TEST_F(GateTest, AnotherAccountOpensTheLoginAndClosingItLeavesTheLibrarySignedOut) {
    signInWith(false);
    answerProfile(HttpResponse::json(500, json(object({{"ok", false}}))));
    makeGate();
    ASSERT_TRUE(until([&] { return setupPage() != nullptr; }));
    settle();
    click(QStringLiteral("profile-setup-another-account"));
    ASSERT_TRUE(until([&] { return screen() != nullptr; }));
    // The old account is signed out by the time the login opens, not when a new one succeeds, so
    // closing the login cannot bring it back.
    EXPECT_FALSE(notes::NotesAccount::token());
    settle();
    ASSERT_TRUE(screen()->closeWithoutLogin());
    ASSERT_TRUE(until([&] { return (screen() == nullptr || !screen()->isVisible()) && !gate->sheetShown(); }));
    settle();
    EXPECT_TRUE(setupPage() == nullptr || !setupPage()->isVisible());
    EXPECT_FALSE(notes::NotesAccount::loginFlowActive());
    EXPECT_FALSE(notes::NotesAccount::token());
    EXPECT_TRUE(gate->child()->isVisible());
}

// --- The study goals ------------------------------------------------------------------------------

class GoalsTest : public ProfileTest {
protected:
    // Returns once the first load has ended, with a profile or with an error. Works without a
    // session too, as the preview test uses it. EXPECT is used because the ASSERT macros need a
    // function returning void.
    MatchingProfilePage* makeSection(bool preview = false) {
        section = new MatchingProfilePage(notes::NotesProfileApi(notes::NotesAccount::token()), preview, page.pageContent);
        section->setGeometry(0, 0, 520, 600);
        section->show();
        EXPECT_TRUE(until([&] { return section->profile().has_value() || section->error().has_value(); }));
        return section;
    }
    void TearDown() override {
        delete section.data();
        ProfileTest::TearDown();
    }
    // The same path also serves loading and the master search, so the save requests are picked out
    // by their action, in the order sent.
    QList<boost::json::object> saves() const {
        QList<boost::json::object> bodies;
        for (const HttpRequestRecord& request : server.requests(QStringLiteral("/api/matching.php")))
            if (actionOf(request) == QLatin1String("save"))
                bodies.append(parse(request.body));
        return bodies;
    }
    QPointer<MatchingProfilePage> section;
};

TEST_F(GoalsTest, ChangesDuringASaveLeadToOneMoreSaveWithTheLastState) {
    signInWith(true);
    bool holdSaves = true;
    // Keeps the fixture's answers for the other actions. The new handler calls this copy, since a
    // call to matching would end up in itself.
    auto base = matching;
    matching = [&, base](const boost::json::object& body) {
        if (body.at("action") == "save") {
            HttpResponse response = HttpResponse::json(200, json(object({{"ok", true}})));
            response.hold = holdSaves;
            return response;
        }
        return base(body);
    };
    makeSection();
    section->chooseGoalType(QStringLiteral("university"));
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(section->saving());
    section->chooseGoalType(QStringLiteral("qualification"));
    section->chooseYear(2030);
    section->setRecommendations(true);
    // Lowered before the release, or the follow-up save would be held too and saving() would stay
    // true.
    holdSaves = false;
    server.releaseHeld();
    ASSERT_TRUE(until([&] { return !section->saving(); }));
    // Gives a surplus third save time to show up before the count.
    settle(100);
    const QList<boost::json::object> sent = saves();
    // Two saves for four changes: the first with university, the second with the type, year and
    // switch as they stood at the end.
    ASSERT_EQ(sent.size(), 2);
    const boost::json::object& last = sent[1].at("profile").as_object();
    EXPECT_EQ(last.at("goal_type"), "qualification");
    EXPECT_EQ(last.at("exam_year"), 2030);
    EXPECT_EQ(last.at("enabled"), true);
    // Keys the section does not show travel back unchanged.
    EXPECT_TRUE(last.contains("strong"));
    EXPECT_TRUE(last.contains("school_id"));
}

TEST_F(GoalsTest, AFailedSaveOffersARetryAndAnEarlierYearIsListedFirst) {
    signInWith(true);
    auto base = matching;
    bool failSaves = true;
    matching = [&, base](const boost::json::object& body) {
        if (body.at("action") == "own") {
            boost::json::object profile = MatchingProfilePage::previewProfile();
            // Year and choice come as text here; the year still has to be read as the number 2019,
            // and 77 has to lead to its label.
            profile["exam_year"] = "2019";
            profile["choices"] = boost::json::array{"77"};
            return HttpResponse::json(
                200, json(object({{"ok", true},
                                  {"profile", profile},
                                  {"labels", boost::json::array{object({{"id", "77"}, {"name", "英検"}})}}})));
        }
        // failSaves is read at each request, so the same handler lets the retry through.
        if (body.at("action") == "save" && failSaves)
            return HttpResponse::json(500, json(object({{"ok", false}})));
        return base(body);
    };
    makeSection();
    EXPECT_EQ(section->storedYear(), 2019);
    EXPECT_EQ(section->goalText(), QStringLiteral("英検"));
    // Thirteen years are offered for 2026. A stored 2019 is not among them and goes in front,
    // which makes 14; 2027 already is, so the count stays 13.
    EXPECT_EQ(MatchingProfilePage::yearsFor(2019, 2026).first(), 2019);
    EXPECT_EQ(MatchingProfilePage::yearsFor(2019, 2026).size(), 14);
    EXPECT_EQ(MatchingProfilePage::yearsFor(2027, 2026).size(), 13);
    section->setVisibility(QStringLiteral("goal_type"), true);
    ASSERT_TRUE(until([&] { return !section->saving() && section->error(); }));
    EXPECT_EQ(section->error(), QStringLiteral("保存できませんでした。もう一度お試しください。"));
    EXPECT_TRUE(section->dirty());
    auto* retry = section->findChild<QAbstractButton*>(QStringLiteral("matching-save-error"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("保存できませんでした。もう一度お試しください。 再試行"));
    failSaves = false;
    retry->click();
    ASSERT_TRUE(until([&] { return !section->saving() && !section->error(); }));
    EXPECT_FALSE(section->dirty());
    // The retry sends the change that failed, not just the profile as loaded.
    EXPECT_EQ(saves().last().at("profile").at("visibility").at("goal_type"), true);
}

TEST_F(GoalsTest, TheSearchWaitsForTheLastKeyAndDropsALateOlderAnswer) {
    signInWith(true);
    auto base = matching;
    matching = [&, base](const boost::json::object& body) {
        if (body.at("action") == "master") {
            const std::string query(body.at("query").as_string());
            boost::json::array items{object({{"id", 5}, {"name", query.empty() ? "all" : query}})};
            HttpResponse response = HttpResponse::json(200, json(object({{"ok", true}, {"items", items}})));
            response.hold = query == "eiken";  // the older search answers late
            return response;
        }
        return base(body);
    };
    auto* picker = new MasterPicker(notes::MatchingApi(notes::NotesProfileApi(notes::NotesAccount::token())),
                                    QStringLiteral("qualification"), page.pageContent);
    picker->show();
    auto searches = [&] {
        int count = 0;
        for (const HttpRequestRecord& request : server.requests(QStringLiteral("/api/matching.php")))
            count += actionOf(request) == QLatin1String("master");
        return count;
    };
    ASSERT_TRUE(until([&] { return picker->items().size() == 1; }));  // the opening search
    EXPECT_EQ(searches(), 1);
    QTest::keyClicks(picker->searchField(), QStringLiteral("eiken"));
    // Real time passes here but not the manual clock, so the typed keys have started no search
    // yet.
    settle(50);
    EXPECT_EQ(searches(), 1);
    // The delay is 300 ms: 299 must not start the search, and one more must. Five keys lead to one
    // request.
    clock.advance(299);
    settle(50);
    EXPECT_EQ(searches(), 1);
    clock.advance(1);
    ASSERT_TRUE(until([&] { return searches() == 2 && server.heldCount() == 1; }));
    // A newer search, by the search key, answers first.
    picker->searchField()->setText(QStringLiteral("toeic"));
    testing_support::waitFor(picker->search());
    EXPECT_EQ(picker->items().first().at("name"), "toeic");
    server.releaseHeld();
    // Leaves the late answer for eiken time to arrive; it must not replace the newer toeic list.
    settle(200);
    EXPECT_EQ(picker->items().first().at("name"), "toeic");
    // Adding needs a name.
    picker->searchField()->clear();
    testing_support::waitFor(picker->addQualification());
    EXPECT_EQ(picker->message(), QStringLiteral("検索欄に追加したい資格・検定名を入力してください。"));
    delete picker;
}

TEST_F(GoalsTest, PreviewAsksNothingAndAddsTheSampleId) {
    makeSection(true);
    ASSERT_TRUE(section->profile());
    section->chooseGoalType(QStringLiteral("general"));
    // In preview a choice changes the section without starting a save.
    EXPECT_FALSE(section->saving());
    EXPECT_EQ(MasterPicker::sampleItems(QStringLiteral("qualification"), QStringLiteral("検定")).size(), 2);
    EXPECT_EQ(MasterPicker::sampleItems(QStringLiteral("faculty"), QString()).first().at("id"), 1000);
    // With nullopt in place of an api the picker lists its samples; the future brings back what
    // was picked.
    QFuture<std::optional<boost::json::object>> picked =
        notes::showMasterPicker(page.pageContent, std::nullopt, QStringLiteral("qualification"));
    settle();
    auto* picker = page.window->findChild<MasterPicker*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items().size(), 3);
    // The spaces around the name are left out of the added item, as goalText() shows below.
    picker->searchField()->setText(QStringLiteral("  秘書検定 "));
    testing_support::waitFor(picker->addQualification());
    ASSERT_TRUE(until([&] { return picked.isFinished(); }));
    ASSERT_TRUE(picked.result());
    section->applyPick(*picked.result());
    EXPECT_EQ(section->firstGoal(), 9000);
    EXPECT_EQ(section->goalText(), QStringLiteral("秘書検定"));
    EXPECT_EQ(server.requestCount(), 0);
}

// --- The select field -----------------------------------------------------------------------------

TEST_F(ProfileTest, TheSelectShowsItsHintOpensOnePanelAndReportsEveryChoice) {
    QList<QVariant> reported;
    const QList<notes::NotesAccountSelectItem> items{{QStringLiteral("a"), QStringLiteral("エー")},
                                                     {QStringLiteral("b"), QStringLiteral("ビー")}};
    // zzz is none of the items, so the face shows the hint and not the value.
    auto* select = new notes::NotesAccountSelect(QStringLiteral("zzz"), items,
                                                 [&](const QVariant& value) { reported.append(value); },
                                                 page.pageContent);
    select->setGeometry(40, 40, 300, 56);
    select->show();
    EXPECT_EQ(select->faceText(), QStringLiteral("選択してください"));
    select->setHint(QStringLiteral("選んでね"));
    EXPECT_EQ(select->faceText(), QStringLiteral("選んでね"));
    select->setValue(QStringLiteral("b"));
    EXPECT_EQ(select->faceText(), QStringLiteral("ビー"));
    QFuture<void> first = select->choose();
    settle();
    EXPECT_TRUE(select->isOpen());
    // A second call while the panel is open finishes at once and adds no panel; the count below
    // would be two otherwise.
    QFuture<void> second = select->choose();
    EXPECT_TRUE(second.isFinished());
    settle();
    auto panels = page.window->findChildren<series::SeriesNotesChoices*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first()->currentRow(), 1);
    panels.first()->choose(1);  // the unchanged value
    testing_support::waitFor(first);
    EXPECT_FALSE(select->isOpen());
    // Choosing the value already set is reported, while the earlier setValue() was not, so there
    // is exactly one entry.
    EXPECT_EQ(reported, (QList<QVariant>{QStringLiteral("b")}));
    // Without a change action it does not open.
    select->setOnChanged({});
    EXPECT_TRUE(select->choose().isFinished());
    EXPECT_FALSE(select->isOpen());
    delete select;
}

// --- The crop page --------------------------------------------------------------------------------

TEST(AvatarCropRules, TheSquareTheViewAndTheDecodeBound) {
    // Zoom 1 on 3000 x 2000: the centred 2000 square; zoom 8 on 1024: a 128 square.
    EXPECT_EQ(AvatarCropPage::sourceSquareOf({3000, 2000}, 1, {1500, 1000}), QRectF(500, 0, 2000, 2000));
    // The side is the shorter edge divided by the zoom: 1024 / 8 = 128.
    EXPECT_EQ(AvatarCropPage::sourceSquareOf({1024, 1024}, 8, {512, 512}).size(), QSizeF(128, 128));
    // Far past an edge the square stops on the picture's edge.
    EXPECT_EQ(AvatarCropPage::constrained({3000, 2000}, 1, {-5000, 9000}), QPointF(1000, 1000));
    // Half of the 128 square is 64, so the centre can move between 64 and 960: 5000 is pulled back
    // to 960 and -1 up to 64.
    EXPECT_EQ(AvatarCropPage::constrained({1024, 1024}, 8, {5000, -1}), QPointF(1024 - 64, 64));
    // The first argument limits the first case (300 gives 260), the cap of 420 the second, and the
    // second argument of 200 the third.
    EXPECT_DOUBLE_EQ(AvatarCropPage::viewSideFor(300, 600), 260);
    EXPECT_DOUBLE_EQ(AvatarCropPage::viewSideFor(2000, 1200), 420);
    EXPECT_DOUBLE_EQ(AvatarCropPage::viewSideFor(700, 200), 200);
    // Over the decode bound: a JPEG is reduced in the decoder by the first power of two
    // that fits, any other format scaled to the bound.
    const QImage wide = drawnPicture({5000, 1000}, {0, 0, 10, 10}, Qt::white, Qt::black);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "JPEG", 80);
    }
    // Halving is enough: 2500 is under the bound of 4096, so the JPEG is not reduced further.
    EXPECT_EQ(AvatarCropPage::decodeBounded(jpeg).size(), QSize(2500, 500));
    for (const char* format : {"PNG", "BMP"}) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, format);
        const QSize size = AvatarCropPage::decodeBounded(encoded).size();
        EXPECT_LE(size.width(), 4096) << format;
        // At 4096 wide the height would be 819.2. Rounded to 819, five times it is 4095, so the
        // ratio is compared with a tolerance.
        EXPECT_NEAR(size.width(), size.height() * 5, 5) << format;
    }
    EXPECT_TRUE(AvatarCropPage::decodeBounded(QByteArray("nonsense")).isNull());
}

TEST_F(ProfileTest, TheCropGivesTheChosenSquareOnceAndDragsStopAtTheEdge) {
    // A 3000 x 2000 fixture: red margins around the centred green square, a blue mark
    // in the green square's top-left corner.
    QImage fixture = drawnPicture({3000, 2000}, {500, 0, 2000, 2000}, Qt::red, Qt::green);
    {
        QPainter painter(&fixture);
        painter.fillRect(QRect(500, 0, 200, 200), Qt::blue);
    }
    QFuture<std::optional<QByteArray>> shown = notes::showAvatarCropPage(page.pageContent, pngOf(fixture));
    settle();
    auto* crop = page.window->findChild<AvatarCropPage*>();
    ASSERT_TRUE(crop);
    ASSERT_TRUE(until([&] { return crop->decoded(); }));
    settle();
    EXPECT_LE(crop->viewSide(), 420);
    // A drag far to the right moves the picture right: the square stops on the left edge.
    QWidget* view = crop->view();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, middle);
    QTest::mouseMove(view, middle + QPoint(5000, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, middle + QPoint(5000, 0));
    // The square is 2000 wide, so its centre stops at x = 1000 and its left edge at 0.
    EXPECT_EQ(crop->sourceSquare(), QRectF(0, 0, 2000, 2000));
    // Back to the middle, then two quick saves.
    crop->beginGesture({0, 0});
    // At zoom 1 the view covers 2000 picture pixels, so this offset is 500 of them: with a view
    // side of 420 it is -105. Moving the picture left moves the square from x 0 to 500.
    crop->updateGesture(1, {-500 * crop->viewSide() / 2000, 0});
    EXPECT_EQ(crop->sourceSquare(), QRectF(500, 0, 2000, 2000));
    QFuture<void> saving = crop->save();
    // A save during a save finishes at once and leaves the work to the first, which delivers the
    // single result.
    QFuture<void> again = crop->save();
    EXPECT_TRUE(again.isFinished());
    EXPECT_TRUE(crop->saving());
    EXPECT_FALSE(crop->useButton()->isEnabled());
    ASSERT_TRUE(until([&] { return shown.isFinished(); }));
    ASSERT_TRUE(shown.result());
    const QImage out = QImage::fromData(*shown.result(), "PNG");
    // The 2000 square comes out as 512, a scale of 0.256, so the 200 wide blue mark covers about
    // 51 pixels and (20, 20) lies inside it.
    ASSERT_EQ(out.size(), QSize(512, 512));
    // Scaling can shift colours slightly, so each channel may differ by up to 7.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    };
    EXPECT_TRUE(near(out.pixelColor(20, 20), Qt::blue));
    EXPECT_TRUE(near(out.pixelColor(256, 256), Qt::green));
    // Points close to the left and right edges: red here would mean that the square took in a
    // margin.
    EXPECT_TRUE(near(out.pixelColor(2, 500), Qt::green));
    EXPECT_TRUE(near(out.pixelColor(509, 2), Qt::green));
}
