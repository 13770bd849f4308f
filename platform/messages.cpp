/*
 * Wraps a message number, its parameters and its record in a Qt event and queues it for the target
 * object.
 */
#include "platform/messages.h"

namespace platform {

QEvent::Type PostedMessage::eventType() {
    // Registered once, on first use: a second registration would yield another number, and events
    // would no longer match eventType().
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessage::PostedMessage(unsigned msg, std::unique_ptr<MessageRecord> record, std::uintptr_t wParam,
                             std::intptr_t lParam)
    : QEvent(eventType()), msg_(msg), wParam_(wParam), lParam_(lParam), record_(std::move(record)) {}

bool postMessage(QObject* target, unsigned msg, std::unique_ptr<MessageRecord> record, std::uintptr_t wParam,
                 std::intptr_t lParam) {
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new PostedMessage(msg, std::move(record), wParam, lParam));
    return true;
}

} // namespace platform
