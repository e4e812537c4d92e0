/*
 * Keeps one content widget filling the view without margins; setContent leaves deleting the
 * replaced widget to the event loop, so a widget can be replaced from its own handler.
 */
#include "engine/RootView.h"

#include <QVBoxLayout>

namespace engine {

RootView::RootView(Engine* engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void RootView::setContent(QWidget* content) {
    if (content_ == content)
        return;
    if (content_)
        content_->deleteLater();
    content_ = content;
    if (content_)
        layout()->addWidget(content_);
}

}  // namespace engine
