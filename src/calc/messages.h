#pragma once
// Every message box of the program goes through here, so that tests and the batch tool can
// collect the texts instead of blocking on a modal box.
#include <QString>
#include <functional>

enum class MessageKind {
    Information, // an ordinary modal box with an OK button
    Error        // the standard error box (error icon, OK, the application's title)
};

using MessageHandler = std::function<void(MessageKind, const QString&)>;

inline const QString kApplicationTitle = QStringLiteral("Концевые уплотнения");

// Returns the previous handler. Without a handler messages go to standard error.
MessageHandler setMessageHandler(MessageHandler handler);

void showMessage(const QString& text);
// Adds the full stop the standard box puts after an exception's text.
void showErrorBox(const QString& text);

// Runs an event handler's body; a failed conversion or any other error that escapes it ends
// the handler and is shown in the standard error box, never crossing the event loop.
void runGuarded(const std::function<void()>& body);

// Where the messages shown meanwhile come from, in the engineer's words ("ЦНД, переднее
// уплотнение"), for as long as the scope lives; scopes nest.
class MessageScope {
public:
    explicit MessageScope(const QString& where);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    QString m_outer;
};
QString messageContext();
