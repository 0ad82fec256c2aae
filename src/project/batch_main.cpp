// sealcalc-batch PROJECT.json: computes a project as F5 in the window would.
#include "project/batch.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

namespace {
// Describes the output of computeProject and the exit codes of main, so a change to either has to
// be repeated in this text. With 3 front and 2 back sections, for instance, Z and G have 6 front
// and 4 back columns.
const char* const kHelp =
    "Usage: sealcalc-batch PROJECT.json\n"
    "\n"
    "Computes a sealcalc project exactly as F5 in the scheme window would and prints the\n"
    "results on standard output as JSON:\n"
    "  { \"groups\": [ { \"group\": \"CND\", \"gridIndex\": 0,\n"
    "                  \"front\": { \"Z\": [...], \"G\": [...] }, \"back\": { \"Z\": [...], \"G\": [...] },\n"
    "                  \"sectionArrows\": [ \"left\" | \"right\" | \"none\", ... ],\n"
    "                  \"chamberArrows\": [ \"up\" | \"down\", ... ] }, ... ],\n"
    "    \"messages\": [ every message the run would show, in order ] }\n"
    "Groups come in the order CND, CSD, CVD. Z and G are the result grid's columns 1 .. 2F (front)\n"
    "and 1 .. 2B (back), as the window shows them, with the decimal separator of the locale\n"
    "(LC_ALL, LC_NUMERIC, LANG); a section stored in the project shows its fin count in Z.\n"
    "sectionArrows[n] is the flow mark of section n (\"none\" for the white box of equal\n"
    "pressures), chamberArrows[n] the mark over chamber n.\n"
    "\n"
    "Exit status: 0 after a run (messages are results, not failures); 2 when the file cannot be\n"
    "read, is not a regular file or not a valid project, or the results cannot be written, with\n"
    "one line on standard error.\n";
} // namespace

int main(int argc, char* argv[]) {
    // Has to exist before arguments() is called; on Unix its constructor also takes up the locale
    // of the environment, on which the help text bases the decimal separator.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Tested before the argument count, so --help beside other arguments still prints the help and
    // ends with 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() != 1) {
        std::fputs("sealcalc-batch: expected one project file; see sealcalc-batch --help\n", stderr);
        return 2;
    }
    const ProjectReadResult read = readProjectFile(args.first());
    if (!read.project) {
        // simplified() folds line breaks into spaces, which keeps the error to the one line the
        // help promises.
        std::fprintf(stderr, "sealcalc-batch: %s\n", qPrintable(read.error.simplified()));
        return 2;
    }
    const QJsonObject result = computeProject(*read.project);
    const QByteArray text = QJsonDocument(result).toJson(QJsonDocument::Indented);
    // A full disk or a closed pipe must not pass for a result.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        // Reached on a short write or on a failed flush: stdout is buffered, so an error may show
        // only when the buffer is emptied.
        std::fputs("sealcalc-batch: не удалось записать результаты в стандартный вывод\n", stderr);
        return 2;
    }
    return 0;
}
