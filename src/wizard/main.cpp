#include "wizard/application.h"
#include "wizard/fonts.h"
#include "wizard/form1.h"
#include "wizard/message_boxes.h"

#include "calc/messages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    installMessageBoxes();
    useWindowsFontMetrics();
    Application windows;
    // The wizard is the main window: closing it ends the program, scheme window or not.
    QObject::connect(windows.form1.get(), &Form1::closed, &app, &QApplication::quit);
    windows.form1->show();
    return app.exec();
}
