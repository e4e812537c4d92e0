/*
 * Turns a description of the selection and a set of callbacks into a row of buttons, and works out
 * where the bar floats. setContent is the way in: it asks labels() which buttons to show and
 * enabled() which can be pressed, then rebuilds the row if either answer differs from the stored
 * one. The label text is also the identity of an action, from the choice of buttons through the
 * icon to the press. placement() is a pure calculation and moves nothing itself.
 */
#include "editor/LassoActionBar.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/SelectionButton.h"
#include "design/SelectionToolbar.h"
#include "editor/NoteDegrees.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace notes {

LassoActionBar::LassoActionBar(QWidget* parent) : QWidget(parent) {
    setObjectName(kKey);
    setAttribute(Qt::WA_TranslucentBackground);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(kRowKey);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own fixed width, so when placement() gives the bar less room than the
    // buttons need, the rest can be scrolled to.
    scroll_->setWidgetResizable(false);
    scroll_->setFixedHeight(int(kButton));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    toolbar_ = new SelectionToolbar(scroll_, angleLabel(0), this);
}

QWidget* LassoActionBar::row() const { return scroll_; }

QStringList LassoActionBar::labels(const LassoBarContent& c, const LassoBarActions& a) {
    QStringList shown;
    if (a.coach)
        shown << kCoach;
    // The coach can stand alone; the buttons below need a selected stroke or object.
    if (!c.items)
        return shown;
    if (c.cover && a.toggleCovers)
        shown << kCovers;
    if (c.objects && a.organise)
        shown << kOrganise;
    if (a.copy)
        shown << kCopy;
    if (c.strokeOrShape && a.recolor)
        shown << kColor;
    if (a.layers)
        shown << kLayers;
    if (a.remove)
        shown << kDelete;
    return shown;
}

// A locked selection still shows colour and delete, but disabled; the other buttons ignore the
// lock.
bool LassoActionBar::enabled(const QString& label, const LassoBarContent& content) {
    return !(content.locked && (label == kDelete || label == kColor));
}

// Example: 5 buttons on an 800 x 600 stack without insets, not a phone, anchor (100, 50). The
// width is 5 * 44 = 220; left would be -10 and is raised to 8; top would be -40 and is raised to
// 8.
QRectF LassoActionBar::placement(QPointF anchor, QSizeF stack, const QMarginsF& insets, bool phone, int buttons) {
    const double b = std::max(0.0, std::min(kButton * buttons, stack.width() - insets.left() - insets.right() - 16));
    const double m = phone ? 16 : 8;
    const double minLeft = insets.left() + m;
    // std::clamp needs an upper bound no lower than the lower one. On a phone stack 300 wide with
    // 7 buttons the width is 284 and the upper bound 8, below minLeft 16, so max lifts it to 16.
    const double left = std::clamp(anchor.x() - b / 2, minLeft, std::max(minLeft, stack.width() - insets.right() - b - 8));
    const double minTop = insets.top() + 8;
    const double top = std::clamp(anchor.y() - 90, minTop, std::max(minTop, stack.height() - insets.bottom() - 74));
    return QRectF(left, top, b, kHeight);
}

QString LassoActionBar::angleLabel(double radians) { return QString::number(signedNoteDegrees(radians)) + u'°'; }

void LassoActionBar::setContent(const LassoBarContent& content, const LassoBarActions& actions) {
    // Stored ahead of the early return below, so buttons that are kept still call the newest
    // actions.
    actions_ = actions;
    toolbar_->setLabel(angleLabel(content.angle));
    const QStringList shown = labels(content, actions);
    QList<bool> on;
    for (const QString& label : shown)
        on.append(enabled(label, content));
    // The widget test matters on the first call: with no buttons to show, both lists equal their
    // empty initial values although no row has been built.
    if (shown == shown_ && on == shownEnabled_ && scroll_->widget())
        return;
    shown_ = shown;
    shownEnabled_ = on;
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString& label = shown[i];
        // The actions are read when pressed, so that a rebuilt bar calls the newest ones.
        std::function<void()> press;
        if (on[i]) {
            press = [this, label] {
                // The chain ends in remove, so a new label without a branch of its own here would
                // delete the selection.
                const std::function<void()>& action = label == kCoach    ? actions_.coach
                                                      : label == kCovers ? actions_.toggleCovers
                                                      : label == kOrganise ? actions_.organise
                                                      : label == kCopy   ? actions_.copy
                                                      : label == kColor  ? actions_.recolor
                                                      : label == kLayers ? actions_.layers
                                                                         : actions_.remove;
                if (action)
                    action();
            };
        }
        QWidget* icon = label == kCovers     ? new series::SeriesGlyph(QStringLiteral("visibility_outlined"), 20)
                        : label == kOrganise ? new series::SeriesGlyph(QStringLiteral("tune_outlined"), 20)
                                             : nullptr;
        auto* button = new SelectionButton(label, icon, std::move(press));
        button->setObjectName(QStringLiteral("lasso-bar-button-") + QString::number(i));
        layout->addWidget(button);
    }
    row->setFixedSize(int(kButton * shown.size()), int(kButton));
    // takeWidget hands the old row back to the caller, who must delete it; on the first build it
    // returns null, which delete accepts.
    delete scroll_->takeWidget();
    scroll_->setWidget(row);
}

}  // namespace notes
