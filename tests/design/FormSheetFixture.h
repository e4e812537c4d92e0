#pragma once

// A window with a navigator and a page at rest, for tests of form sheets and dialogs.

#include "design/NotesFormSheet.h"
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QPalette>
#include <QPointer>

namespace notes::testing {

using series::SeriesMedia;
using series::SeriesRoute;
using series::SeriesScope;
using testing_support::ManualAnimationDriver;

// A plain coloured widget of a given size hint.
class Block : public QWidget {
public:
    explicit Block(QColor color = Qt::red, QSize hint = QSize(300, 200)) : hint_(hint) {
        QPalette palette;
        palette.setColor(QPalette::Window, color);
        setPalette(palette);
        setAutoFillBackground(true);
    }
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

// A window of a given size with a navigator and a page route at rest. The window's media
// can be set to sizes a window cannot have (599.9) and to padding.
class FormSheetFixture : public series::testing::NavigatorFixture {
protected:
    explicit FormSheetFixture(QSize size) : NavigatorFixture(size) {}

    void SetUp() override {
        NavigatorFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto page = new series::SeriesPageRoute([this](SeriesRoute&) { return pageContent = new Block(Qt::white); });
        page->settings().transitionMs = 0;
        navigator->push(page);
        driver.advanceBy(1);
    }
    void setMedia(QSizeF size, QMarginsF padding = {}, double keyboard = 0) {
        SeriesMedia media;
        media.size = size;
        media.viewInsets.setBottom(keyboard);
        media.padding = padding;
        media.viewPadding = padding;
        SeriesScope<SeriesMedia>::provide(window.get(), media);
    }
    // Opens a sheet whose content is a red block and lets it settle.
    QFuture<QVariant> open(NotesFormSheetOptions options = {}, QWidget** contentOut = nullptr) {
        QWidget* made = nullptr;
        auto future = showNotesFormSheet(pageContent, [&made] { return made = new Block; }, options);
        driver.advanceBy(400);
        if (contentOut)
            *contentOut = made;
        content = made;
        return future;
    }
    SeriesRoute* sheetRoute() const { return navigator->routes().size() > 1 ? navigator->top() : nullptr; }
    QWidget* findKeyed(const char* key) const { return window->findChild<QWidget*>(QString::fromLatin1(key)); }

    ManualAnimationDriver driver;
    QPointer<QWidget> pageContent;
    QPointer<QWidget> content;
};

}  // namespace notes::testing
