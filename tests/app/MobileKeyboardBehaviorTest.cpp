// The app-wide keyboard behaviour: on a phone-sized window a press outside the focused field
// closes the keyboard (the field loses its focus) and a focused field inside a scroll area
// is scrolled into view; on wider windows nothing changes.

#include "app/MobileKeyboardBehavior.h"

#include "support/TestSupport.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::waitUntil;

// A window of the given size whose whole area is the behaviour around a page holding a
// field and a plain area beside it.
struct KeyboardWindow {
    QWidget window;
    MobileKeyboardBehavior* behavior = nullptr;
    QLineEdit* field = nullptr;
    QWidget* beside = nullptr;

    explicit KeyboardWindow(QSize size) {
        auto* page = new QWidget();
        field = new QLineEdit(page);
        field->setGeometry(10, 10, 200, 30);
        beside = new QWidget(page);
        beside->setGeometry(10, 100, 200, 200);
        behavior = new MobileKeyboardBehavior(page, &window);
        window.resize(size);
        behavior->setGeometry(window.rect());
        window.show();
        window.activateWindow();
        waitUntil([this] { return QApplication::activeWindow() == &window; }, 2000);
    }
};

TEST(MobileKeyboardBehavior, APressOutsideTheFieldClosesTheKeyboardOnPhonesOnly) {
    struct Case {
        const char* name;
        QSize size;
        bool keepsFocus;
    };
    const Case cases[] = {
        {"phone", QSize(390, 700), false},
        {"tablet", QSize(1000, 700), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardWindow w(c.size);
        w.field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return w.field->hasFocus(); }, 2000));
        // A press on the field itself keeps its focus everywhere.
        QMouseEvent onField(QEvent::MouseButtonPress, QPointF(5, 5), w.field->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.field, &onField);
        EXPECT_TRUE(w.field->hasFocus());
        QMouseEvent outside(QEvent::MouseButtonPress, QPointF(50, 50), w.beside->mapToGlobal(QPointF(50, 50)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.beside, &outside);
        EXPECT_EQ(w.field->hasFocus(), c.keepsFocus);
    }
}

TEST(MobileKeyboardBehavior, AFocusedFieldInAScrollAreaIsScrolledIntoViewOnPhones) {
    QWidget window;
    auto* scroll = new QScrollArea();
    auto* content = new QWidget();
    content->resize(300, 2000);
    auto* field = new QLineEdit(content);
    field->setGeometry(10, 1500, 200, 30);
    scroll->setWidget(content);
    auto* behavior = new MobileKeyboardBehavior(scroll, &window);
    window.resize(390, 700);
    behavior->setGeometry(window.rect());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }, 2000));
    testing_support::drainPostedEvents();
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() > 0; }, 2000));
    testing_support::drainPostedEvents();
    const QRect shown = QRect(field->mapTo(scroll->viewport(), QPoint()), field->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    // Only as far as needed: the field's bottom edge meets the view's.
    EXPECT_NEAR(shown.bottom(), scroll->viewport()->rect().bottom(), 1);
}

// Deleting the behaviour while its field has the focus moves the focus as the field goes;
// the behaviour, already half gone by then, hears nothing of it (the sanitizer build
// reports a call into it otherwise).
TEST(MobileKeyboardBehavior, DeletingItWhileItsFieldHasTheFocusReachesNothingOfIt) {
    for (const QSize size : {QSize(390, 700), QSize(1000, 700)}) {
        KeyboardWindow w(size);
        w.field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return w.field->hasFocus(); }, 2000));
        delete w.behavior;
        QCoreApplication::processEvents();
        EXPECT_EQ(w.window.findChild<QLineEdit*>(), nullptr);
    }
}

}  // namespace
}  // namespace notes
