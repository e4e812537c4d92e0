/*
 * Swaps its own messenger in as the current one and restores the earlier one on destruction, so
 * nested instances must end in reverse order. Handlers capture this object and log calls per
 * channel.
 */
#include "support/FakeChannel.h"

namespace testing_support {

FakePlatform::FakePlatform()
    : messenger_(std::make_unique<engine::Messenger>()), previous_(engine::Messenger::current()) {
    engine::Messenger::setCurrent(messenger_.get());
}

FakePlatform::~FakePlatform() {
    engine::Messenger::setCurrent(previous_);
}

void FakePlatform::answer(const QString& channel,
                          std::function<engine::MethodResult(const engine::MethodCall&)> answerer) {
    messenger_->setMethodHandler(channel, [this, channel, answerer](const engine::MethodCall& call,
                                                                    engine::MethodResultCallback reply) {
        // Logged before the answerer runs, so calls() read inside it already includes this call.
        calls_[channel].append(call);
        reply(answerer(call));
    });
}

QList<engine::MethodCall> FakePlatform::calls(const QString& channel) const { return calls_.value(channel); }

}  // namespace testing_support
