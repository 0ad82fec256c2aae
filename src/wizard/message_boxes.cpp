/*
 * Shows each message handed to the installed handler in a modal box, so the caller waits until the
 * user closes it.
 */
#include "wizard/message_boxes.h"

#include "calc/messages.h"

#include <QApplication>
#include <QMessageBox>

void installMessageBoxes() {
    setMessageHandler([](MessageKind kind, const QString& text) {
        QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        kApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
}
