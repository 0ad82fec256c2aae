/*
 * Passes message texts to one process-wide handler, or to standard error when none is set. The
 * current context is a second shared string that MessageScope swaps in and restores; deliver does
 * not add it to the text.
 */
#include "calc/messages.h"

#include "calc/conversion_error.h"

#include <cstdio>
#include <exception>

namespace {
MessageHandler& handler() {
    // Built on first use, so code running during static initialisation can already call it.
    static MessageHandler h;
    return h;
}

void deliver(MessageKind kind, const QString& text) {
    if (handler()) {
        handler()(kind, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

MessageHandler setMessageHandler(MessageHandler h) {
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

void showMessage(const QString& text) {
    deliver(MessageKind::Information, text);
}

void showErrorBox(const QString& text) {
    deliver(MessageKind::Error, text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'));
}

void runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const ConversionError& e) {
        showErrorBox(e.text());
    } catch (const std::exception& e) {
        showErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

namespace {
QString& context() {
    static QString where;
    return where;
}
} // namespace

// The old context is saved before the body overwrites it, so nested scopes must end in reverse
// order.
MessageScope::MessageScope(const QString& where) : m_outer(context()) {
    context() = where;
}

MessageScope::~MessageScope() {
    context() = m_outer;
}

QString messageContext() {
    return context();
}
