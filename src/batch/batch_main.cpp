// sealcalc-batch [--model method|critical|smooth] [--format json|csv] [--output FILE]
// [--vary WHAT=FROM:TO:STEPS] [--solve] [--cases] [--tolerance] [--fit [--fitted-project OUT]] PROJECT.json:
// computes a project as F5 in the window would, with --solve the gland system solved first.
#include "calc/number_text.h"
#include "network/gland_solve.h"
#include "batch/batch.h"
#include "analyses/cases.h"
#include "analyses/diagnosis.h"
#include "format/file_io.h"
#include "analyses/gland_output.h"
#include "format/project_file.h"
#include "analyses/study.h"
#include "analyses/tolerance.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <variant>
#include <sys/stat.h>

namespace {
const char* const kDescription =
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
    "pressures), chamberArrows[n] the mark over chamber n (\"none\" for a closed chamber of a gland\n"
    "system, or one its pipe passes nothing through). Under the critical and the smooth leakage\n"
    "models each seal also lists the numbers of its choked sections in \"choked\".\n"
    "\n"
    "Exit status: 0 after a run (messages are results, not failures); 3 when --solve finds the gland\n"
    "system has no solution, for the project, a case or a study step (the messages say why, on\n"
    "standard error too; such a step's values are empty, null in JSON); 2 when the file cannot be\n"
    "read, is not a regular file or not a valid project, the options are wrong, or the results\n"
    "cannot be written, with one line on standard error. --output writes only a regular file (or\n"
    "through a link to one), never the project itself.";

// What a path will name once written, whatever links or paths name it: the file it leads to where
// it exists, otherwise the folder's real path and the name.
QString targetIdentity(const QString& path) {
    // stat follows links, so a symbolic or hard link gets the same device and inode pair as the
    // file it leads to. The leading "#" keeps this form apart from the path form below.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return QStringLiteral("#%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    // Reached when stat fails, as for a new file or a link whose target does not exist yet.
    // Resolving the folder alone still works then, so "a/x.csv" and "a/../a/x.csv" come out equal
    // before x.csv exists.
    QFileInfo info(path);
    if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    return QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
}

// A whole number written as digits only: "+5", "5.0" or " 5" is no count.
std::optional<qulonglong> wholeNumber(const QString& text) {
    // Nineteen digits at most: even nineteen nines are below 2^64, so the conversion cannot
    // overflow, while twenty digits could. The empty test is needed because all_of accepts an
    // empty string.
    if (text.isEmpty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    return text.toULongLong();
}

// Collapses line breaks and runs of spaces so that the error stays on one line, and returns the
// exit status so that a caller can write `return fail(...)`.
int fail(const QString& text) {
    std::fprintf(stderr, "sealcalc-batch: %s\n", qPrintable(text.simplified()));
    return 2;
}

// declareOptions fills these by position and they all have one type, so members listed in another
// order than its return statement would compile and silently swap options.
struct Options {
    QCommandLineOption model, format, output, vary, solve, cases, tolerance, samples, seed, samplesOut, fit, fittedOut;
};

// Registers each option with the parser and hands the same objects back, so later code asks for an
// option by member and not by a repeated name.
Options declareOptions(QCommandLineParser& parser) {
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Leakage model, overriding the project's: method (the method's "
                       "formula), critical (with the critical regime) or smooth (choking without a "
                       "jump: sqrt((1 - e^2) / (Z - ln e)) above the ratio e* that maximises it)."),
        QStringLiteral("method|critical|smooth"));
    parser.addOption(model);
    // The default makes value() give "json" when the option is absent, while isSet() stays false.
    // Run::json() depends on that difference.
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("Output format: json (the default) or csv (one row per section "
                       "and chamber, UTF-8 with ';' for spreadsheets)."),
        QStringLiteral("json|csv"), QStringLiteral("json"));
    parser.addOption(format);
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Write the results to FILE (replaced only when complete) "
                                                   "instead of standard output."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    const QCommandLineOption vary(
        QStringLiteral("vary"),
        QStringLiteral("A study: WHAT varied from FROM to TO in STEPS steps (2 .. 10000), each "
                       "step computed as F5 would; printed as CSV (or JSON with --format json). "
                       "WHAT is one of:\n") +
            studyHelp(),
        QStringLiteral("WHAT=FROM:TO:STEPS"));
    parser.addOption(vary);
    const QCommandLineOption solve(
        QStringLiteral("solve"),
        QStringLiteral("Solve the gland steam system first: closed chambers and free headers take the "
                       "pressures that balance them, and the results are those of the solved states, "
                       "with a \"gland\" object (CSV: its tables after the results). Exit status 3 when "
                       "the system has no solution."));
    parser.addOption(solve);
    const QCommandLineOption cases(
        QStringLiteral("cases"),
        QStringLiteral("Solve the gland system for every load case of the project (\"cases\") and print "
                       "the case table as CSV, or with --format json {\"cases\": [...], \"selfSealing\": "
                       "[{\"header\", \"load\"}]} (the load where a header with a source stops drawing on it, "
                       "its source less its spill crossing zero, interpolated linearly between the two cases "
                       "neighbouring by load; null where it does not). Limits the fed steam breaks are "
                       "warnings (\"warnings\"), not failures. Exit status 3 when a case has no solution."));
    parser.addOption(cases);
    const QCommandLineOption tolerance(
        QStringLiteral("tolerance"),
        QStringLiteral("Sample the project's tolerances (\"tolerances\": clearance, wear, muY, kY) and solve the "
                       "gland system of the project and of every load case for each sample; print the nominal "
                       "value, mean, standard deviation, P5, P50 and P95 of every quantity and the band of each "
                       "self-sealing load as JSON (--format json) or CSV. Exit status 3 when more than half the "
                       "samples have no solution."));
    parser.addOption(tolerance);
    const QCommandLineOption samples(QStringLiteral("samples"),
                                     QStringLiteral("With --tolerance: the number of samples (1 to 1000000)."),
                                     QStringLiteral("N"));
    parser.addOption(samples);
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("With --tolerance: the seed of the samples (0 to 2^53)."),
                                  QStringLiteral("S"));
    parser.addOption(seed);
    const QCommandLineOption samplesOut(
        QStringLiteral("samples-out"),
        QStringLiteral("With --tolerance: write one CSV row per sample and case (the wear factors, every section's "
                       "clearance, muY and kY as solved, every quantity) to FILE."),
        QStringLiteral("FILE"));
    parser.addOption(samplesOut);
    const QCommandLineOption fit(
        QStringLiteral("fit"),
        QStringLiteral(
            "Diagnosis: fit the wear factor of every seal the project's \"fit\" names (each multiplying all "
            "the seal's clearances, within 0.2 .. 5, with the Gaussian prior of \"fit\") to its "
            "\"measurements\", and print {\"fit\": {\"converged\", \"iterations\", \"chi2\", \"dof\", "
            "\"pValue\", \"parameters\", \"correlation\", \"residuals\", \"warnings\"}} as JSON. Exit "
            "status 3 when the fit does not converge or a measured case has no solution at the factors "
            "found."));
    parser.addOption(fit);
    const QCommandLineOption fittedOut(
        QStringLiteral("fitted-project"),
        QStringLiteral(
            "With --fit: write the project with each fitted seal's clearances multiplied by its factor to "
            "FILE."),
        QStringLiteral("FILE"));
    parser.addOption(fittedOut);
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (JSON)."));
    // The order here must be the order of the members of Options.
    return {model, format, output, vary, solve, cases, tolerance, samples, seed, samplesOut, fit, fittedOut};
}

// One run of the tool: the options, the project read, and where its text goes.
struct Run {
    // References only: the parser and the options must outlive the run, as they do in main. The
    // project is the run's own and a mode may change it.
    const QCommandLineParser& parser;
    const Options& o;
    Project project;
    // The tolerance, solve and plain modes test this flag, so without --format they print JSON;
    // the study and the case table test json() and print CSV.
    bool csv = false;
    bool set(const QCommandLineOption& option) const { return parser.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser.value(option); }
    // A table first: CSV unless JSON is asked for.
    bool json() const { return set(o.format) && !csv; }
};

// What a mode gives: its text and exit status, or why it could not run (exit 2).
struct Outcome {
    // deliver looks at `failure` first: when it is set, neither the text nor the status is used
    // and the exit status is 2. A status of 3 still lets the text out.
    QByteArray text;
    int status = 0;
    std::optional<QString> failure;
};

Outcome textOf(QByteArray text) {
    Outcome out;
    out.text = std::move(text);
    return out;
}

Outcome refusal(const QString& why) {
    Outcome out;
    out.failure = why;
    return out;
}

QByteArray indented(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Unlike fail, this leaves the exit status alone and the text as it is; the run goes on after it.
void say(const QString& text) {
    std::fprintf(stderr, "sealcalc-batch: %s\n", qPrintable(text));
}

// Parses the study against the project, runs it and prints its table, then reports the steps that
// found no solution.
Outcome varyMode(Run& run) {
    QString error;
    auto study = parseStudy(run.value(run.o.vary), run.project, error);
    if (!study) return refusal(QStringLiteral("--vary: ") + error);
    // The option can only switch solving on; without it the study keeps what parseStudy set.
    if (run.set(run.o.solve)) study->solve = true;
    const StudyResult result = runStudy(run.project, *study);
    Outcome out = textOf(run.json() ? indented(studyJson(result)) : studyCsv(result));
    // As with --cases: a step without a solution is no result.
    for (int i : result.unsolved) {
        // Entries of `unsolved` are indexes into both `values` and `firstMessages`. The whole
        // table is still printed, with the status telling that some of its steps are empty.
        out.status = 3;
        say(QStringLiteral("шаг %1: %2").arg(formatEditor(result.values[i]), result.firstMessages[i]));
    }
    return out;
}

// Checks that the project can be fitted before running the fit. The result is JSON whatever the
// outcome, and a fit that fails still prints what it reached.
Outcome fitMode(Run& run) {
    if (const auto fault = diagnosisFault(run.project)) return refusal(QStringLiteral("--fit: ") + *fault);
    const DiagnosisResult result = runDiagnosis(run.project);
    Outcome out = textOf(indented(diagnosisJson(result)));
    for (const QString& m : result.messages)
        say(m);
    // Both conditions count: a fit may converge and still leave a measured case without a solution
    // at the factors found.
    if (!result.converged || !result.solvedAtOptimum) out.status = 3;
    // Written only after a full success, so factors from a failed fit never reach a project file.
    // If the writing fails, the exit status becomes 2 and deliver drops the fit's JSON.
    if (run.set(run.o.fittedOut) && out.status == 0)
        if (const auto failure =
                writeFileAtomically(run.value(run.o.fittedOut), writeProject(fittedProject(run.project, result))))
            out.failure = QStringLiteral("не удалось записать файл «%1»: %2").arg(run.value(run.o.fittedOut), *failure);
    return out;
}

// The project's tolerances with --samples and --seed in place of its own.
std::variant<Tolerances, QString> tolerancesOf(const Run& run) {
    // The caller must have checked that the project has tolerances; toleranceMode does so before
    // it calls this. Working on a copy leaves the project's own values as they were.
    Tolerances t = *run.project.tolerances;
    if (run.set(run.o.samples)) {
        const auto n = wholeNumber(run.value(run.o.samples));
        // The range is tested before the cast, so the number fits an int; 0 is refused as well as
        // 1000001.
        if (!n || *n < 1 || *n > 1000000) return QStringLiteral("--samples: целое число от 1 до 1000000");
        t.samples = int(*n);
    }
    if (run.set(run.o.seed)) {
        const auto s = wholeNumber(run.value(run.o.seed));
        // The seed is held as a double, which represents every whole number up to 2^53 exactly.
        // Above that, neighbouring seeds would merge: 2^53 + 1 rounds to 2^53.
        if (!s || *s > 9007199254740992ull) return QStringLiteral("--seed: целое число от 0 до 2^53");
        t.seed = double(*s);
    }
    return t;
}

// Refuses a project without tolerances or a gland system, samples it, and optionally streams the
// samples to a file while it runs. The order matters at the end: the summary is built before the
// samples file is committed, so that it survives a failed commit.
Outcome toleranceMode(Run& run) {
    if (!run.project.tolerances) return refusal(QStringLiteral("--tolerance: в проекте нет допусков (\"tolerances\")"));
    if (!hasGlandSystem(run.project)) return refusal(QStringLiteral("--tolerance: в проекте нет системы уплотнений"));
    const auto t = tolerancesOf(run);
    if (const auto* fault = std::get_if<QString>(&t)) return refusal(*fault);
    // Stays empty without --samples-out; runTolerance then gets an empty callback, and the
    // progress callback never asks for a stop.
    std::optional<AtomicFileWriter> rows;
    if (run.set(run.o.samplesOut)) rows.emplace(run.value(run.o.samplesOut));
    // A samples file that fails (a full disk) stops the run at once, not after it.
    const ToleranceResult result = runTolerance(
        run.project, std::get<Tolerances>(t),
        rows ? SamplesOut([&](const QByteArray& piece) { rows->write(piece); }) : SamplesOut(),
        [&](int, int) { return !rows || !rows->failed(); });
    Outcome out = textOf(run.csv ? toleranceCsv(result) : indented(toleranceJson(result)));
    // These messages go to standard error only; a nominal solve without a solution does not change
    // the exit status by itself.
    for (const QString& m : result.nominalMessages)
        say(QStringLiteral("номинал: %1").arg(m));
    // Strictly more than half: of 1000 samples, 500 failures still give status 0 and 501 give 3.
    // Doubling avoids integer division, which would round an odd count down, and stays within int
    // for a million samples.
    if (result.failed * 2 > result.samples) {
        out.status = 3;
        say(QStringLiteral("без решения %1 выборок из %2").arg(result.failed).arg(result.samples));
    }
    if (rows)
        if (const auto failure = rows->commit()) {
            // What was sampled before the failure still goes out, where the disk cannot stop it.
            std::fwrite(out.text.constData(), 1, size_t(out.text.size()), stdout);
            // Flushed here because deliver, finding a failure, prints only the error. This path
            // writes to standard output even when --output is given.
            std::fflush(stdout);
            out.failure = QStringLiteral("не удалось записать файл «%1»: %2; расчёт остановлен после %3 выборок")
                              .arg(run.value(run.o.samplesOut), *failure)
                              .arg(result.solved + result.failed);
        }
    return out;
}

// Solves every load case and prints one table of them; needs at least one case in the project.
Outcome casesMode(Run& run) {
    if (run.project.cases.empty()) return refusal(QStringLiteral("--cases: в проекте нет режимов (\"cases\")"));
    const CasesResult result = runCases(run.project);
    Outcome out = textOf(run.json() ? indented(casesJson(result)) : casesCsv(result));
    if (!result.allConverged()) {
        out.status = 3;
        // Once a single case fails, the messages of all the cases are printed, including those of
        // cases that converged; when all converge, nothing goes to standard error.
        for (const CaseResult& c : result.cases)
            for (const GlandMessage& m : c.solution.messages)
                say(QStringLiteral("режим «%1»: %2").arg(c.name, m.text));
    }
    return out;
}

// Solves the gland system, puts the solution into the project and then computes that project in
// the usual way.
Outcome solveMode(Run& run) {
    const GlandSolution solution = solveGland(run.project);
    // Must precede the computing below, which reads only the project: without it the results would
    // be those of the pressures as typed. It is done whether or not the solution converged, so the
    // output shows the state the solver ended with.
    applyGlandSolution(run.project, solution);
    Outcome out;
    if (run.csv) {
        // The extra line break sets the gland tables apart from the results table before them.
        out.text = resultsCsv(projectResults(run.project)) + (QStringLiteral("\r\n") + glandCsv(solution)).toUtf8();
    } else {
        QJsonObject o = computeProject(run.project);
        o["gland"] = glandJson(solution);
        out.text = indented(o);
    }
    if (!solution.converged) {
        out.status = 3;
        for (const GlandMessage& m : solution.messages)
            say(m.text);
    }
    return out;
}

// Computes the project as it stands. Messages of the run are part of the output, so the status
// stays 0.
Outcome computeMode(Run& run) {
    return textOf(run.csv ? resultsCsv(projectResults(run.project)) : indented(computeProject(run.project)));
}

// The modes, in the order one is chosen; the first whose option is given runs (--solve with
// --vary solves every step of the study). The last, without an option, computes as F5.
struct Mode {
    // A pointer to a member of Options, so the table can be constant while the options are created
    // at run time. Null matches every command line.
    QCommandLineOption Options::*option;
    Outcome (*run)(Run&);
    bool solvesItself; // --solve with it would do nothing
};
// The order decides: --vary stands before --solve, so giving both runs the study, and the null
// entry must stay last or the modes after it could never be chosen.
constexpr Mode kModes[] = {{&Options::vary, varyMode, false},   {&Options::fit, fitMode, true},
                           {&Options::tolerance, toleranceMode, true}, {&Options::cases, casesMode, true},
                           {&Options::solve, solveMode, false}, {nullptr, computeMode, false}};

const Mode& modeOf(const QCommandLineParser& parser, const Options& o) {
    for (const Mode& mode : kModes)
        if (!mode.option || parser.isSet(o.*mode.option)) return mode;
    // The null entry already matches in the loop; this return only gives the function a value on
    // every path.
    return kModes[std::size(kModes) - 1];
}

// An option that would do nothing is refused: the engineer meant something by it.
std::optional<QString> optionFault(const QCommandLineParser& parser, const Options& o) {
    // Counts the options that each ask for a calculation of their own. --solve is left out because
    // it may accompany --vary; --cases with --tolerance gives 2 and is refused.
    int runs = 0;
    for (const QCommandLineOption* run : {&o.vary, &o.cases, &o.tolerance, &o.fit})
        runs += parser.isSet(*run);
    if (runs > 1) return QStringLiteral("--vary, --cases, --tolerance и --fit не задаются вместе: за один запуск — один расчёт");
    // modeOf finds the mode that would run. With --vary or with --solve alone the flag is false,
    // so the option is accepted.
    if (parser.isSet(o.solve) && modeOf(parser, o).solvesItself)
        return QStringLiteral("--solve не нужен с --cases, --tolerance и --fit: они решают систему уплотнений сами");
    // Tested with isSet, so only what the command line gives counts.
    for (const QCommandLineOption* option : {&o.samples, &o.seed, &o.samplesOut})
        if (parser.isSet(*option) && !parser.isSet(o.tolerance))
            return QStringLiteral("--%1 задаётся только с --tolerance").arg(option->names().first());
    if (parser.isSet(o.fittedOut) && !parser.isSet(o.fit)) return QStringLiteral("--fitted-project задаётся только с --fit");
    // An explicit "--format json" is allowed with --fit, since it asks for what is printed anyway;
    // any other value is refused here, before main checks the format's name.
    if (parser.isSet(o.fit) && parser.isSet(o.format) && parser.value(o.format) != QLatin1String("json"))
        return QStringLiteral("--fit выводит только JSON");
    return std::nullopt;
}

// Where the results go is checked before anything is computed: a long run must not end in
// "cannot write". Two outputs of one run never name one file: one would replace the other.
std::optional<QString> outputFault(const QCommandLineParser& parser, const Options& o, const QString& project) {
    // Holds the identities of the outputs accepted so far, so each new one is compared with all
    // before it.
    QStringList targets;
    for (const QCommandLineOption* target : {&o.output, &o.samplesOut, &o.fittedOut}) {
        if (!parser.isSet(*target)) continue;
        const QString out = parser.value(*target);
        const auto refuse = [&](const QString& why) {
            return QStringLiteral("не удалось записать файл «%1»: %2").arg(out, why);
        };
        // Files are compared by identity and not by spelling: "out.json" and "./out.json" are one
        // target, and a link to the project counts as the project.
        const QString identity = targetIdentity(out);
        if (targets.contains(identity)) return refuse(QStringLiteral("его уже называет другой вывод этого запуска"));
        targets << identity;
        if (targetIdentity(project) == identity) return refuse(QStringLiteral("это сам файл проекта; выберите другое имя"));
        if (const auto why = notAWritableTarget(out)) return refuse(*why);
        // A folder that is missing or cannot be written to would otherwise show up only when the
        // finished results are saved.
        const QFileInfo folder(QFileInfo(out).absolutePath());
        if (!folder.isDir()) return refuse(QStringLiteral("нет папки «%1»").arg(folder.filePath()));
        if (!folder.isWritable()) return refuse(QStringLiteral("нет прав на запись в папку «%1»").arg(folder.filePath()));
    }
    return std::nullopt;
}

// The match is exact and case-sensitive: "Critical" gives nothing, which main reports as a wrong
// option.
std::optional<LeakageModel> modelNamed(const QString& name) {
    if (name == QLatin1String("method")) return LeakageModel::Method;
    if (name == QLatin1String("critical")) return LeakageModel::Critical;
    if (name == QLatin1String("smooth")) return LeakageModel::Smooth;
    return std::nullopt;
}

// Sends the outcome to one place and turns it into the exit status: 2 for a failure of the mode or
// of the writing, otherwise the mode's own status. With --output nothing is printed on standard
// output.
int deliver(const Run& run, const Outcome& out) {
    if (out.failure) return fail(*out.failure);
    if (run.set(run.o.output)) {
        if (const auto failure = writeFileAtomically(run.value(run.o.output), out.text))
            return fail(QStringLiteral("не удалось записать файл «%1»: %2").arg(run.value(run.o.output), *failure));
        return out.status;
    }
    // A full disk or a closed pipe must not pass for a result.
    if (std::fwrite(out.text.constData(), 1, size_t(out.text.size()), stdout) != size_t(out.text.size()) ||
        std::fflush(stdout) != 0)
        return fail(QStringLiteral("не удалось записать результаты в стандартный вывод"));
    return out.status;
}
} // namespace

// The order is deliberate: the command line is parsed, the project read, the model overridden, and
// the options and output paths checked, all before a mode starts computing.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sealcalc-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SEALCALC_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const Options o = declareOptions(parser);
    // parse() only reports, whereas process() would print and exit by itself with another status.
    // That is why the help and version options are handled by hand below.
    if (!parser.parse(QCoreApplication::arguments())) return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("sealcalc-batch %s\n", SEALCALC_VERSION);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) return fail(QStringLiteral("expected one project file; see sealcalc-batch --help"));
    // Reading may give a project together with warnings, or no project and an error; only the
    // latter ends the run.
    ProjectReadResult read = readProjectFile(files.first());
    if (!read.project) return fail(read.error);
    // What opens but cannot be read as meant is said, and the run goes on.
    for (const QString& warning : read.warnings)
        say(QStringLiteral("предупреждение: %1").arg(warning));
    if (parser.isSet(o.model)) {
        const auto model = modelNamed(parser.value(o.model));
        if (!model) return fail(QStringLiteral("--model takes method, critical or smooth"));
        // Changes the project in memory before any mode sees it, so every calculation of this run
        // uses the chosen model and the file stays as it was.
        read.project->leakageModel = *model;
    }
    if (const auto fault = optionFault(parser, o)) return fail(*fault);
    // Needs the project's path to refuse an output that would overwrite it.
    if (const auto fault = outputFault(parser, o, files.first())) return fail(*fault);
    const QString formatName = parser.value(o.format);
    if (formatName != QLatin1String("json") && formatName != QLatin1String("csv"))
        return fail(QStringLiteral("--format takes json or csv"));
    // The project is moved into the run, so read.project must not be used after this line.
    Run run{parser, o, std::move(*read.project), formatName == QLatin1String("csv")};
    return deliver(run, modeOf(parser, o).run(run));
}
