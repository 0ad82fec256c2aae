#include "calc/messages.h"
#include "wizard/application.h"
#include "wizard/fonts.h"
#include "wizard/form1.h"
#include "wizard/message_boxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

namespace {
void describeProgram(QCoreApplication& app) {
    app.setOrganizationName(QStringLiteral("sealcalc"));
    app.setApplicationName(QStringLiteral("sealcalc"));
    app.setApplicationVersion(QStringLiteral(SEALCALC_VERSION));
}

// --help and --version answer without a display; the project to open, if one is given.
QStringList parseCommandLine(int argc, char* argv[]) {
    QCoreApplication core(argc, argv);
    describeProgram(core);
    installQtTranslations();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Концевые уплотнения: утечки пара через лабиринтовые концевые уплотнения паровой турбины.\n"
        "Без аргументов открывает мастер описания турбины; с файлом проекта сразу открывает его схему."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("Файл проекта sealcalc (JSON)."),
                                 QStringLiteral("[PROJECT]"));
    parser.process(core); // prints and exits for --help, --version and a wrong option
    return parser.positionalArguments();
}
} // namespace

int main(int argc, char* argv[]) {
    const QStringList files = parseCommandLine(argc, argv);
    QApplication app(argc, argv);
    describeProgram(app);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    installQtTranslations();
    installMessageBoxes();
    useWindowsFontMetrics();
    Application windows;
    // The wizard is the main window: closing it ends the program, scheme window or not.
    QObject::connect(windows.form1.get(), &Form1::closed, &app, &QApplication::quit);
    windows.form1->show();
    // As "Открыть проект…" would: a file that is no project gets its message, and the wizard stays.
    if (!files.isEmpty() && !windows.form1->openProject(files.first()) && windows.form1->openedElsewhere())
        return 0; // the window that has it came to the front: nothing more for this start to do
    return app.exec();
}
