/*
 * Builds two icon buttons, cards on the left and list on the right, over a faint rounded
 * background. The button matching the layout passed in gets the primary fill; nothing here changes
 * that later, so a new layout needs a new switch. A press only reports the wanted layout through
 * onChanged.
 */
#include "library/LibraryLayoutSwitch.h"

#include "design/NotesIcon.h"
#include "library/LibraryForeground.h"
#include "library/LibraryHomeLayout.h"
#include "library/LibraryPillButton.h"

#include <QPainter>

namespace notes {

LibraryLayoutSwitch::LibraryLayoutSwitch(bool listLayout, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("library-layout-switch"));
    auto make = [&](bool list) {
        const bool active = list == listLayout;
        LibraryPillButton::Options options;
        options.tooltip = list ? QStringLiteral("一覧表示") : QStringLiteral("カード表示");
        options.key = list ? QStringLiteral("library-layout-list") : QStringLiteral("library-layout-cards");
        // The active button reports too, so onChanged must accept the layout already in use.
        options.onPressed = [onChanged, list] { onChanged(list); };
        options.boxed = false;
        options.height = 32;
        if (active)
            options.fill = library_home::kPrimaryColor;
        auto* icon = new NotesIcon(list ? QStringLiteral("view-list") : QStringLiteral("all-notes"), std::nullopt,
                                   false, 18);
        auto* button = new LibraryPillButton(icon, options, this);
        button->setFixedWidth(40);
        return button;
    };
    cards_ = make(false);
    list_ = make(true);
    // 88 by 40: the buttons span 4 to 44 and 44 to 84, leaving a margin of 4 at both ends.
    setFixedSize(2 * 40 + 8, 40);
    cards_->move(4, 4);
    list_->move(44, 4);
}

void LibraryLayoutSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = libraryForeground(this);
    fill.setAlphaF(0.07);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

}  // namespace notes
