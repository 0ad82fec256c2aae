// Project files: reading, writing, the window's open and save, and the batch tool.
#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "network/gland_solve.h"
#include "batch/batch.h"
#include "format/file_io.h"
#include "analyses/gland_layout.h"
#include "format/project_file.h"
#include "window/settings.h"
#include "analyses/study.h"
#include "routines/control_names.h"
#include "dialogs/cases_dialog.h"
#include "dialogs/diagnosis_dialog.h"
#include "document/document.h"
#include "window/form2.h"
#include "dialogs/gland_dialog.h"
#include "window/message_list.h"
#include "scheme/result_grids.h"
#include "dialogs/study_dialog.h"
#include "dialogs/tolerance_dialog.h"
#include "test_support.h"
#include "wizard/form1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QLineSeries>
#include <QChart>
#include <QChartView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
const QByteArray kExample = R"({
  "format": "sealcalc-project",
  "version": 1,
  "singleCylinder": false,
  "groups": {
    "CND": { "flow": "single", "cylinders": 1, "front": 3, "back": 2 },
    "CVD": { "flow": "double", "cylinders": 1, "end": 3 }
  },
  "inlets":   { "CND": { "front": {"p": 10, "t": 450, "x": 0}, "back": {"p": 10, "t": 0, "x": 0.95} } },
  "chambers": { "CND": ["5;300;0", "3;;0,95", "1", "4;250;0", "1,2;120;0"] },
  "sections": { "CND": [ {"stepped": false, "clearance": 0.5, "shaftDiameter": 400, "finThickness": 0.3,
                          "finPitch": 5, "muY": 0.75, "kY": 1.2, "finCount": 12} ] }
})";

// A project where every section has geometry and every state is given.
QByteArray fullProject() {
    // One geometry serves the whole project, so differences between sections in a result come from
    // the pressures and states around them, not from the seals themselves.
    QJsonObject geometry{{"stepped", false},    {"clearance", 0.4}, {"shaftDiameter", 450},
                         {"finThickness", 0.3}, {"finPitch", 5},    {"muY", 0.75},
                         {"kY", 1.3},           {"finCount", 12}};
    // Section records go one to a chamber: CND has front 3 and back 2, so five, and CVD is
    // double-flow with end 2, which means two chambers on either side, so four.
    QJsonArray cnd, cvd;
    for (int i = 0; i < 5; ++i)
        cnd.append(geometry);
    // The third CVD section is written as null, which a reader takes as "not stored". roundTrip
    // relies on it: the flags of CVD have to come back as true, true, false, true.
    for (int i = 0; i < 4; ++i)
        cvd.append(i == 2 ? QJsonValue(QJsonValue::Null) : QJsonValue(geometry));
    // Two inputs are bad on purpose: the CVD chamber text "abc" is no number, and the CVD back
    // inlet gives t as 0 with no x, which counts as not given. A run therefore has messages to
    // show, and windowMatchesBatch checks that its list is not empty. CND is a loop group and CVD
    // has two cylinders, so those settings travel through the tests as well.
    QJsonObject root{
        {"format", "sealcalc-project"},
        {"version", 1},
        {"groups", QJsonObject{{"CND", QJsonObject{{"flow", "loop"}, {"front", 3}, {"back", 2}}},
                               {"CVD", QJsonObject{{"flow", "double"}, {"cylinders", 2}, {"end", 2}}}}},
        {"inlets", QJsonObject{{"CND", QJsonObject{{"front", QJsonObject{{"p", 6}, {"t", 350}}},
                                                   {"back", QJsonObject{{"p", 5}, {"x", 0.97}}}}},
                               {"CVD", QJsonObject{{"front", QJsonObject{{"p", 40}, {"t", 480}}},
                                                   {"back", QJsonObject{{"p", 30}, {"t", 0}}}}}}},
        {"chambers", QJsonObject{{"CND", QJsonArray{"4;300", "7;250", "1;150", "3;;0,98", "1.5;120"}},
                                 {"CVD", QJsonArray{"20;420", "5;350", "12;400", "abc"}}}},
        {"sections", QJsonObject{{"CND", cnd}, {"CVD", cvd}}}};
    // QJsonObject keeps its keys sorted, so the text comes out in alphabetical order and not in
    // the order written above. A project read from it also shows that the reader does not depend
    // on "format" or "groups" coming first.
    return QJsonDocument(root).toJson();
}

// The file is flushed and closed when f leaves scope, so by the time the caller has the path
// another process can read the whole content. An existing file of the same name is truncated.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    // The name is taken relative to the temporary directory, so what a test writes disappears with
    // its QTemporaryDir. The object must therefore outlive the use of the returned path.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// Gives an empty array both for an empty file and for one that cannot be opened. A test that
// compares the result with known content fails in either case, which is what the callers need.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Turns a JSON array into texts. A value that is not an array gives an empty list, and an item
// that is not a string, null included, gives an empty text, so a cell without a value and an empty
// cell look alike after this call.
QStringList strings(const QJsonValue& v) {
    QStringList out;
    // The order of the array is kept: the callers index the result by grid column, by section or
    // by chamber.
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}
} // namespace
// QTest carries column values as QVariant, and typedRun_data has a column of type Project, so the
// type has to be known to Qt's meta-type system. The macro has to stand at global scope, outside
// the unnamed namespace, and before the first use of addColumn with the type.
Q_DECLARE_METATYPE(Project)

class ProjectTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once, before the first test function. The expected texts below use the
    // decimal comma and Russian messages, so the locale has to be settled before anything is
    // formatted.
    void initTestCase() { pinRussianLocale(); }
    // QTest runs init before and cleanup after each test function, and for a table of data around
    // each row. The turbine, the grids, the seals and the leakage model are globals, so without
    // the reset a test would start from what the previous one opened.
    void init() { resetSharedState(); }
    void cleanup() { resetSharedState(); }
    // The slots run in the order of their declaration. One whose name ends in _data is not a test
    // of its own: QTest calls it to fill the table for the function of the same name without the
    // suffix, which then runs once per row.
    void readsWithDefaults();
    void roundTrip();
    void everyFieldRoundTrip();
    void brokenFiles_data();
    void brokenFiles();
    void onlyRegularFilesAreOpened();
    void batchOutputFailure();
    void specialTargets_data();
    void specialTargets();
    void fileErrorsByCause_data();
    void fileErrorsByCause();
    void batchRefusesItsInputAsOutput();
    void batchSolve();
    void batchCases();
    void studyArguments_data();
    void studyArguments();
    void studyStepsOfWideRanges_data();
    void studyStepsOfWideRanges();
    void saveOnFullDisk();
    void batchTool();
    void goldenProjects_data();
    void goldenProjects();
    void windowMatchesBatch();
    void saveAndReopen();
    void openShowsTheProjectsCounts();
    void saveAndOpenByKeys();
    void leakageModelInTheWindow();
    void recentProjectsAndClosing();
    void resultsOutOfTheWindow();
    void qtSpeaksRussian();
    void studiesMatchSeparateRuns_data();
    void studiesMatchSeparateRuns();
    void studyStepsAreF5Runs_data();
    void studyStepsAreF5Runs();
    void studyStops();
    void studyInTheWindow();
    void smoothModelInTheWindow();
    void glandSystemKeptByTheWindow();
    void glandSolveInTheWindow();
    void glandPanelByKeyboard();
    void glandSourcesByKeyboard();
    void airSideByKeyboard();
    void solvedStudyOfTheAirSide();
    void batchTolerance();
    void batchFit();
    void samplesOnFullDisk();
    void batchOptionsThatWouldLoseOrDoNothing_data();
    void batchOptionsThatWouldLoseOrDoNothing();
    void diagnosisInTheWindow();
    void toleranceByKeyboard();
    void cancelALongRun_data();
    void cancelALongRun();
    void typicalLayout_data();
    void typicalLayout();
    void typicalLayoutInThePanel();
    void schemeWindowMenus();
    void unsolvedStudyStepsAndEarlyOutput();
    void reportPropertiesAndPages();
    void studyPlotReads();
    void casesInTheWindow();
    void loadUnitFromTheFile();
    void typedRun_data();
    void typedRun();
    void runsLeaveTheSharedStateAlone();
};

// Reads the small example and looks at what the reader put where the file says nothing: an absent
// group, chambers and inlets not listed, sections without a record and the leakage model.
void ProjectTest::readsWithDefaults() {
    const ProjectReadResult r = parseProject(kExample);
    // project is empty when the parse failed, so this check has to come before the dereference
    // below. The reader's own message is printed as the reason.
    QVERIFY2(r.project, qPrintable(r.error));
    const Project& p = *r.project;
    // Throughout the tests the groups are indexed 0 for CND, 1 for CSD and 2 for CVD. A group the
    // file leaves out still has its place in the array and is marked as not present, so indices do
    // not shift.
    QVERIFY(p.groups[0].present && !p.groups[1].present && p.groups[2].present);
    QCOMPARE(p.groups[0].front, 3);
    QCOMPARE(p.groups[0].back, 2);
    QCOMPARE(p.groups[2].flow, FlowType::Double);
    // A double-flow group gives a single "end" count, and the reader puts it on both sides: "end":
    // 3 becomes front 3 and back 3, six chambers in all.
    QCOMPARE(p.groups[2].front, 3);
    QCOMPARE(p.groups[2].back, 3);
    // The chamber text is kept exactly as typed, decimal comma and empty middle part included. It
    // is not turned into numbers on reading, which is why a text such as "abc" can be opened too.
    QCOMPARE(p.groups[0].chambers[1].text, QString("3;;0,95"));
    // CVD has no entry under "chambers", so its six chambers get the default text rather than an
    // empty list. Code that indexes chambers by section can rely on the full length.
    QCOMPARE(p.groups[2].chamberTexts(), QStringList(6, "0;0;0"));
    // Without a "gland" part, a chamber's state is the one typed in its field and is not marked as
    // the result of a solve.
    QVERIFY(p.groups[0].chambers[1].connection == ChamberConnection::Typed &&
            !p.groups[0].chambers[1].solved);
    // 0 in the file is "not given".
    QCOMPARE(p.groups[0].backInlet, (InletState{10, std::nullopt, 0.95}));
    // Here x is 0 in the file and comes back as not given, while in the back inlet above it is t.
    // Both fields follow the same rule, so an inlet cannot hold a true zero.
    QCOMPARE(p.groups[0].frontInlet, (InletState{10, 450, std::nullopt}));
    QCOMPARE(p.groups[2].frontInlet, InletState{});
    // CND has one record for five sections. The first is marked as stored, the others keep their
    // place with the flag off.
    QVERIFY(p.groups[0].stored[0] && !p.groups[0].stored[1]);
    QCOMPARE(p.groups[0].sections[0].KY, 1.2);
    // An unstored section reads as zeros. A fin count of 0 is thus what the calculation sees for a
    // section without geometry.
    QCOMPARE(p.groups[0].sections[1].FinCount, 0.0);
    QCOMPARE(p.leakageModel, LeakageModel::Method); // no key: the method
}

namespace {
// Every field away from its default, each value different from the others.
const QByteArray kEveryField = R"({
  "format": "sealcalc-project", "version": 1, "singleCylinder": false, "leakageModel": "critical",
  "groups": {
    "CND": { "flow": "loop", "cylinders": 3, "front": 2, "back": 3 },
    "CSD": { "flow": "double", "cylinders": 2, "end": 4 },
    "CVD": { "flow": "single", "cylinders": 5, "front": 3, "back": 2 }
  },
  "inlets": {
    "CND": { "front": { "p": 1.5, "t": 140, "x": 0.5 }, "back": { "p": 1.25, "t": 130, "x": 0.25 } },
    "CSD": { "front": { "p": 22, "t": 510, "x": 0.75 }, "back": { "p": 3.5, "t": 250, "x": 0.125 } },
    "CVD": { "front": { "p": 130, "t": 545, "x": 0.875 }, "back": { "p": 36, "t": 333, "x": 0.625 } }
  },
  "chambers": {
    "CND": [ "a1", "a2", "a3", "a4", "a5" ],
    "CSD": [ "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8" ],
    "CVD": [ "c1", "c2", "c3", "c4", "c5" ]
  },
  "sections": {
    "CND": [ {"stepped": true, "clearance": 1.5, "shaftDiameter": 2.5, "finThickness": 3.5, "finPitch": 4.5, "muY": 5.5, "kY": 6.5, "finCount": 7.5},
             null,
             {"stepped": false, "clearance": 11, "shaftDiameter": 12, "finThickness": 13, "finPitch": 14, "muY": 15, "kY": 16, "finCount": 17} ],
    "CSD": [ null, {"stepped": true, "clearance": 21, "shaftDiameter": 22, "finThickness": 23, "finPitch": 24, "muY": 25, "kY": 26, "finCount": 27} ],
    "CVD": [ {"stepped": true, "clearance": 31, "shaftDiameter": 32, "finThickness": 33, "finPitch": 34, "muY": 35, "kY": 36, "finCount": 37},
             {"stepped": true, "clearance": 41, "shaftDiameter": 42, "finThickness": 43, "finPitch": 44, "muY": 45, "kY": 46, "finCount": 47},
             {"stepped": false, "clearance": 51, "shaftDiameter": 52, "finThickness": 53, "finPitch": 54, "muY": 55, "kY": 56, "finCount": 57},
             {"stepped": true, "clearance": 61, "shaftDiameter": 62, "finThickness": 63, "finPitch": 64, "muY": 65, "kY": 66, "finCount": 67},
             {"stepped": true, "clearance": 71, "shaftDiameter": 72, "finThickness": 73, "finPitch": 74, "muY": 75, "kY": 76, "finCount": 77} ]
  }
})";

// The fixture's values, written out by hand: what a reader must find in it.
void checkEveryField(const Project& p) {
    // The checks of QTest return from the function they stand in. A failure here ends this helper
    // and marks the test as failed, but the calling test goes on with its next statement.
    QCOMPARE(p.singleCylinder, false);
    QCOMPARE(p.leakageModel, LeakageModel::Critical);
    // Group by group in the order CND, CSD, CVD, the three flow types are all used once, so a
    // reader that mixed up two groups or two types would be noticed.
    const FlowType flows[3] = {FlowType::Loop, FlowType::Double, FlowType::Single};
    // CSD is double-flow with "end": 4 in the text, which is why 4 stands in both lists although
    // the file names it once.
    const int cylinders[3] = {3, 2, 5}, fronts[3] = {2, 4, 3}, backs[3] = {3, 4, 2};
    // Front p, t and x, then back p, t and x. No value is 0, because a zero would be read as not
    // given and the comparison below would no longer tell a lost value from a kept one.
    const double inlets[3][6] = {{1.5, 140, 0.5, 1.25, 130, 0.25},
                                 {22, 510, 0.75, 3.5, 250, 0.125},
                                 {130, 545, 0.875, 36, 333, 0.625}};
    const char letters[3] = {'a', 'b', 'c'};
    // Walks the groups with the expected values in parallel arrays, so the three columns of flows,
    // cylinders, fronts, backs and inlets must stay in the group order.
    for (int g = 0; g < 3; ++g) {
        const ProjectGroup& group = p.groups[g];
        QVERIFY(group.present);
        QCOMPARE(group.flow, flows[g]);
        QCOMPARE(group.cylinders, cylinders[g]);
        QCOMPARE(group.front, fronts[g]);
        QCOMPARE(group.back, backs[g]);
        // steamState turns the inlet's optional fields into the plain P, T and X of the
        // calculation, so this line checks that conversion together with the reader.
        const TSteamState f = steamState(group.frontInlet);
        const TSteamState b = steamState(group.backInlet);
        QCOMPARE((QList<double>{f.P, f.T, f.X, b.P, b.T, b.X}),
                 (QList<double>{inlets[g][0], inlets[g][1], inlets[g][2], inlets[g][3], inlets[g][4],
                                inlets[g][5]}));
        // The chambers are front plus back: 2 + 3 for CND, 4 + 4 for CSD and 3 + 2 for CVD. A
        // wrong size would make the loop below read past what was compared.
        QCOMPARE(int(group.chambers.size()), fronts[g] + backs[g]);
        // Texts are a letter for the group and a number from 1, so chamber index 7 of CSD has to
        // be "b8". A shift by one or a swap of front and back shows at once.
        for (int n = 0; n < int(group.chambers.size()); ++n)
            QCOMPARE(group.chambers[n].text, QString("%1%2").arg(letters[g]).arg(n + 1));
    }
    // Stored sections: value k (1 .. 7) of the i-th stored record is base[i] + k.
    const std::vector<std::pair<int, int>> stored{{0, 0}, {0, 2}, {1, 1}, {2, 0},
                                                  {2, 1}, {2, 2}, {2, 3}, {2, 4}};
    // Read together with value(k), where k runs from clearance (1) to fin count (7) in the order
    // the fixture writes the keys. The last CVD record has base 70, so its fin thickness, k = 3,
    // is 73. The first CND record has base 0.5 and therefore the fractions 1.5 to 7.5.
    const double base[8] = {0.5, 10, 20, 30, 40, 50, 60, 70};
    const bool stepped[8] = {true, false, true, true, true, false, true, true};
    // Counts the sections without a record, so that a reader which marked too many or too few is
    // caught even if the loop found nothing else wrong.
    int unstored = 0;
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < int(p.groups[g].stored.size()); ++n) {
            // The position of the pair in `stored` is also the index into `base` and `stepped`.
            // The three lists must keep the same order.
            const auto it = std::find(stored.begin(), stored.end(), std::pair{g, n});
            if (it == stored.end()) {
                // A section that the fixture gives as null, or leaves off the end of the list,
                // must come out as not stored. In CND the sections 1, 3 and 4 are such: one null
                // and two past the end.
                QVERIFY(!p.groups[g].stored[n]);
                ++unstored;
                continue;
            }
            const int i = int(it - stored.begin());
            const TSealGeometry& r = p.groups[g].sections[n];
            // The flag is checked apart from the numbers, since the geometry alone cannot say
            // whether it came from the file.
            QVERIFY(p.groups[g].stored[n]);
            QCOMPARE(r.Stepped, stepped[i]);
            // A QCOMPARE on exact doubles is right here: the values are halves and whole numbers,
            // which binary floating point holds without rounding.
            for (int k = 1; k <= 7; ++k)
                QCOMPARE(r.value(k), base[i] + k);
        }
    // 5 − 2 for CND, 8 − 1 for CSD and 5 − 5 for CVD.
    QCOMPARE(unstored, 3 + 7 + 0); // of 5, 8 and 5 sections
}
} // namespace

void ProjectTest::everyFieldRoundTrip() {
    // Read, write, read again: every field comes back, compared with the values written by hand.
    const ProjectReadResult first = parseProject(kEveryField);
    // Checked before the dereference in the next call; a failed parse has no project to look at.
    QVERIFY2(first.project, qPrintable(first.error));
    checkEveryField(*first.project);
    // Writing what was read and reading it again puts both directions under the same hand-written
    // values. A field the writer dropped would come back as its default, and in this fixture the
    // fields were chosen away from their defaults.
    const ProjectReadResult again = parseProject(writeProject(*first.project));
    QVERIFY2(again.project, qPrintable(again.error));
    checkEveryField(*again.project);
    // The last study's settings come back; a project without them writes none.
    Project studied = *first.project;
    // The numbers sit at awkward places for a text format: a negative start, an end of 1e-5 that
    // needs an exponent or many zeros, and 10000 steps, the largest count the reader takes.
    studied.study = StudySettings{"chamber.CND.2.p", -0.5, 1e-5, 10000};
    QVERIFY(parseProject(writeProject(studied)).project->study == studied.study);
    // `studied` is a copy, so the first project still has no study. It must come back without one
    // instead of with a set of zeros.
    QVERIFY(!parseProject(writeProject(*first.project)).project->study);
    // The key itself has to be absent from the text, which the parse above would not show if the
    // writer put an empty object there.
    QVERIFY(!writeProject(*first.project).contains("\"study\""));
    // A single-cylinder turbine keeps its flag.
    Project single;
    // A single-cylinder project may hold the CND group and no other, as the row "single cylinder
    // with CSD" shows. The test therefore starts from an empty project and copies group 0 alone,
    // since with CSD or CVD the written file would be refused on reading.
    single.singleCylinder = true;
    single.groups[0] = first.project->groups[0];
    QVERIFY(parseProject(writeProject(single)).project->singleCylinder);
}

// The first write is compared with the second, not with the source: the writer fills in defaults
// and uses its own order of keys, so its text differs from what was read. Once written, though, a
// project must give the same bytes again.
void ProjectTest::roundTrip() {
    for (const QByteArray& source : {kExample, fullProject()}) {
        // Both sources are known to parse, so the result is dereferenced directly. The written
        // text is then the reference for the round that follows.
        const QByteArray once = writeProject(*parseProject(source).project);
        const ProjectReadResult again = parseProject(once);
        QVERIFY2(again.project, qPrintable(again.error));
        // Compared as strings and not as byte arrays, so that a failure prints readable Russian
        // text.
        QCOMPARE(QString::fromUtf8(writeProject(*again.project)), QString::fromUtf8(once));
    }
    // A gland system comes back as it was; a project without one writes no "gland".
    const QByteArray gland = R"({"format": "sealcalc-project", "version": 1,
        "groups": {"CVD": {"flow": "double", "end": 3}, "CSD": {"flow": "single", "front": 2, "back": 2}},
        "gland": {"headers": [{"id": "seal", "name": "Коллектор уплотняющего пара", "p": 1.03, "t": 150, "x": 0},
                              {"id": "suction", "name": "Отсос", "p": 0.97}, {"id": "link", "free": true}],
                  "connections": {"CVD": {"3": "closed", "2": "link", "5": "seal", "6": "suction"},
                                  "CSD": {"1": "link"}}}})";
    // The fixture holds a header with a state, one with a pressure alone and a free one, plus
    // connections listed out of order ("3" before "2"). Chambers without an entry have to stay
    // typed.
    const ProjectReadResult withGland = parseProject(gland);
    QVERIFY2(withGland.project, qPrintable(withGland.error));
    const Project& g = *withGland.project;
    QCOMPARE(int(g.headers.size()), 3);
    // The aggregate covers id, name, the free flag, p, t and x. The header's x is expected as 0
    // here, whereas a 0 in an inlet is read as "not given".
    QCOMPARE(g.headers[0], (GlandHeader{"seal", "Коллектор уплотняющего пара", false, 1.03, 150, 0}));
    // A free header has its pressure found by the solve, so it carries none in the file and none
    // after reading.
    QVERIFY(g.headers[2].free && !g.headers[2].p);
    // The file counts chambers from 1 across the whole group and the array counts from 0, so "3"
    // is index 2. CVD has three chambers per side, so "5" and "6" belong to the back seal.
    QCOMPARE(g.group(Group::CVD).chambers[2].connection, ChamberConnection::Closed);
    QCOMPARE(g.group(Group::CVD).chambers[1].header, QString("link"));
    QCOMPARE(g.group(Group::CVD).chambers[0].connection, ChamberConnection::Typed);
    QCOMPARE(g.group(Group::CSD).chambers[0].header, QString("link"));
    // The system is written out and read again, then compared as a whole: headers by value and
    // chambers group by group, connection and header id included.
    const ProjectReadResult glandAgain = parseProject(writeProject(g));
    QVERIFY2(glandAgain.project, qPrintable(glandAgain.error));
    QCOMPARE(glandAgain.project->headers, g.headers);
    for (Group gr : kGroups)
        QVERIFY(glandAgain.project->group(gr).chambers == g.group(gr).chambers);
    // A project without headers and connections must keep the file free of the section, so that
    // older plain projects do not change when they are saved.
    QVERIFY(!writeProject(*parseProject(kExample).project).contains("\"gland\""));

    // From the program's state through save and open: sections past the end of the stored flags
    // were never stored.
    Project shown = *parseProject(fullProject()).project;
    // Puts the project into the shared globals the windows work with, as opening a file does.
    // SectionStored[0] must then have one flag for each of the five CND sections.
    writeSharedState(shown);
    QCOMPARE(SectionStored[0], std::vector<bool>(5, true));
    // Two flags for five sections. The three that follow have none, and after a save they must
    // read as not stored, as if the flags were false, true, false, false, false.
    shown.groups[0].stored = {false, true};
    writeSharedState(shown);
    // projectFromModel builds a project from the shared state and asks the callback for each
    // chamber's text. The text is fixed here, because this part of the test is about the flags.
    const ProjectReadResult reopened =
        parseProject(writeProject(projectFromModel([](Group, int) { return QStringLiteral("1;150"); })));
    QVERIFY2(reopened.project, qPrintable(reopened.error));
    QCOMPARE(reopened.project->groups[0].stored, (std::vector<bool>{false, true, false, false, false}));
    // CVD was not edited, so its flags still carry the null section of fullProject in third place.
    QCOMPARE(reopened.project->groups[2].stored, (std::vector<bool>{true, true, false, true}));
}

// Each row is a file's content and a piece of the message it has to produce. An empty message
// means the opposite: the content is valid and must be accepted. Pairs of rows, one just inside a
// limit and one just outside, fix where the limit lies.
void ProjectTest::brokenFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "ошибка в JSON в строке 1, столбце 1";
    QTest::newRow("truncated") << kExample.left(120) << "ошибка в JSON в строке 6";
    // The length is given because the content starts with a NUL byte. Built from the literal
    // alone, the array would be empty and the row would repeat the first one.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\x01", 5) << "ошибка в JSON";
    // A hundred thousand open brackets must end in an ordinary error message. A reader that went
    // down one call per bracket without a limit would run out of stack instead.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') << "ошибка в JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "объект JSON";
    QTest::newRow("no format") << QByteArray(R"({"version": 1, "groups": {}})") << "\"format\"";
    QTest::newRow("version 2") << QByteArray(R"({"format": "sealcalc-project", "version": 2, "groups": {}})")
                               << "\"version\": 1";
    const QByteArray head = R"({"format": "sealcalc-project", "version": 1, )";
    // "singleCylinder" stands in so that the head's comma is followed by a key and the text is
    // valid JSON. The fault is then the absent "groups" and not the syntax.
    QTest::newRow("no groups") << head + R"("singleCylinder": false})"
                               << "\"groups\" должно быть объектом";
    QTest::newRow("unknown group") << head +
                                          R"("groups": {"CXX": {"flow": "single", "front": 2, "back": 2}}})"
                                   << "неизвестная группа \"CXX\"";
    QTest::newRow("unknown flow") << head + R"("groups": {"CND": {"flow": "triple", "front": 2, "back": 2}}})"
                                  << "неизвестный тип потока";
    // The sign has to be looked at before the count is used to size the lists of chambers and
    // sections.
    QTest::newRow("negative count") << head +
                                           R"("groups": {"CND": {"flow": "single", "front": -2, "back": 2}}})"
                                    << "\"front\" должно быть целым числом от 1 до 100";
    QTest::newRow("zero count") << head + R"("groups": {"CND": {"flow": "single", "front": 2, "back": 0}}})"
                                << "\"back\" должно быть целым числом от 1 до 100";
    QTest::newRow("zero end") << head + R"("groups": {"CND": {"flow": "double", "end": 0}}})"
                              << "\"end\" должно быть целым числом от 1 до 100";
    // 2.5 must not be cut to 2: a count that is not whole is refused rather than rounded.
    QTest::newRow("fractional count") << head + R"("groups": {"CND": {"flow": "double", "end": 2.5}}})"
                                      << "\"end\" должно быть целым";
    // A valid JSON number, but far beyond an int. The range has to be checked while the value is
    // still a double, because converting 1e300 to an integer first is undefined in C++.
    QTest::newRow("huge count") << head +
                                       R"("groups": {"CND": {"flow": "single", "front": 1e300, "back": 2}}})"
                                << "\"front\"";
    QTest::newRow("number beyond a double")
        << head + R"("groups": {"CND": {"flow": "single", "front": 1e400}}})"
        << "ошибка в JSON в строке 1";
    // The text "3" is no number for the reader. Taking it would leave open how to treat texts such
    // as "3,5" or an empty one.
    QTest::newRow("count as text") << head +
                                          R"("groups": {"CND": {"flow": "single", "front": "3", "back": 2}}})"
                                   << "\"front\"";
    // The group itself is correct; the combination is what is refused, because a single-cylinder
    // turbine has CND alone.
    QTest::newRow("single cylinder with CSD")
        << head + R"("singleCylinder": true, "groups": {"CSD": {"flow": "single", "front": 2, "back": 2}}})"
        << "только группа CND";
    // Ends with a comma and a space, so a row must continue with another key. `cnd` below is the
    // same groups object without the comma, for rows that add theirs themselves.
    const QByteArray groups = R"("groups": {"CND": {"flow": "single", "front": 1, "back": 1}}, )";
    // Group CND has one chamber per side here, so two places for three texts. Fewer texts than
    // chambers are allowed and filled in, but a surplus would have nowhere to go.
    QTest::newRow("too many chambers") << head + groups + R"("chambers": {"CND": ["1", "2", "3"]}})"
                                       << "3 записей, а камер в группе 2";
    QTest::newRow("chamber not a string") << head + groups + R"("chambers": {"CND": [5]}})"
                                          << "должна быть строкой";
    const QByteArray cnd = R"("groups": {"CND": {"flow": "single", "front": 1, "back": 1}})";
    QTest::newRow("study not an object") << head + cnd + R"(, "study": "wear"})"
                                         << "\"study\" должно быть объектом";
    QTest::newRow("study without what") << head + cnd + R"(, "study": {"from": 1, "to": 2, "steps": 3}})"
                                        << "\"what\" должно быть названием величины";
    // One step cannot span a range: step values are spread from the first to the last, which takes
    // at least two.
    QTest::newRow("study of one step")
        << head + cnd + R"(, "study": {"what": "wear", "from": 1, "to": 2, "steps": 1}})"
        << "\"steps\" должно быть целым числом от 2 до 10000";
    QTest::newRow("study range as text")
        << head + cnd + R"(, "study": {"what": "wear", "from": "1", "to": 2, "steps": 3}})"
        << "\"from\" должно быть числом";
    // The empty object counts as a record just as null does, so this list has three entries for
    // the two sections of the group.
    QTest::newRow("too many sections") << head + groups + R"("sections": {"CND": [null, null, {}]}})"
                                       << "секций в группе 2";
    QTest::newRow("section not an object") << head + groups + R"("sections": {"CND": [7]}})"
                                           << "объектом";
    QTest::newRow("geometry as text") << head + groups + R"("sections": {"CND": [{"kY": "1"}]}})"
                                      << "\"kY\" должно быть числом";
    // The inlet object is empty, and it is still refused: a state for a group the turbine does not
    // have would be lost at the next save.
    QTest::newRow("inlet of an absent group") << head + groups + R"("inlets": {"CVD": {}}})"
                                              << "группа CVD, которой нет";
    QTest::newRow("inlet pressure as text") << head + groups + R"("inlets": {"CND": {"front": {"p": "1"}}}})"
                                            << "\"p\" должно быть числом";
    // A chamber text of ten mebibytes. The reader sets no limit on the length of a text, and the
    // check of message lengths in brokenFiles is not reached, as the row is accepted.
    QByteArray big = head + groups + R"("chambers": {"CND": [")";
    big += QByteArray(10 * 1024 * 1024, 'x') + R"("]}})";
    QTest::newRow("10 MB chamber text is taken") << big << "";
    // What Qt's own reader lets through.
    QTest::newRow("raw control character in a string")
        << head + "\n" + groups + "\"chambers\": {\"CND\": [\"5;\x01\"]}}"
        << "в строке 2, столбце 87: управляющий символ";
    // The NUL is appended as an array of one byte. Written inside the literal it would end the
    // string there, and the rest of the JSON would be lost from the test's content.
    QTest::newRow("raw NUL in a string")
        << head + groups + "\"chambers\": {\"CND\": [\"5" + QByteArray(1, '\0') + "\"]}}"
        << "управляющий символ";
    QTest::newRow("duplicated version")
        << QByteArray("{\"format\": \"sealcalc-project\",\n\"version\": 2, \"version\": 1, \"groups\": {}}")
        << "в строке 2, столбце 15: ключ \"version\" повторяется";
    QTest::newRow("duplicated key, escaped") << head + "\"groups\": {}, \"gr\\u006fups\": {}}"
                                             << "ключ \"groups\" повторяется";
    // The duplicate check works at the level of groups as well, not just at the top of the file.
    QTest::newRow("duplicated group")
        << head + R"("groups": {"CND": {"flow": "single", "front": 1, "back": 1}, "CND": {}}})"
        << "ключ \"CND\" повторяется";
    // The keys "p" and also "CND" occur more than once here, but in different objects. The set of
    // keys seen has to be kept per object for this to pass.
    QTest::newRow("same key in two objects is fine")
        << head + groups + R"("inlets": {"CND": {"front": {"p": 1}, "back": {"p": 1}}}})"
        << "";
    // The name of the group is a mebibyte long. The message may quote its first 80 characters and
    // an ellipsis, and brokenFiles checks that the whole message stays under 400 characters.
    QTest::newRow("huge unknown group is quoted short")
        << head + "\"groups\": {\"" + QByteArray(1 << 20, 'G') + "\": {}}}"
        << "\"" + QString(80, 'G') + "…\"";
    QTest::newRow("unknown leakage model")
        << head + R"("leakageModel": "fast", "groups": {}})"
        << "\"leakageModel\" должно быть \"method\", \"critical\" или \"smooth\"";
    // The gland system: every fault with its line and column, counted by hand (line 4 holds the
    // second header, line 5 the connections; columns from 1).
    const QByteArray cvd = head + R"("groups": {"CVD": {"flow": "single", "front": 3, "back": 3}},
"gland": {
  "headers": [{"id": "seal", "name": "Коллектор", "p": 1.03, "t": 150},
              {"id": "link", "free": true})";
    QTest::newRow("gland: unknown header")
        << cvd + R"(],
  "connections": {"CVD": {"2": "suction"}}}})"
        << "в строке 5, столбце 27: камера 2 группы CVD подключена к неизвестному коллектору \"suction\"";
    // The group has front 3 and back 3, so 6 is the last chamber. The message gives the allowed
    // range with the rejected number.
    QTest::newRow("gland: chamber out of range")
        << cvd + R"(],
  "connections": {"CVD": {"7": "closed"}}}})"
        << "в строке 5, столбце 27: у группы CVD нет камеры \"7\" (камеры от 1 до 6)";
    // Chambers are counted from 1, and 0 must not slip through as index −1.
    QTest::newRow("gland: chamber 0") << cvd + R"(],
  "connections": {"CVD": {"0": "closed"}}}})"
                                      << "нет камеры \"0\"";
    // The position is that of the group's key, column 19, since the fault is the group and not the
    // chamber inside it.
    QTest::newRow("gland: group not in the project")
        << cvd + R"(],
  "connections": {"CND": {"1": "closed"}}}})"
        << "в строке 5, столбце 19: в \"connections\" группа \"CND\"";
    QTest::newRow("gland: duplicate id") << cvd + R"(, {"id": "seal", "p": 1}]}})"
                                         << "в строке 4, столбце 46: коллектор \"seal\" задан дважды";
    // A header that is not free needs a pressure, as nothing else would fix it. The free header in
    // the text above shows the other allowed form.
    QTest::newRow("gland: fixed header without p")
        << cvd + R"(, {"id": "suction"}]}})"
        << "в строке 4, столбце 46: у коллектора \"suction\" нет давления";
    // "typed" and "closed" are words with a meaning of their own in the connections. A header with
    // such an id could not be told apart from them when the file is read again.
    QTest::newRow("gland: id typed") << cvd + R"(, {"id": "typed", "p": 1}]}})"
                                     << "\"id\" коллектора 3 должно состоять";
    // The id has 33 characters.
    QTest::newRow("gland: id too long") << cvd + R"(, {"id": "a23456789012345678901234567890123", "p": 1}]}})"
                                        << "\"id\" коллектора 3";
    // A space is refused although JSON would allow it: an id is also a part of names such as
    // header.seal.p, which are typed on the command line.
    QTest::newRow("gland: id with a space") << cvd + R"(, {"id": "a b", "p": 1}]}})"
                                            << "\"id\" коллектора 3";
    QTest::newRow("gland: pressure as text") << cvd + R"(, {"id": "x", "p": "1"}]}})"
                                             << "\"p\" коллектора \"x\" должно быть числом";
    // Sealing steam must be steam: superheated above the saturation temperature (100,4 °C at
    // 1,03 bar, IAPWS-IF97 saturation line), or wet with x in (0, 1].
    QTest::newRow("gland: water as sealing steam")
        << cvd + R"(, {"id": "cold", "p": 1.03, "t": 50}]}})"
        << "коллектор \"cold\": t = 50 °C не выше температуры насыщения: это вода, а не пар (температура "
           "насыщения при 1,03 бар — 100,4 °C)";
    // For a header 0 °C is a given temperature and so cold water, unlike the 0 in an inlet, which
    // stands for no value. The zero must not be dropped before the check.
    QTest::newRow("gland: t = 0 is water too") << cvd + R"(, {"id": "cold", "p": 1.03, "t": 0}]}})"
                                               << "коллектор \"cold\": t = 0 °C не выше";
    // Without a temperature the state lies on the saturation line, and x is the share of steam: at
    // x = 0 there is none.
    QTest::newRow("gland: saturated water") << cvd + R"(, {"id": "cold", "p": 1.03, "x": 0}]}})"
                                            << "коллектор \"cold\": x = 0 без t — это вода";
    // The bounds of dryness are checked apart from the rule about water, so that 1.2 gets its own
    // message.
    QTest::newRow("gland: dryness above 1") << cvd + R"(, {"id": "wet", "p": 1.03, "x": 1.2}]}})"
                                            << "коллектор \"wet\": степень сухости x должна быть от 0 до 1";
    // 100.5 °C is just above the 100.43 °C at which water boils at 1.03 bar. Together with the 50
    // °C row it shows that the comparison is made with the saturation temperature of the header's
    // own pressure. The x of 0 beside a temperature does no harm.
    QTest::newRow("gland: just superheated and wet steam are taken")
        << cvd + R"(, {"id": "hot", "p": 1.03, "t": 100.5, "x": 0}, {"id": "wet", "p": 1.03, "x": 0.95}]}})"
        << QString();
    // Every key known, every value possible; line and column counted by hand (line 1 ends after the
    // groups in `one`).
    const QByteArray one = head + "\"groups\": {\"CVD\": {\"flow\": \"single\", \"front\": 1, \"back\": 1}},\n";
    // Inside the third header the id takes columns 46 to 55, so the next key starts at 58. An
    // unknown key is an error and not skipped, because a misspelt "p" would otherwise look like a
    // header without pressure.
    QTest::newRow("strict: a header's key misspelt")
        << cvd + R"(, {"id": "s2", "presure": 1}]}})" << "в строке 4, столбце 58: коллектор 3: неизвестный ключ \"presure\"";
    // Counting "inlets", the group and the seal with their punctuation puts the innermost key at
    // column 30. The message names the path to it as well, since several seals may have the same
    // key.
    QTest::newRow("strict: an inlet's key misspelt")
        << one + R"("inlets": {"CVD": {"front": {"pp": 5}}}})"
        << "в строке 2, столбце 30: \"inlets\" группы \"CVD\", \"front\": неизвестный ключ \"pp\"";
    // The record is numbered from 0 in this message, while chambers and headers are numbered from
    // 1.
    QTest::newRow("strict: a section's key misspelt")
        << one + R"("sections": {"CVD": [{"shaftDiamete": 400}]}})"
        << "в строке 2, столбце 23: \"sections\" группы \"CVD\": запись 0: неизвестный ключ \"shaftDiamete\"";
    QTest::newRow("strict: a top-level key misspelt") << one + R"("loadUnt": "МВт"})"
                                                      << "в строке 2, столбце 1: проект: неизвестный ключ \"loadUnt\"";
    // The head is 45 characters, and the path to the group's second key adds 37, so "fron" starts
    // at column 83. The unknown key is reported before the absent "front".
    QTest::newRow("strict: a group's key misspelt")
        << head + R"("groups": {"CVD": {"flow": "single", "fron": 1, "back": 1}}})"
        << "в строке 1, столбце 83: группа \"CVD\": неизвестный ключ \"fron\"";
    // Zero has to be refused as well as negative values: the saturation temperature and the flow
    // both need a positive pressure.
    QTest::newRow("strict: a header at 0 bar") << cvd + R"(, {"id": "s2", "p": 0}]}})"
                                               << "в строке 4, столбце 58: давление коллектора \"s2\" должно быть больше нуля";
    // A connection may be a text or an object with a pipe; a bare number is neither.
    QTest::newRow("strict: a connection that is no text") << cvd + R"(],
  "connections": {"CVD": {"4": 5}}}})" << "в строке 5, столбце 27: подключение камеры 4 группы CVD должно быть строкой";
    // The seven rows share all the text except the value for chamber 4, which starts at column 32.
    // "orifice" then comes at 51, "area" at 63 and "cd" at 76, so the positions show which of the
    // keys is blamed. A pipe object needs the id of a real header: "closed" is a word for a
    // chamber without a pipe, and an orifice there would have nothing to act on.
    for (const auto& [name, pipe, said] :
         {std::tuple{"an orifice's cd above 1", R"({"header": "seal", "orifice": {"area": 300, "cd": 1.5}})",
                     "в строке 5, столбце 76: камера 4 группы CVD: коэффициент расхода дросселя — больше 0 и не больше 1"},
          std::tuple{"an orifice of no area", R"({"header": "seal", "orifice": {"area": 0, "cd": 0.6}})",
                     "в строке 5, столбце 63: камера 4 группы CVD: площадь дросселя — больше 0 и не больше 1000000 мм²"},
          std::tuple{"an orifice without cd", R"({"header": "seal", "orifice": {"area": 300}})",
                     "в строке 5, столбце 51: камера 4 группы CVD, дроссель: нет \"cd\""},
          std::tuple{"an orifice's unknown key", R"({"header": "seal", "orifice": {"area": 300, "cd": 0.6, "d": 2}})",
                     "камера 4 группы CVD, дроссель: неизвестный ключ \"d\""},
          std::tuple{"a pipe to no header", R"({"orifice": {"area": 300, "cd": 0.6}})",
                     "камера 4 группы CVD: \"header\" должно быть обозначением коллектора"},
          std::tuple{"a pipe with an orifice to \"closed\"", R"({"header": "closed", "orifice": {"area": 300, "cd": 0.6}})",
                     "камера 4 группы CVD: \"header\" должно быть обозначением коллектора"}})
        QTest::newRow(name) << cvd + "],\n  \"connections\": {\"CVD\": {\"4\": " + pipe + "}}}}" << QString::fromUtf8(said);
    // The number is finite and positive, so it passes the usual checks. An upper bound keeps it
    // from reaching the calculation, where areas are made from it.
    QTest::newRow("strict: a clearance no shaft has")
        << one + R"("sections": {"CVD": [{"clearance": 9.2e19}]}})"
        << "в строке 2, столбце 23: \"sections\" группы \"CVD\": запись 0: зазор 9,2E19 мм больше любого возможного";
    // Written as an escape, the character is correct JSON and gets through the check for raw
    // control characters. The field has to look at the decoded text itself.
    QTest::newRow("strict: a control character in the load unit") << one + R"("loadUnit": "МВт\u0007"})"
                                                                  << "\"loadUnit\" должно быть строкой";
    // The unit becomes part of table headings and of the CSV, where a line break would split a
    // row.
    QTest::newRow("strict: a line break in the load unit") << one + R"("loadUnit": "%\n"})"
                                                           << "без управляющих символов";
    QTest::newRow("gland: unknown key") << cvd + R"(], "pipes": 1}})"
                                        << "в \"gland\" неизвестный ключ \"pipes\"";
    // The word "typed" is allowed as an explicit connection; it says the same as leaving the
    // chamber out.
    QTest::newRow("gland: a full system is taken") << cvd + R"(],
  "connections": {"CVD": {"1": "closed", "2": "link", "5": "seal", "6": "typed"}}}})"
                                                   << QString();
    // Sources, desuperheaters and limits (columns counted by hand: the third header's "{" is at 45).
    QTest::newRow("gland: headers drawing on each other")
        << cvd + R"(, {"id": "a", "p": 1, "from": "b"}, {"id": "b", "p": 1, "from": "a"}]}})"
        << "в строке 4, столбце 65: коллектор \"a\": коллекторы берут пар друг у друга по кругу: a ← b ← a";
    QTest::newRow("gland: from an unknown header") << cvd + R"(, {"id": "lp", "p": 1, "from": "zz"}]}})"
                                                   << "в строке 4, столбце 66: коллектор \"lp\": нет коллектора «zz»";
    // A free header has no pressure to supply at; its own is an outcome of the solve.
    QTest::newRow("gland: from a free header")
        << cvd + R"(, {"id": "lp", "p": 1, "from": "link"}]}})"
        << "коллектор «link» свободный: пар берут только из коллектора с заданным давлением";
    // With a state of its own and a source header, the steam would have two origins, and the solve
    // could not tell which enthalpy to use.
    QTest::newRow("gland: a state and a header both") << cvd + R"(, {"id": "lp", "p": 1, "t": 200, "from": "seal"}]}})"
                                                      << "источник у коллектора один";
    // 1,03 bar boils at 100,43 °C (IAPWS-IF97, python3-iapws).
    QTest::newRow("gland: spray water at saturation")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 150, "waterT": 100.5}}]}})"
        << "в строке 4, столбце 113: коллектор \"lp\": температура воды впрыска 100,5 °C не ниже температуры "
           "насыщения (температура насыщения при 1,03 бар — 100,4 °C)";
    // At 1.03 bar 95 °C is below boiling, so steam cooled to this set point would be water. The
    // water itself, at 40 °C, is fine.
    QTest::newRow("gland: a set point of water")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 95, "waterT": 40}}]}})"
        << "уставка охладителя 95 °C не выше температуры насыщения";
    // Both temperatures are needed to work out how much water is sprayed; half of the pair is
    // refused rather than filled with a default.
    QTest::newRow("gland: a desuperheater without its water")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 150}}]}})"
        << "у охладителя нет \"waterT\"";
    // The set point is compared with saturation at the header's pressure, and a free header has
    // none until the system is solved.
    QTest::newRow("gland: a desuperheater on a free header")
        << cvd + R"(, {"id": "f", "free": true, "desuperheater": {"t": 150, "waterT": 40}}]}})"
        << "у свободного коллектора нет охладителя";
    QTest::newRow("gland: a limit as text") << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "limits": {"tMin": "150"}}]}})"
                                            << "\"tMin\" должно быть числом";
    // Keys are matched with their case, so "tmin" is unknown although "tMin" exists.
    QTest::newRow("gland: an unknown limit") << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "limits": {"tmin": 150}}]}})"
                                             << "неизвестный ключ \"tmin\"";
    // The limits contradict nothing here: the set point of 150 °C lies between 140 and 300 °C and
    // is about 50 K above boiling at 1.02 bar. Whether a limit is met is a question for the solve,
    // not for the reader.
    QTest::newRow("gland: a branch with all it may have is taken")
        << cvd + R"(, {"id": "lp", "p": 1.02, "from": "seal", "desuperheater": {"t": 150, "waterT": 40},
                "limits": {"tMin": 140, "tMax": 300, "superheatMin": 50}}]}})"
        << QString();
    // Tolerances: line 2 holds them; columns counted by hand from 1 (the key named).
    QTest::newRow("tolerances: a relative half-width of 1")
        << one + R"("tolerances": {"clearance": {"relative": 1}}})"
        << "в строке 2, столбце 30: допуски, \"clearance\": относительная полуширина должна быть от 0 до 1";
    // The half-width must be a JSON number with a point; the quoted form is refused just as it is
    // for geometry.
    QTest::newRow("tolerances: a half-width as text") << one + R"("tolerances": {"muY": {"relative": "0.1"}}})"
                                                      << "допуски, \"muY\": \"relative\" должно быть числом";
    // The position is that of "min", the first of the two values, although the pair is what is
    // wrong.
    QTest::newRow("tolerances: a wear range upside down")
        << one + R"("tolerances": {"wear": {"min": 1.5, "max": 1.0}}})"
        << "в строке 2, столбце 37: допуски, \"wear\": \"min\" больше \"max\"";
    // Wear multiplies the clearance, so a factor of 0 would close the seal.
    QTest::newRow("tolerances: no wear at all") << one + R"("tolerances": {"wear": {"min": 0, "max": 1.0}}})"
                                                << "\"min\" должно быть больше нуля";
    // This row and the next stand one step outside either end of the range, 0 and 1000001.
    QTest::newRow("tolerances: no samples") << one + R"("tolerances": {"samples": 0}})"
                                            << "в строке 2, столбце 16: допуски: \"samples\" должно быть целым числом от 1 до 1000000";
    QTest::newRow("tolerances: too many samples") << one + R"("tolerances": {"samples": 1000001}})"
                                                  << "\"samples\" должно быть целым числом от 1 до 1000000";
    QTest::newRow("tolerances: a distribution not known") << one + R"("tolerances": {"distribution": "gauss"}})"
                                                          << "\"distribution\" должно быть \"uniform\" или \"normal\"";
    QTest::newRow("tolerances: a key not known") << one + R"("tolerances": {"sample": 10}})"
                                                 << "неизвестный ключ \"sample\"";
    // All keys at once, with the two ways of giving a band, in mm for the clearance and relative
    // for µy and ky.
    QTest::newRow("tolerances: all of them are taken")
        << one + R"("tolerances": {"samples": 2000, "seed": 1, "distribution": "normal", "clearance": {"mm": 0.05},
"wear": {"min": 1.0, "max": 1.5}, "muY": {"relative": 0.1}, "kY": {"relative": 0.05}}})"
        << QString();
    // A band in mm is narrower than the smallest clearance of a section with fins (0,4 mm here).
    const QByteArray sealed = one + R"("sections": {"CVD": [{"clearance": 0.4, "shaftDiameter": 500, "finPitch": 5, "muY": 0.75, "kY": 1, "finCount": 3},
  {"clearance": 0.5, "shaftDiameter": 500, "finPitch": 5, "muY": 0.75, "kY": 1, "finCount": 3}]},
"tolerances": {"clearance": {"mm": )";
    // The smallest clearance among the sections is 0.4 mm. With a half-width of 0.4 a sample could
    // come out at 0.4 − 0.4 = 0, so equality is refused too.
    QTest::newRow("tolerances: a band as wide as the smallest clearance")
        << sealed + "0.4}}}" << "в строке 4, столбце 30: допуски, \"clearance\": полуширина 0,4 мм не меньше "
                                "наименьшего зазора проекта (0,4 мм)";
    // A negative clearance would be possible here: 0.4 − 0.6 = −0.2 mm.
    QTest::newRow("tolerances: a band wider than a clearance") << sealed + "0.6}}}" << "полуширина 0,6 мм не меньше";
    // At the lowest sample 0.01 mm is left, which is enough for the rule. The three rows together
    // pin the limit to "less than" and not "at most".
    QTest::newRow("tolerances: a band just narrower is taken") << sealed + "0.39}}}" << QString();
    // Numbers as JSON writes them, and no other.
    QTest::newRow("strict: a number without its leading digit")
        << one + R"("tolerances": {"samples": .5}})" << "в строке 2, столбце 27: недопустимое число";
    // The column is that of the minus sign, where the number starts, not that of the point inside
    // it.
    QTest::newRow("strict: a negative number without its leading digit")
        << one + R"("tolerances": {"seed": -.5}})" << "в строке 2, столбце 24: недопустимое число";
    // "1." is taken by many number parsers, so the check has to be made on the characters before
    // the conversion.
    QTest::newRow("strict: a number ending in its point")
        << one + R"("tolerances": {"samples": 1.}})" << "в строке 2, столбце 27: недопустимое число";
    // Exponents with either case of the letter and with a sign are proper JSON. The stricter check
    // must not refuse them.
    QTest::newRow("strict: numbers as JSON writes them are taken")
        << one + R"("tolerances": {"samples": 10, "seed": 0, "muY": {"relative": 1.5e-1}, "kY": {"relative": 0.05E0}}})"
        << QString();
    // A finite double far outside the steam tables. The bound is stated in the message, so that
    // the user sees what may be entered.
    QTest::newRow("gland: a source hotter than the steam tables")
        << cvd + R"(, {"id": "hot", "p": 1.03, "t": 1e308}]}})" << "коллектор \"hot\": t = 1E308 °C выше 800 °C";
    // A superheat is counted upward from saturation, so a value below zero cannot be a useful
    // lower limit.
    QTest::newRow("gland: a negative superheat limit")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "limits": {"superheatMin": -5}}]}})"
        << "в строке 4, столбце 96: коллектор \"lp\": перегрев \"superheatMin\" не может быть отрицательным";
    // The air side: the front seal's outermost chamber is 3; line 5 holds "outerSections".
    const QByteArray outer = R"(,
"outerSections": {"CVD": {"front": {"clearance": 0.4, "shaftDiameter": 500, "finPitch": 5, "muY": 0.75, "kY": 1, "finCount": 3}}}}})";
    QTest::newRow("air: an outer section of a closed chamber")
        << cvd + R"(], "connections": {"CVD": {"3": "closed"}})" + outer
        << "в строке 5, столбце 27: ЦВД, переднее уплотнение, концевой отсек: крайняя камера 3 закрыта";
    // The hall is on one side of the outer section, and the chamber on the other needs a header
    // with a given pressure.
    QTest::newRow("air: an outer section of a chamber on a free header")
        << cvd + R"(], "connections": {"CVD": {"3": "link"}})" + outer
        << "крайняя камера 3 на свободном коллекторе «link»";
    QTest::newRow("air: an outer section breaking a geometry rule")
        << cvd +
               R"(], "outerSections": {"CVD": {"back": {"clearance": -0.4, "shaftDiameter": 500, "finCount": 3}}}}})"
        << "в строке 4, столбце 81: ЦВД, заднее уплотнение, концевой отсек: зазор должен быть больше нуля";
    // An outer section is a real seal: whole fins from 1, and values within what shaft ends have.
    const auto outerWith = [&](const char* values) {
        // The lambda holds everything of the section except what the row is about. The five
        // closing braces end the section, the group, "outerSections", "gland" and the root.
        return cvd + R"(], "outerSections": {"CVD": {"back": {"clearance": 0.4, "shaftDiameter": 500, "finPitch": 5, "muY": 0.75, "kY": 1, )" +
               QByteArray(values) + "}}}}}";
    };
    // An ordinary section may lack fins and then simply counts as not filled in. An outer section
    // exists because it was entered, so 0 is an error here.
    QTest::newRow("air: an outer section without fins") << outerWith(R"("finCount": 0)")
                                                        << "концевой отсек: число гребней — целое от 1 до 1000";
    QTest::newRow("air: an outer section with a part of a fin") << outerWith(R"("finCount": 2.5)")
                                                                << "число гребней — целое от 1 до 1000";
    // The smallest positive double. It is greater than 0, so a check for "more than zero" alone
    // would let it through; the count has to be a whole number from 1.
    QTest::newRow("air: an outer section with fins too few to be a number")
        << outerWith(R"("finCount": 5e-324)") << "число гребней — целое от 1 до 1000";
    // Finite, but squaring such a diameter for an area overflows to infinity. The limit is set on
    // the value itself, and the position is that of the key "shaftDiameter".
    QTest::newRow("air: an outer section on a shaft no turbine has")
        << cvd + R"(], "outerSections": {"CVD": {"back": {"clearance": 0.4, "shaftDiameter": 1e308, "finPitch": 5, "muY": 0.75, "kY": 1, "finCount": 3}}}}})"
        << "в строке 4, столбце 99: ЦВД, заднее уплотнение, концевой отсек: диаметр вала — от 1 до 10000 мм";
    // Again a value that is positive and yet useless as a factor; the range 0.01 to 1 is what
    // catches it.
    QTest::newRow("air: an outer section with a µy too small to be a number")
        << cvd + R"(], "outerSections": {"CVD": {"back": {"clearance": 0.4, "shaftDiameter": 500, "finPitch": 5, "muY": 5e-324, "kY": 1, "finCount": 3}}}}})"
        << "µy — от 0,01 до 1";
    QTest::newRow("air: an unknown key of an outer section")
        << cvd + R"(], "outerSections": {"CVD": {"front": {"finCnt": 3}}}}})"
        << "неизвестный ключ \"finCnt\"";
    // The seals of a group are "front" and "back". The empty object under the wrong name is still
    // reported.
    QTest::newRow("air: an unknown seal") << cvd + R"(], "outerSections": {"CVD": {"left": {}}}}})"
                                          << "неизвестный ключ \"left\"";
    QTest::newRow("air: a group the turbine has not")
        << cvd + R"(], "outerSections": {"CND": {"front": {}}}}})"
        << "в \"outerSections\" группа \"CND\", которой нет в \"groups\"";
    // The hall's pressure is the outer end of the seals, so it follows the same rule as a
    // header's: above zero.
    QTest::newRow("air: a hall without pressure")
        << cvd + R"(], "hall": {"p": 0, "t": 25}}})"
        << "в строке 4, столбце 55: давление в машинном зале должно быть больше нуля";
    QTest::newRow("air: a hall's temperature as text") << cvd + R"(], "hall": {"t": "25"}}})"
                                                       << "\"t\" должно быть числом";
    // 0,97 bar boils at 98,76 °C (IAPWS-IF97, python3-iapws).
    QTest::newRow("air: a condenser at saturation")
        << cvd + R"(, {"id": "suction", "p": 0.97, "condenser": {"t": 99}}]}})"
        << "коллектор \"suction\": температура на выходе конденсатора 99 °C не ниже температуры насыщения "
           "при "
           "0,97 бар (98,76 °C)";
    // The outlet temperature is compared with saturation at the header's pressure, which a free
    // header does not have.
    QTest::newRow("air: a condenser on a free header")
        << cvd + R"(, {"id": "f", "free": true, "condenser": {"t": 45}}]}})"
        << "у свободного коллектора нет конденсатора";
    QTest::newRow("air: a condenser without its temperature")
        << cvd + R"(, {"id": "suction", "p": 0.97, "condenser": {}}]}})"
        << "у конденсатора нет \"t\"";
    // The counterpart of the rows above: chamber 3, the outermost of the front seal, hangs on a
    // header with a fixed pressure, so the outer section is allowed there, and the condenser's 45
    // °C lies well below saturation.
    QTest::newRow("air: a full air side is taken")
        << cvd + R"(, {"id": "suction", "p": 0.97, "condenser": {"t": 45}}], "hall": {"p": 1.013, "t": 25},
  "connections": {"CVD": {"3": "suction"}})" +
               outer
        << QString();
    // Load cases: line 6 holds the case; columns counted by hand from 1 (the key named).
    const QByteArray withCases = cvd + R"(]},
"cases": [
  )";
    QTest::newRow("cases: unknown group")
        << withCases + R"({"name": "50 %", "load": 50, "inlets": {"CND": {"front": {"p": 5}}}}]})"
        << "в строке 6, столбце 43: режим «50 %»: группы \"CND\" нет в \"groups\"";
    // Without the load the path is shorter, hence column 39 for the seal's name.
    QTest::newRow("cases: unknown seal")
        << withCases + R"({"name": "50 %", "inlets": {"CVD": {"left": {"p": 5}}}}]})"
        << "в строке 6, столбце 39: режим «50 %»: неизвестное уплотнение \"left\"";
    // A case may change headers that exist but cannot add one; the list of headers belongs to the
    // project.
    QTest::newRow("cases: unknown header")
        << withCases + R"({"name": "50 %", "headers": {"suction": {"p": 1}}}]})"
        << "в строке 6, столбце 32: режим «50 %»: неизвестный коллектор \"suction\"";
    // There is no pressure to override on a free header, since the solve finds it.
    QTest::newRow("cases: free header")
        << withCases + R"({"name": "50 %", "headers": {"link": {"p": 1}}}]})"
        << "в строке 6, столбце 32: режим «50 %»: коллектор \"link\" свободный";
    // The case gives the temperature alone. It is put over the header's 1.03 bar from the project
    // and then checked as a whole, so 90 °C is recognised as water.
    QTest::newRow("cases: a case that makes the sealing steam water")
        << withCases + R"({"name": "50 %", "headers": {"seal": {"t": 90}}}]})"
        << "в строке 6, столбце 32: режим «50 %», коллектор \"seal\": t = 90 °C не выше температуры насыщения";
    // The value is finite, so it would pass a check for "above zero" and fail later inside the
    // steam tables. The case is refused when the file is opened.
    QTest::newRow("cases: an inlet pressure beyond any steam table")
        << withCases + R"({"name": "a", "inlets": {"CVD": {"front": {"p": 1e308}}}}]})"
        << "в строке 6, столбце 46: режим «a», CVD, front: давление должно быть больше нуля и не больше 1000 бар";
    QTest::newRow("cases: a header pressure below zero")
        << withCases + R"({"name": "a", "headers": {"seal": {"p": -1}}}]})"
        << "в строке 6, столбце 38: режим «a», коллектор seal: давление должно быть больше нуля";
    // A circle of one. The check for circles has to run on the headers as the case leaves them,
    // because without the case this header has a state of its own.
    QTest::newRow("cases: a header drawing on itself")
        << withCases + R"({"name": "a", "headers": {"seal": {"from": "seal"}}}]})"
        << "в строке 6, столбце 29: режим «a», коллектор \"seal\": коллекторы берут пар друг у друга по кругу";
    // The project's header has t = 150 and the case adds both t and a source, so it must be
    // refused even though each change would be allowed alone.
    QTest::newRow("cases: a state and a header both")
        << withCases + R"({"name": "a", "headers": {"seal": {"t": 200, "from": "link"}}}]})"
        << "режим «a», коллектор seal: заданы и пар источника (t, x), и коллектор-источник";
    // A case can move an existing set point but has no water temperature to offer, so it cannot
    // create a desuperheater.
    QTest::newRow("cases: a set point without a desuperheater")
        << withCases + R"({"name": "a", "headers": {"seal": {"desuperheater": {"t": 160}}}}]})"
        << "режим «a», коллектор seal: у коллектора нет охладителя";
    // Names identify cases: a measurement refers to its case by name. The second name starts at
    // column 34, after the first case ends at column 30.
    QTest::newRow("cases: a name twice")
        << withCases + R"({"name": "50 %", "load": 50}, {"name": "50 %", "load": 60}]})"
        << "в строке 6, столбце 34: режим «50 %» задан дважды";
    // 0,05 bar boils at 32,88 °C, 5 bar at 151,84 °C (IAPWS-IF97, python3-iapws).
    QTest::newRow("cases: a condenser a case's pressure puts above saturation")
        << cvd + R"(, {"id": "suction", "p": 0.97, "condenser": {"t": 45}}]},
"cases": [
  {"name": "a", "headers": {"suction": {"p": 0.05}}}]})"
        << "в строке 6, столбце 41: режим «a», коллектор \"suction\": температура на выходе конденсатора 45 °C не "
           "ниже температуры насыщения при 0,05 бар";
    // At the case's 5 bar water boils at 151.84 °C, above the project's set point of 150 °C.
    // Neither value is wrong alone, so the combination has to be checked for each case.
    QTest::newRow("cases: a desuperheater a case's pressure turns to water")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 150, "waterT": 40}}]},
"cases": [
  {"name": "a", "headers": {"lp": {"p": 5}}}]})"
        << "в строке 6, столбце 36: режим «a», коллектор \"lp\": уставка охладителя 150 °C не выше температуры "
           "насыщения";
    // Here the case changes the set point and the pressure stays at the project's 1.03 bar, the
    // other way round from the row above.
    QTest::newRow("cases: a case's set point of water")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 150, "waterT": 40}}]},
"cases": [
  {"name": "a", "headers": {"lp": {"desuperheater": {"t": 90}}}}]})"
        << "в строке 6, столбце 36: режим «a», коллектор \"lp\": уставка охладителя 90 °C не выше температуры";
    // The condenser's 45 °C is just below saturation at the case's 0.1 bar, which is near 46 °C,
    // and 160 °C is above saturation at 1.2 bar. Both changed values are near enough to a limit to
    // show that the case's own pressure is used.
    QTest::newRow("cases: a condenser and a desuperheater within the case are taken")
        << cvd + R"(, {"id": "lp", "p": 1.03, "from": "seal", "desuperheater": {"t": 150, "waterT": 40}},
              {"id": "suction", "p": 0.97, "condenser": {"t": 45}}]},
"cases": [
  {"name": "a", "headers": {"lp": {"p": 1.2, "desuperheater": {"t": 160}}, "suction": {"p": 0.1}}}]})"
        << QString();
    QTest::newRow("cases: load as text") << withCases + R"({"name": "50 %", "load": "50"}]})"
                                         << "в строке 6, столбце 20: режим «50 %»: \"load\" должно быть числом";
    // Without a name there is nothing to quote, so the case is named by its number, counted from
    // 1.
    QTest::newRow("cases: no name") << withCases + R"({"load": 50}]})" << "у режима 1 нет названия";
    QTest::newRow("cases: unknown state key")
        << withCases + R"({"name": "a", "headers": {"seal": {"q": 1}}}]})" << "неизвестный ключ \"q\" (нужны p, t, x, from, desuperheater)";
    // The second case has a name alone. It changes nothing and is allowed; batchCases uses such a
    // case as a comparison with the plain solve.
    QTest::newRow("cases: taken")
        << withCases + R"({"name": "a", "load": 30, "inlets": {"CVD": {"front": {"p": 5, "t": 300}}}, "headers": {"seal": {"p": 1.05}}}, {"name": "b"}]})"
        << QString();
    QTest::newRow("cases: load unit as a number")
        << withCases + R"({"name": "a", "load": 30}], "loadUnit": 5})" << "\"loadUnit\" должно быть строкой";
    // The reader's own messages have to be in Russian too, also for faults of plain JSON syntax.
    QTest::newRow("parse errors in Russian") << QByteArray("{\"a\": tru}") << "недопустимое значение";
}

// One body for the whole table: content either gives a project, or gives no project and a message
// that contains the expected piece.
void ProjectTest::brokenFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const ProjectReadResult r = parseProject(content);
    // An empty column marks a row that has to be accepted. It must be handled first, since every
    // text contains the empty string and the check below would then prove nothing.
    if (error.isEmpty()) {
        QVERIFY2(r.project, qPrintable(r.error));
        return;
    }
    // A result with both a project and an error would let a caller go on with half a file.
    QVERIFY(!r.project);
    // A part of the message is enough, so the wording around it can change. The printed reason is
    // cut to 300 characters in case the message itself is what went wrong.
    QVERIFY2(r.error.contains(error), qPrintable(r.error.left(300)));
    // Names and texts from the file are quoted in messages, and the file may hold very long ones.
    // The limit makes sure that they were shortened.
    QVERIFY2(r.error.size() < 400, "a message quotes the file whole");
}

// Opening must look at the type of the file first. A FIFO with nobody writing blocks the open
// itself, a folder has no content to read, and /dev/zero has no end.
void ProjectTest::onlyRegularFilesAreOpened() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.json");
    // mkfifo returns 0 on success. The mode lets the owner read and write, so that the refusal
    // cannot be explained by lacking rights.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    for (const QString& path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
        const ProjectReadResult r = readProjectFile(path); // a FIFO would wait here for ever
        QVERIFY(!r.project);
        // The message has the same opening as for a missing file and then the cause, which is left
        // open here because it differs between the three.
        QVERIFY2(r.error.startsWith("Не удалось открыть файл «" + path + "»: "), qPrintable(r.error));
    }
    QProcess batch;
    // The batch tool gets the same FIFO. If it opened the pipe it would wait, and the limit of 20
    // seconds turns that into a failed test instead of a hanging one.
    batch.start(QStringLiteral(SEALCALC_BATCH), {fifo});
    QVERIFY(batch.waitForFinished(20000));
    QCOMPARE(batch.exitCode(), 2);
    // One line for one fault, so that a script can show or store the message as it is.
    QCOMPARE(batch.readAllStandardError().count('\n'), 1);
}

// On Linux each write to /dev/full fails with "no space left". The calculation itself succeeds, so
// the tool has to notice the failure of its standard output and must not exit with 0.
void ProjectTest::batchOutputFailure() {
    QTemporaryDir dir;
    QProcess batch;
    batch.setStandardOutputFile(QStringLiteral("/dev/full"));
    batch.start(QStringLiteral(SEALCALC_BATCH), {writeFile(dir, "good.json", kExample)});
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 2);
    // Read once into a variable: reading empties the process's buffer, so a second call would
    // return nothing.
    const QByteArray err = batch.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(QString::fromUtf8(err).contains("не удалось записать"), err.constData());
}

namespace {
// The batch tool's exit code and standard error.
int batchExit(const QStringList& args, QByteArray* err = nullptr) {
    // A local process object, so runs do not influence one another. Standard output is not
    // collected here; callers that need it use batchOutput.
    QProcess batch;
    batch.start(QStringLiteral(SEALCALC_BATCH), args);
    // −1 stands for a run that did not start or did not end within a minute. The tests compare
    // with 0, 2 or 3, so it fails them. The destructor of QProcess then kills what is still
    // running.
    if (!batch.waitForFinished(60000)) return -1;
    // Reading comes after the wait, when the tool has written everything it is going to write.
    if (err) *err = batch.readAllStandardError();
    return batch.exitCode();
}

// What a path is without following a link: 'p' FIFO, 'c' device, 'd' folder, 'l' link, 'f' file.
char kindOf(const QString& path) {
    // lstat and not stat: for a link the question is what stands at this path, not what it leads
    // to. With stat a link to a file would look like the file, and specialTargets could not see
    // that the link had been replaced.
    struct stat st {};
    // '-' means that nothing is there, which is the state before the first write in the row "new
    // file".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return '-';
    // The last letter covers everything not named before it, regular files in the first place.
    return S_ISFIFO(st.st_mode)  ? 'p'
           : S_ISCHR(st.st_mode) ? 'c'
           : S_ISDIR(st.st_mode) ? 'd'
           : S_ISLNK(st.st_mode) ? 'l'
                                 : 'f';
}
} // namespace

// The second column is the reason that writing has to fail with, or empty where it has to succeed.
// The same text must come from the function and, inside its sentence, from the batch tool.
void ProjectTest::specialTargets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: written
    const QString special = QStringLiteral("это не обычный файл; выберите другое имя");
    QTest::newRow("FIFO") << "fifo" << special;
    QTest::newRow("character device") << "device" << special;
    QTest::newRow("folder") << "folder" << special;
    // A link to nothing is refused rather than used to create the file it names: the user sees one
    // name and would get a file somewhere else.
    QTest::newRow("dangling link") << "dangling"
                                   << "ссылка ведёт к несуществующему файлу; выберите другое имя";
    // A link to an existing file is allowed, and the content has to arrive in the file behind it.
    QTest::newRow("link to a file") << "link" << QString();
    QTest::newRow("new file") << "new" << QString();
}

void ProjectTest::specialTargets() {
    // Every writer replaces its target by renaming a temporary file over it: only a regular file
    // (or one behind a link) may be replaced, never a device, a FIFO or a folder.
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // The target has the same name in all rows and differs in what is put there before the write.
    // `linked` is the file behind the link and is used by one row.
    const QString target = dir.filePath("out.json"), linked = dir.filePath("linked.json");
    const QByteArray path = QFile::encodeName(target);
    // mkfifo makes the special file directly, since Qt has no call for it.
    if (kind == "fifo") QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    // Making a device node takes rights that a normal account lacks, so the row is skipped and not
    // failed when the call is refused.
    if (kind == "device" && ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        QSKIP("making a device node is not permitted here");
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("out.json"));
    if (kind == "dangling") QVERIFY(QFile::link(dir.filePath("nowhere.json"), target));
    // The file behind the link has to exist before the link is made; otherwise this would be the
    // dangling case. Its content "old" shows afterwards whether the write went through.
    if (kind == "link") {
        writeFile(dir, "linked.json", "old");
        QVERIFY(QFile::link(linked, target));
    }
    // Taken before the write, so that the comparison below shows a target whose type was changed,
    // for instance a device replaced by a plain file.
    const char before = kindOf(target);
    // An empty optional is success, otherwise it holds the reason. value_or turns both into a text
    // to compare with the column.
    const auto failure = writeFileAtomically(target, "new");
    QCOMPARE(failure.value_or(QString()), refusal);
    // For the link this expects 'l' again: the link stays a link. For the new file it expects 'f',
    // as there was nothing before.
    QCOMPARE(kindOf(target), kind == "new" ? 'f' : before);
    // The other half of the link's rule: its destination now has the new content.
    if (kind == "link") QCOMPARE(fileBytes(linked), QByteArray("new"));
    // A refusal must not have created the file the dangling link names.
    if (kind == "dangling") QVERIFY(!QFile::exists(dir.filePath("nowhere.json")));

    // The batch tool: the same refusal as one line and exit 2, the target left as it was.
    if (kind != "new" && kind != "link") QVERIFY(QFile::remove(target) || QDir(target).removeRecursively());
    // The four refused kinds are set up afresh for the second half, so that the batch tool meets
    // the same situation as the function did and not what the first half may have left.
    if (kind == "fifo") QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    if (kind == "device") QVERIFY(::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 7)) == 0);
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("out.json"));
    if (kind == "dangling") QVERIFY(QFile::link(dir.filePath("nowhere.json"), target));
    // The same write once more through the tool, with the project as input and the target as
    // --output.
    QByteArray err;
    // In the row "new file" the target exists by now, written by the first half. The tool
    // therefore replaces a regular file there, and the expected type is 'f' either way.
    const int code = batchExit({"--output", target, writeFile(dir, "in.json", kExample)}, &err);
    // A target that cannot be written is a fault of the arguments or files, for which the tool
    // exits with 2.
    QCOMPARE(code, refusal.isEmpty() ? 0 : 2);
    QCOMPARE(kindOf(target), kind == "new" ? 'f' : before);
    // The whole of standard error is compared, line end included, so no second line or extra
    // output of the tool can go unnoticed.
    if (!refusal.isEmpty())
        QCOMPARE(QString::fromUtf8(err),
                 QString("sealcalc-batch: не удалось записать файл «%1»: %2\n").arg(target, refusal));
    else
        QVERIFY(fileBytes(kind == "link" ? linked : target).contains("\"groups\""));
}

namespace {
// A file whose failure text is what Qt would have put there.
class FailedFile : public QFile {
public:
    // setErrorString is protected in QIODevice, and for that reason the test needs a class of its
    // own. The file is not opened; russianFileError just reads the text from it.
    explicit FailedFile(const QString& text) { setErrorString(text); }
};
} // namespace

// Three inputs to one translation: the sentence Qt made, the system's error number (0 for none)
// and the Russian cause that must come out. The rows give the cause now in the text, now in the
// number, and once inside a longer sentence.
void ProjectTest::fileErrorsByCause_data() {
    QTest::addColumn<QString>("qtText");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("russian");
    // Qt's sentence does not use the system's words, so here the cause has to come from EACCES.
    QTest::newRow("rights in Qt's own sentence")
        << "Existing file /x/a.json is not writable" << EACCES << "нет прав доступа";
    QTest::newRow("rights as the system says them") << "Permission denied" << 0 << "нет прав доступа";
    // Qt has no cause to give after a short write, and the number is the sole hint.
    QTest::newRow("short write, Qt says nothing") << "Unknown error" << ENOSPC << "на диске нет места";
    QTest::newRow("no space inside a sentence")
        << "Error while writing: No space left on device" << 0 << "на диске нет места";
    // The text alone must be enough, as the system error is 0 in this row.
    QTest::newRow("missing folder") << "No such file or directory" << 0 << "файл или папка не найдены";
}

void ProjectTest::fileErrorsByCause() {
    QFETCH(QString, qtText);
    QFETCH(int, systemError);
    QFETCH(QString, russian);
    // The two arguments are passed separately because the system's number may have changed by the
    // time the text is made; the caller has to save it at the moment of failure.
    QCOMPARE(russianFileError(FailedFile(qtText), systemError), russian);
}

void ProjectTest::batchRefusesItsInputAsOutput() {
    // Results written over the project would lose it: refused however the same file is named.
    QTemporaryDir dir;
    // The input file of all four attempts. Its bytes are compared after each one, not once at the
    // end, so the name that did harm is known.
    const QString project = writeFile(dir, "turbine.json", kExample);
    // A symbolic link: its path differs from the project's, yet it leads to the same file.
    QVERIFY(QFile::link(project, dir.filePath("alias.json")));
    // A hard link is a second name of equal rank. Resolving links leads nowhere, so the tool has
    // to compare the files themselves and not their paths.
    QVERIFY(::link(QFile::encodeName(project).constData(),
                   QFile::encodeName(dir.filePath("hard.json")).constData()) == 0);
    // Four spellings: the path itself, the path with "/./" in it, the symbolic link and the hard
    // link. Comparing strings would catch the first one alone.
    for (const QString& output :
         {project, dir.path() + "/./turbine.json", dir.filePath("alias.json"), dir.filePath("hard.json")}) {
        QByteArray err;
        QCOMPARE(batchExit({project, "--output", output}, &err), 2);
        QVERIFY2(err.contains("это сам файл проекта"), err.constData());
        // Refused must mean untouched: the tool may not open its output for writing before the
        // comparison is made.
        QCOMPARE(fileBytes(project), kExample);
    }
}

namespace {
// Declared here and defined further down, because batchSolve and batchCases need them earlier.
// Unnamed namespaces in one file are the same namespace, so the definitions belong to these
// declarations.
QByteArray batchOutput(const QStringList& args);
QJsonObject runBatch(const QStringList& args);
}

// Two parts: the example made unsolvable, with its exit code, messages and output, and the example
// as it is, with the tables of its CSV.
void ProjectTest::batchSolve() {
    // A network without an answer: exit 3, the reason on standard error and in the output, and the
    // states as typed. The CSV carries the gland system's tables after the results.
    QTemporaryDir dir;
    QFile file(QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The example is edited as JSON and not as a Project, so the test goes through the same file
    // format as a user. Qt's JSON values are copies: each changed object has to be put back into
    // its parent, or the edit would be lost.
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject sections = project.value("sections").toObject();
    QJsonArray cvd = sections.value("CVD").toArray();
    // The sections on both sides of chamber 1 lose their fins. The chamber is closed, so it has
    // neither a pipe nor a finned section that could settle its pressure, and the solve has to say
    // so.
    for (int n : {0, 1}) { // around the closed chamber 1 of the ЦВД front seal
        QJsonObject r = cvd[n].toObject();
        r["finCount"] = 0;
        cvd[n] = r;
    }
    sections["CVD"] = cvd;
    project["sections"] = sections;
    const QString cut = writeFile(dir, "cut.json", QJsonDocument(project).toJson());
    QProcess batch;
    // The tool is run by hand here and not through batchOutput, because that helper returns
    // nothing when the exit code is not 0.
    batch.start(QStringLiteral(SEALCALC_BATCH), {"--solve", cut});
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 3);
    const QString err = QString::fromUtf8(batch.readAllStandardError());
    QVERIFY2(err.contains("ЦВД, переднее уплотнение, камера 1: камера закрыта"), qPrintable(err));
    const QJsonObject out = QJsonDocument::fromJson(batch.readAllStandardOutput()).object();
    const QJsonObject gland = out.value("gland").toObject();
    // The default of toBool is true, so the comparison also fails when the key is absent from the
    // output. With the usual default a missing key would pass as "not converged".
    QCOMPARE(gland.value("converged").toBool(true), false);
    QVERIFY(strings(gland.value("messages")).join("\n").contains("камера 1: камера закрыта"));
    // The three groups are still reported after the failed solve, computed from the states as they
    // were typed.
    QCOMPARE(out.value("groups").toArray().size(), 3);

    // The unchanged example this time: the solve succeeds, so batchOutput returns the text.
    QByteArray csvOut = batchOutput({"--solve", "--format", "csv", SEALCALC_EXAMPLES_DIR "/gland-system.json"});
    const QString csv = QString::fromUtf8(csvOut);
    // One heading for each table that follows the results. The texts are taken from UTF-8 in both
    // places, so the comparison does not depend on the system's encoding.
    for (const char* heading : {"Группа;Уплотнение;Номер", "Система уплотнений;решение найдено",
                                "Группа;Уплотнение;Камера;Подключение;p, бар", "Коллектор;p, бар;Подача, кг/с",
                                "Группа;Уплотнение;Наружу, кг/с;В цилиндр, кг/с", "Через границу турбины;кг/с"})
        QVERIFY2(csv.contains(QString::fromUtf8(heading)), heading);
    // Headers by name, numbers to 4 significant digits (the JSON keeps every digit: 13,00804226…);
    // a free header's zero net is left empty, not printed as 1e-16.
    QVERIFY(csv.contains("ЦВД;переднее;2;Перепуск ЦВД → ЦСД;13,01;"));
    // The columns are name, pressure, supply and intake. A free header takes in what it gives out,
    // 0.4502 both ways, and the net stays empty.
    QVERIFY(csv.contains("Перепуск ЦВД → ЦСД (свободный);13,01;0,4502;0,4502;;"));
    // The pattern finds seven or more digits after the separator, or an exponent of −10 and below
    // before the next field. The text is cut at the heading of the chambers' table first, so the
    // results that stand above it are not searched.
    QVERIFY2(!QRegularExpression("\\d[,.]\\d{7,}|E-1\\d;").match(csv.section("Группа;Уплотнение;Камера;Подключение", 1)).hasMatch(),
             qPrintable(csv));
    // What crosses the turbine's boundary, from the separate reference solve of the example: the
    // sealing steam takes in more than it feeds and spills the rest, the suction takes what comes;
    // the free header only passes steam between the cylinders and is not counted.
    QFile reference(SEALCALC_EXAMPLES_DIR "/gland-system.solve.expected.json");
    // The reference output was worked out by a separate calculation and lies beside the example.
    // It gives the flows to compare with, so no numbers of the solve are written into this test.
    QVERIFY(reference.open(QIODevice::ReadOnly));
    const QJsonArray referenceHeaders =
        QJsonDocument::fromJson(reference.readAll()).object().value("gland").toObject().value("headers").toArray();
    // Headers are taken by their place in the reference: 0 is the sealing steam and 1 the suction.
    const auto referenceFlow = [&](int k, const char* key) { return referenceHeaders[k].toObject().value(key).toDouble(); };
    QVERIFY(csv.contains("Пар из источников (подача извне);0\r\n"));
    // The header takes in more than it feeds, so the excess is intake less supply. The sum is
    // formatted like the CSV's own, to four digits with a decimal comma; the CRLF at the end makes
    // sure that the number stops there.
    QVERIFY(csv.contains("Сброс избытка;" + formatGeneral(referenceFlow(0, "intake") - referenceFlow(0, "supply"), 4, ',') + "\r\n"));
    QVERIFY(csv.contains("В отсос и отборы (коллекторы без источника);" + formatGeneral(referenceFlow(1, "intake"), 4, ',') + "\r\n"));
}

// Where two JSON values differ: numbers by more than `tolerance` relative (absolute below 1), the
// rest at all; empty where they agree.
static QString jsonDifference(const QJsonValue& a, const QJsonValue& b, double tolerance, const QString& at = {}) {
    // The allowed difference is the tolerance times the larger of 1 and the size of b. With 1e-7,
    // an enthalpy of 2800 may differ by 0.00028, and a flow of 0.45 by 0.0000001. `b` is the value
    // the limit is measured by, so callers pass the expected one second or accept that choice.
    if (a.isDouble() && b.isDouble())
        return std::fabs(a.toDouble() - b.toDouble()) <= tolerance * std::max(1.0, std::fabs(b.toDouble()))
                   ? QString()
                   : QString("%1: %2 against %3").arg(at).arg(a.toDouble(), 0, 'g', 17).arg(b.toDouble(), 0, 'g', 17);
    // Arrays must have the same length; otherwise the loop would stop early or compare with
    // nothing.
    if (a.isArray() && b.isArray()) {
        if (a.toArray().size() != b.toArray().size()) return at + ": lengths differ";
        // The first difference found is returned with its path, for example "[2].p", and the rest
        // is not searched.
        for (int i = 0; i < a.toArray().size(); ++i)
            if (const QString d = jsonDifference(a.toArray()[i], b.toArray()[i], tolerance, QString("%1[%2]").arg(at).arg(i));
                !d.isEmpty())
                return d;
        return {};
    }
    if (a.isObject() && b.isObject()) {
        // QJsonObject returns its keys sorted, so two objects with the same keys in another order
        // are equal here.
        if (a.toObject().keys() != b.toObject().keys()) return at + ": keys differ";
        for (const QString& key : a.toObject().keys())
            if (const QString d = jsonDifference(a.toObject().value(key), b.toObject().value(key), tolerance, at + "." + key);
                !d.isEmpty())
                return d;
        return {};
    }
    // Texts, booleans and nulls have to match exactly. So does a pair of different types: a number
    // against null ends here and is reported.
    return a == b ? QString() : at + ": differs";
}

// The load-case example seen from several sides: the self-sealing point by hand, each case against
// its own solve, another order of the cases, two cases at one load, a case that sets all values,
// and a case that has no solution.
void ProjectTest::batchCases() {
    // The example's self-sealing point, worked out by hand from the separate reference's case
    // table (load-cases.cases.expected.json): the sealing header draws 0,03217 kg/s on its source
    // at 30 % and spills 0,15286 kg/s at 50 % (the first case where it spills), so
    // 30 + 20 · 0,03217 / (0,03217 + 0,15286) = 33,48 %.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json");
    // The project file has to be the last argument in these calls just by habit; what matters is
    // that --cases asks for the table and --format json for numbers that can be read back.
    const QJsonObject json = runBatch({"--cases", "--format", "json", path});
    const QJsonArray points = json.value("selfSealing").toArray();
    QCOMPARE(points.size(), 2); // the headers with a source: "seal" (a state) and "lp" (from "seal")
    QCOMPARE(points[0].toObject().value("header").toString(), QString("seal"));
    // The allowed 0.01 covers the rounding of the flows in the comment above: 0.03217 / 0.18503 =
    // 0.17386, times 20 and plus 30 gives 33.477.
    QVERIFY(std::fabs(points[0].toObject().value("load").toDouble() - 33.48) < 0.01);
    // The LP branch has no intake: it draws at every load and never seals itself.
    QVERIFY(points[1].toObject().value("load").isNull());
    // Each case is the project edited to it and solved alone.
    {
        QFile source(path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QJsonObject original = QJsonDocument::fromJson(source.readAll()).object();
        // The results stand in the order of the cases in the file, so the index i serves for both
        // lists.
        const QJsonArray all = json.value("cases").toArray();
        QTemporaryDir dir;
        for (int i = 0; i < all.size(); ++i) {
            // Each round starts from the untouched original; the change of one case must not reach
            // the next.
            QJsonObject edited = original;
            const QJsonObject c = original.value("cases").toArray()[i].toObject();
            QJsonObject inlets = edited.value("inlets").toObject();
            // What is merged are the inlet states, key by key. The comparison therefore holds for
            // an example whose cases change nothing but inlets and the load, and the load plays no
            // part in the solve.
            const QJsonObject changes = c.value("inlets").toObject();
            for (const QString& g : changes.keys()) {
                QJsonObject group = inlets.value(g).toObject();
                for (const QString& seal : changes.value(g).toObject().keys()) {
                    QJsonObject state = group.value(seal).toObject();
                    const QJsonObject change = changes.value(g).toObject().value(seal).toObject();
                    // Only the keys named by the case are replaced. A case that gives p alone
                    // keeps the project's t and x, which is the rule the tool itself has to
                    // follow.
                    for (const QString& key : change.keys())
                        state[key] = change.value(key);
                    // The objects are copies, so the state goes back into its group, the group
                    // into the inlets, and the inlets into the project.
                    group[seal] = state;
                }
                inlets[g] = group;
            }
            edited["inlets"] = inlets;
            // Without the list of cases the file is an ordinary project, and --solve gives its one
            // answer.
            edited.remove("cases");
            const QString file = writeFile(dir, QString("case%1.json").arg(i), QJsonDocument(edited).toJson());
            // The cases start each from the one before it: the same answer within the solve's
            // tolerance (1e-9 of the largest flow), not to the last bit.
            const QJsonObject alone = runBatch({"--solve", file}).value("gland").toObject();
            // The states of headers and chambers are compared, list by list, with jsonDifference.
            // Its result names the first number that is off.
            for (const char* list : {"headers", "chambers"}) {
                const QString difference = jsonDifference(all[i].toObject().value(list), alone.value(list), 1e-7);
                QVERIFY2(difference.isEmpty(), qPrintable(QString("case %1 %2: %3").arg(i).arg(list, difference)));
            }
        }
    }
    // Without --format the cases are printed as CSV.
    const QString csv = QString::fromUtf8(batchOutput({"--cases", path}));
    QVERIFY(csv.contains("Режим;Нагрузка, %;Решение;Коллектор уплотняющего пара: подача, кг/с"));
    // The point is matched by its first digits, since the worked value is 33.477 and the file may
    // show more of them.
    QVERIFY(csv.contains("Коллектор уплотняющего пара;33,47"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read again as an editable object. The three blocks that follow each copy it, so their
    // changes do not add up.
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    QTemporaryDir dir;
    {
        // Listed as 50, 100, 30, 70, 85 %: the neighbours are still those by load, so the point is
        // the same 33,48 % (not 100 … 30 joined across the whole range).
        QJsonArray shuffled;
        const QJsonArray original = project.value("cases").toArray();
        // Indices into the example's order of 30, 50, 70, 85 and 100 %. Taken as 1, 4, 0, 2, 3
        // they give 50, 100, 30, 70, 85.
        for (int i : {1, 4, 0, 2, 3})
            shuffled.append(original[i]);
        QJsonObject reordered = project;
        reordered["cases"] = shuffled;
        const QString file = writeFile(dir, "reordered.json", QJsonDocument(reordered).toJson());
        // Neighbours have to be found by load and not by place in the list. Joining 100 and 30 %
        // directly would give another crossing, because the flow does not run in a straight line
        // over the whole range.
        const QJsonArray again = runBatch({"--cases", "--format", "json", file}).value("selfSealing").toArray();
        // Each case starts from its neighbour in the table, so the answers agree within the
        // solve's tolerance.
        QVERIFY(std::fabs(again[0].toObject().value("load").toDouble() - points[0].toObject().value("load").toDouble()) <=
                1e-6 * points[0].toObject().value("load").toDouble());
    }

    {
        // The 50 % case said to be at 30 % too: the sealing header's net changes sign between two
        // cases at one load, so there is no definite point, and the file says so on opening.
        QJsonArray twice = project.value("cases").toArray();
        QJsonObject fifty = twice[1].toObject();
        // The edit goes by index, so the name is checked first. If the example were reordered, the
        // test would stop here and not fail later for an unclear reason.
        QCOMPARE(fifty.value("name").toString(), QString("50 %"));
        // Two cases now have load 30, one drawing and one spilling. Interpolating between them
        // would divide by a load difference of zero.
        fifty["load"] = 30;
        twice[1] = fifty;
        QJsonObject same = project;
        same["cases"] = twice;
        const QByteArray text = QJsonDocument(same).toJson();
        const ProjectReadResult read = parseProject(text);
        QVERIFY(read.project);
        // Reading succeeds with a warning: the file is usable, and just this one point cannot be
        // given.
        QVERIFY2(read.warnings.join('\n').contains("Режимы «30 %» и «50 %» заданы при одной нагрузке 30"),
                 qPrintable(read.warnings.join('\n')));
        const QString file = writeFile(dir, "same-load.json", text);
        QProcess batch;
        batch.start(QStringLiteral(SEALCALC_BATCH), {"--cases", "--format", "json", file});
        QVERIFY(batch.waitForFinished(60000));
        // A warning does not change the exit code; both cases have a solution.
        QCOMPARE(batch.exitCode(), 0);
        QVERIFY(QString::fromUtf8(batch.readAllStandardError()).contains("предупреждение: Режимы «30 %» и «50 %»"));
        const QJsonObject point =
            QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("selfSealing").toArray()[0].toObject();
        // No load is given, and the load shared by the two cases is reported under a key of its
        // own, so that a reader of the file can say why.
        QVERIFY(point.value("load").isNull());
        QCOMPARE(point.value("sameLoad").toDouble(), 30.0);
    }

    {
        // A case that gives every value a case may carry (an inlet's p, t and x, a header's p, t and
        // x) is the project with those values written in by hand, solved alone.
        QJsonObject every = project;
        // The zeros in the inlets mean "not given" and have to override the project's values as
        // well: t is 0 beside x = 0.92, so the state is wet steam even if the project's inlet had
        // a temperature.
        every["cases"] = QJsonArray{QJsonObject{
            {"name", "всё"},
            {"load", 60},
            {"inlets", QJsonObject{{"CVD", QJsonObject{{"front", QJsonObject{{"p", 45}, {"t", 430}, {"x", 0}}}}},
                                   {"CND", QJsonObject{{"front", QJsonObject{{"p", 0.1}, {"t", 0}, {"x", 0.92}}}}}}},
            {"headers", QJsonObject{{"seal", QJsonObject{{"p", 1.05}, {"t", 170}, {"x", 0}}}}}}};
        // The same values are written straight into the project. If the two runs agree, each field
        // of the case has reached its place, and none was left at the project's value.
        QJsonObject byHand = project;
        byHand.remove("cases");
        QJsonObject inlets = byHand.value("inlets").toObject();
        QJsonObject cvd = inlets.value("CVD").toObject(), cnd = inlets.value("CND").toObject();
        cvd["front"] = QJsonObject{{"p", 45}, {"t", 430}, {"x", 0}};
        cnd["front"] = QJsonObject{{"p", 0.1}, {"t", 0}, {"x", 0.92}};
        inlets["CVD"] = cvd;
        inlets["CND"] = cnd;
        byHand["inlets"] = inlets;
        QJsonObject gland = byHand.value("gland").toObject();
        QJsonArray headers = gland.value("headers").toArray();
        QJsonObject seal = headers[0].toObject();
        // The header is edited by its place, so its id is checked before the values go in.
        QCOMPARE(seal.value("id").toString(), QString("seal"));
        seal["p"] = 1.05;
        seal["t"] = 170;
        seal["x"] = 0;
        headers[0] = seal;
        gland["headers"] = headers;
        byHand["gland"] = gland;
        // The table of this file has one case, whose result is taken out for the comparison.
        const QJsonObject asCase = runBatch({"--cases", "--format", "json",
                                             writeFile(dir, "every.json", QJsonDocument(every).toJson())})
                                       .value("cases")
                                       .toArray()[0]
                                       .toObject();
        const QJsonObject alone =
            runBatch({"--solve", writeFile(dir, "by-hand.json", QJsonDocument(byHand).toJson())}).value("gland").toObject();
        QVERIFY(asCase.value("converged").toBool());
        // Compared exactly and not within a tolerance: with a single case there is no case before
        // it to start from, so the solve takes the same path as the plain one.
        QCOMPARE(asCase.value("headers"), alone.value("headers"));
        QCOMPARE(asCase.value("chambers"), alone.value("chambers"));
        QCOMPARE(asCase.value("seals"), alone.value("seals"));
    }

    // A case that changes nothing is the single solve; a case without a solution says so, exits
    // 3, and the others are still computed.
    project["cases"] = QJsonArray{QJsonObject{{"name", "как в проекте"}},
                                  QJsonObject{{"name", "без отсоса"}, {"load", 10},
                                              // the suction above the sealing steam: it would feed
                                              {"headers", QJsonObject{{"suction", QJsonObject{{"p", 1.5}}}}}}};
    // The file holds two cases: one with a name alone, and one that lifts the suction to 1.5 bar.
    const QString edited = writeFile(dir, "cases.json", QJsonDocument(project).toJson());
    QProcess batch;
    batch.start(QStringLiteral(SEALCALC_BATCH), {"--cases", "--format", "json", edited});
    QVERIFY(batch.waitForFinished(60000));
    // One case without an answer is enough for exit 3, though the other case was solved and
    // printed.
    QCOMPARE(batch.exitCode(), 3);
    QVERIFY(QString::fromUtf8(batch.readAllStandardError()).contains("режим «без отсоса»"));
    const QJsonArray cases = QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("cases").toArray();
    // The failed case keeps its place in the output, so the list still matches the cases of the
    // file one to one.
    QCOMPARE(cases.size(), 2);
    QVERIFY(cases[0].toObject().value("converged").toBool());
    QVERIFY(!cases[1].toObject().value("converged").toBool());
    // --solve on the same file works on the project itself and leaves its cases aside. The case
    // that changes nothing must give the same states to the last bit.
    const QJsonObject single = runBatch({"--solve", edited}).value("gland").toObject();
    QCOMPARE(cases[0].toObject().value("headers"), single.value("headers"));
    QCOMPARE(cases[0].toObject().value("chambers"), single.value("chambers"));
}

// The arguments probe the edges of the parser for --vary. The message is what follows the fixed
// beginning of the error line; an empty one means that the study runs.
void ProjectTest::studyArguments_data() {
    QTest::addColumn<QString>("vary");
    QTest::addColumn<QString>("message"); // after "sealcalc-batch: --vary: "
    // The lowest 32-bit integer. Turning it into an index by subtracting 1 would overflow, so the
    // number has to be compared with the range of chambers first.
    QTest::newRow("chamber -2^31") << "chamber.CND.-2147483648.p=1:2:3"
                                   << "у группы ЦНД нет камеры -2147483648";
    // A chamber number of 0 would become index −1.
    QTest::newRow("chamber 0") << "chamber.CND.0.p=1:2:3"
                               << "у группы ЦНД нет камеры 0";
    // The largest 32-bit integer is still read as a number and then refused as a chamber the group
    // does not have.
    QTest::newRow("chamber 2^31-1") << "chamber.CND.2147483647.p=1:2:3"
                                    << "у группы ЦНД нет камеры 2147483647";
    // One more no longer fits an int, so the name is not recognised as that of a chamber at all,
    // and the message changes from "no such chamber" to "unknown quantity".
    QTest::newRow("chamber past 2^31") << "chamber.CND.2147483648.p=1:2:3"
                                       << "неизвестная величина «chamber.CND.2147483648.p»; см. --help";
    // The range is written with a decimal comma, which has to be accepted; the fault is the
    // header, as the example has no gland system.
    QTest::newRow("no such header") << "header.seal.p=1:1,1:3"
                                    << "в проекте нет коллектора «seal»";
    // Both ends are finite, but their distance of 2e308 is above the largest double, about
    // 1.8e308.
    QTest::newRow("infinite width") << "wear=-1e308:1e308:3"
                                    << "ширина диапазона (ДО − ОТ) слишком велика";
    // The exponent itself is the largest 64-bit integer, and the mantissa of 10 would raise it by
    // one more. A parser that adds the two without a check would wrap around to a tiny number.
    QTest::newRow("huge exponent") << "wear=10e9223372036854775807:2:3"
                                   << "ОТ и ДО должны быть числами, ШАГОВ — целым числом";
    // A step count that is a valid integer and negative. It has to be refused before any list is
    // sized by it.
    QTest::newRow("steps -2^31") << "wear=1:2:-2147483648"
                                 << "число шагов должно быть от 2 до 10000";
    // The width of 1.6e308 still fits a double, so the range is taken.
    QTest::newRow("widest finite range") << "wear=-8e307:8e307:3" << QString();
}

void ProjectTest::studyArguments() {
    QFETCH(QString, vary);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QByteArray err;
    // The option, its value and the file, in that order. The tool reports the bad argument instead
    // of the file, which is valid in all rows.
    const int code = batchExit({"--vary", vary, writeFile(dir, "in.json", kExample)}, &err);
    QCOMPARE(code, message.isEmpty() ? 0 : 2);
    // The expected line is complete, with the tool's name, the option and the line end.
    if (!message.isEmpty()) QCOMPARE(QString::fromUtf8(err), "sealcalc-batch: --vary: " + message + "\n");
}

// Ranges so wide that a plain (to − from) · step / (steps − 1) would overflow in the product. Each
// row names one step whose exact value is known.
void ProjectTest::studyStepsOfWideRanges_data() {
    QTest::addColumn<QString>("vary");
    QTest::addColumn<int>("middle");      // a step whose value is worked out by hand
    QTest::addColumn<double>("expected"); // its value
    // −8e307 + 1.6e308 · 4/8 = 0; found by the study fuzzer: 8.7e307 − (8.7e307 − 2) · 0 = 8.7e307.
    QTest::newRow("widest finite range, 9 steps") << "wear=-8e307:8e307:9" << 4 << 0.0;
    // 0,0087E310 is 8.7e307, a number that fits although 1E310 would not. The range runs downward
    // to 2, so the steps have to fall, and step 0 must give back the start without an error from
    // rounding.
    QTest::newRow("from near the largest double") << "wear=0,0087E310:2:9" << 0 << 8.7e307;
}

void ProjectTest::studyStepsOfWideRanges() {
    // Every step of a range whose width times the step count overflows is still a number within it.
    QFETCH(QString, vary);
    QFETCH(int, middle);
    QFETCH(double, expected);
    QString error;
    // parseStudy needs the project to know which quantities exist; for wear any project will do.
    const auto plan = parseStudy(vary, *parseProject(kExample).project, error);
    QVERIFY2(plan, qPrintable(error));
    // A study may run upward or downward, so the bounds are sorted first.
    const double low = std::min(plan->from, plan->to), high = std::max(plan->from, plan->to);
    // Starting from `from` makes the first comparison of the loop hold for step 0, which equals
    // it.
    double previous = plan->from;
    for (int step = 0; step < plan->steps; ++step) {
        const double v = studyValue(*plan, step);
        // Infinity would fail the bounds as well, but NaN compares false with everything; isfinite
        // names both cases plainly.
        QVERIFY2(std::isfinite(v) && v >= low && v <= high, qPrintable(QString::number(v)));
        // Values may repeat, where steps are finer than the doubles in the range, but they must
        // not turn back.
        QVERIFY(plan->to > plan->from ? v >= previous : v <= previous);
        previous = v;
    }
    // Exact equality: the middle of a symmetric range has to be 0 itself and not a remainder that
    // looks small beside 8e307.
    QCOMPARE(studyValue(*plan, middle), expected);
}

void ProjectTest::saveOnFullDisk() {
    // A file system with no room left: the save fails, says why, and the old file stays whole.
    if (::geteuid() != 0) QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // A tmpfs of 16 KiB over the test's folder gives a disk that is really full, with the errors
    // of a real system. The mount may be refused even to root, for instance in a container.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("this machine does not allow mounting a tmpfs");
    // Unmounts on any way out of the test, a failed check included. It is declared after `dir`, so
    // it is destroyed first, and the folder can be removed once nothing is mounted on it.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{mountPoint};
    // Room for the start of a file but not its end: Qt reports a short write without a cause.
    QCOMPARE(writeFileAtomically(dir.filePath("big.json"), QByteArray(1 << 20, 'x')).value_or(QString()),
             QString("на диске нет места"));
    // The write goes through a temporary file. After the failure not even a hidden one may remain,
    // because it would hold the space that the user needs.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const QString path = dir.filePath("turbine.json");
    const QByteArray old = kExample;
    // Written while there is still room. This is the old file that must survive the failed save.
    writeFile(dir, "turbine.json", old);
    // Fill what is left.
    QFile filler(dir.filePath("filler"));
    // The filler takes up the rest of the space, so that the save below cannot write its temporary
    // file.
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'x');
    // QFile buffers, so write alone may report success for data that never reaches the disk. The
    // flush after each block shows the moment at which no more fits.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    // From here on the window itself is used: the message has to reach the user, not just the
    // return value.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    // Form2 is asked directly and no dialog is involved, as the path is given.
    QVERIFY(!app->form2->saveProject(path));
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(messages.texts.first(), "Не удалось сохранить проект в файл «" + path + "»: на диске нет места");
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content has to be there in full. Writing over the file in place would have cut it to
    // nothing before the lack of space was noticed.
    QCOMPARE(kept.readAll(), old);
    // The two files are the project and the filler.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}

// The tool seen from outside: results for a good file, one line and exit 2 for a broken or a
// missing one, and the help.
void ProjectTest::batchTool() {
    QTemporaryDir dir;
    const QString good = writeFile(dir, "good.json", kExample);
    const QString bad = writeFile(dir, "bad.json", "{\n  \"format\": ");
    // Returns through the references, because QVERIFY can be used just in functions that return
    // void. If it fails, the lambda ends and the three values stay as they were.
    auto run = [](const QStringList& args, int& code, QByteArray& out, QByteArray& err) {
        QProcess p;
        // The rest of the environment is kept and the locale is set for the child alone, so the
        // output does not depend on the machine's settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "ru_RU.UTF-8");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SEALCALC_BATCH), args);
        QVERIFY(p.waitForFinished(60000));
        code = p.exitCode();
        out = p.readAllStandardOutput();
        err = p.readAllStandardError();
    };
    int code = -1;
    QByteArray out, err;
    run({good}, code, out, err);
    QCOMPARE(code, 0);
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    // Two groups are present in the example, so there are two results; CSD is not listed as an
    // empty one.
    QCOMPARE(result.value("groups").toArray().size(), 2);
    const QJsonObject cnd = result.value("groups").toArray()[0].toObject();
    QCOMPARE(cnd.value("group").toString(), QString("CND"));
    // Two cells for each of the three front chambers. The grid runs from the outside to the body,
    // so the section next to the body is in the last cell. It is the one with a record, and 12 is
    // its fin count.
    QCOMPARE(strings(cnd.value("front").toObject().value("Z")), (QStringList{"", "", "", "", "", "12"}));
    // The leakage of the same section, in the same cell of the other row. Only its size is
    // checked, below 1 kg/s and with a decimal comma; the exact values are the business of
    // goldenProjects.
    QVERIFY(strings(cnd.value("front").toObject().value("G")).last().startsWith("0,"));
    // CVD is group 2 in the project but stands in the second pair of grids, as CSD has none. The
    // index counts the groups that are present.
    QCOMPARE(result.value("groups").toArray()[1].toObject().value("gridIndex").toInt(), 1);

    run({bad}, code, out, err);
    QCOMPARE(code, 2);
    // Nothing may be printed to standard output for a file that could not be read, or a script
    // would take it for a result.
    QVERIFY(out.isEmpty());
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(QString::fromUtf8(err).contains("строке 2"), err.constData());
    // The same exit code as for a broken file, but the message tells that the file could not be
    // opened.
    run({dir.filePath("missing.json")}, code, out, err);
    QCOMPARE(code, 2);
    QVERIFY(QString::fromUtf8(err).contains("Не удалось открыть файл"));
    run({"--help"}, code, out, err);
    QCOMPARE(code, 0);
    // The help describes the output's keys and the exit codes, which scripts depend on.
    QVERIFY(out.contains("sectionArrows") && out.contains("Exit status"));
}

// The rows are made from the folder of examples, so a new example with its expected output is
// tested without a change here. Which runs it gets depends on the files beside it.
void ProjectTest::goldenProjects_data() {
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("model");  // the batch tool's --model, or none
    QTest::addColumn<QString>("suffix"); // of the expected output beside the project
    const QDir examples(QStringLiteral(SEALCALC_EXAMPLES_DIR));
    // Sorted by name, so the rows come in the same order on each machine.
    const QStringList names = examples.entryList({"*.json"}, QDir::Files, QDir::Name);
    int count = 0;
    for (const QString& name : names) {
        // The expected outputs end in .json too and must not be taken for projects.
        if (name.endsWith("expected.json")) continue;
        QTest::newRow(qPrintable(name)) << examples.filePath(name) << QString() << QString(".expected.json");
        // For a project a.json this looks for a.method.expected.json. The row for the other model
        // exists just where that file does; the same holds for the cases and the solve below.
        const QString method = QString(name).replace(".json", ".method.expected.json");
        if (QFile::exists(examples.filePath(method)))
            QTest::newRow(qPrintable(name + " --model method"))
                << examples.filePath(name) << QString("method") << QString(".method.expected.json");
        const QString cases = QString(name).replace(".json", ".cases.expected.json");
        if (QFile::exists(examples.filePath(cases)))
            QTest::newRow(qPrintable(name + " --cases"))
                << examples.filePath(name) << QString("cases") << QString(".cases.expected.json");
        const QString solve = QString(name).replace(".json", ".solve.expected.json");
        if (QFile::exists(examples.filePath(solve)))
            QTest::newRow(qPrintable(name + " --solve"))
                << examples.filePath(name) << QString("solve") << QString(".solve.expected.json");
        // Counts projects and not rows, since a project may bring up to four rows.
        ++count;
    }
    // With a wrong path the folder would be empty and the test would pass without comparing
    // anything. The lower bound prevents that.
    QVERIFY(count >= 4);
}

void ProjectTest::goldenProjects() {
    // Every cell, arrow and message of the batch run against the expected output that
    // tools/f5_reference.py worked out with its own calculation and python3-iapws.
    QFETCH(QString, project);
    QFETCH(QString, model);
    QFETCH(QString, suffix);
    // The suffix replaces ".json", so the run and its expected file are paired by name.
    QFile expectedFile(QString(project).replace(".json", suffix));
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), "no expected output beside the example");
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
    QProcess batch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "ru_RU.UTF-8");
    batch.setProcessEnvironment(env);
    // The column `model` holds either a leakage model or one of the words "solve" and "cases",
    // which stand for options of their own. An empty value runs the project with the model its
    // file names.
    batch.start(QStringLiteral(SEALCALC_BATCH), model.isEmpty()      ? QStringList{project}
                                                : model == "solve" ? QStringList{"--solve", project}
                                                : model == "cases" ? QStringList{"--cases", "--format", "json", project}
                                                                   : QStringList{"--model", model, project});
    QVERIFY(batch.waitForFinished(60000));
    // The solved examples must converge: an unsolved system would exit with 3.
    QCOMPARE(batch.exitCode(), 0);
    const QJsonObject actual = QJsonDocument::fromJson(batch.readAllStandardOutput()).object();
    // The two solves stop at their own tolerances (1e-9 of the largest flow and finer): their
    // numbers agree to far better than 1e-7, not to the last digit.
    const auto sameObjects = [](const QJsonArray& want, const QJsonArray& got, const QString& what) {
        // Compares two lists of objects key by key, going by the keys of the expected ones. A key
        // that the program prints in addition is not an error. A failed check returns from the
        // lambda alone, so callers ask currentTestFailed before they go on.
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < want.size(); ++i)
            for (const QString& key : want[i].toObject().keys()) {
                // The value found is passed first and the expected one second, because the
                // tolerance is measured by the second.
                const QString difference = jsonDifference(got[i].toObject().value(key), want[i].toObject().value(key),
                                                          1e-7, QString("%1[%2].%3").arg(what).arg(i).arg(key));
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
    };
    // The output of --cases has another form, without the grids and messages compared further
    // down, so this branch ends with a return.
    if (model == "cases") {
        const QJsonArray want = expected.value("cases").toArray(), got = actual.value("cases").toArray();
        QCOMPARE(got.size(), want.size());
        for (int c = 0; c < want.size(); ++c)
            for (const char* list : {"headers", "seals", "chambers"}) {
                sameObjects(want[c].toObject().value(list).toArray(), got[c].toObject().value(list).toArray(),
                            QString("case %1 %2").arg(c).arg(list));
                // Stops at the first list that differs; otherwise the same cause would be reported
                // again for each further case.
                if (QTest::currentTestFailed()) return;
            }
        sameObjects(expected.value("selfSealing").toArray(), actual.value("selfSealing").toArray(), "selfSealing");
        // The file's cases come back from a save as they were read.
        const Project read = *readProjectFile(project).project;
        QCOMPARE(parseProject(writeProject(read)).project->cases, read.cases);
        QCOMPARE(parseProject(writeProject(read)).project->headers, read.headers);
        QCOMPARE(parseProject(writeProject(read)).project->outerSections, read.outerSections);
        QCOMPARE(parseProject(writeProject(read)).project->hall, read.hall);
        return;
    }
    // Where each message points, and the list's text of it.
    QCOMPARE(actual.value("messageDetails"), expected.value("messageDetails"));
    // Only projects with a gland system run with --solve have this part in their expected output.
    if (expected.contains("gland")) {
        const QJsonObject want = expected.value("gland").toObject(), got = actual.value("gland").toObject();
        QVERIFY(got.value("converged").toBool());
        for (const char* list : {"chambers", "headers", "seals"}) {
            sameObjects(want.value(list).toArray(), got.value(list).toArray(), list);
            if (QTest::currentTestFailed()) return;
        }
        // The same headers warned about, in the same order (the reference names the limit, the
        // program says it in words).
        QStringList wantWarned, gotWarned;
        // A warning is reduced to the header it is about, since the two programs word it
        // differently. The order still has to agree.
        for (const QJsonValue& w : want.value("warnings").toArray())
            wantWarned << w.toObject().value("header").toString();
        for (const QJsonValue& w : got.value("warnings").toArray())
            gotWarned << w.toObject().value("header").toString();
        QCOMPARE(gotWarned, wantWarned);
    }
    // The messages of the calculation, in the order in which they appear. Order matters because
    // the window shows them in the same sequence.
    QCOMPARE(strings(actual.value("messages")), strings(expected.value("messages")));
    const QJsonArray want = expected.value("groups").toArray(), got = actual.value("groups").toArray();
    QCOMPARE(got.size(), want.size());
    // The groups are compared by place, and then the name and the grid's index confirm that the
    // same group is meant.
    for (int k = 0; k < want.size(); ++k) {
        const QJsonObject w = want[k].toObject(), g = got[k].toObject();
        const QString group = w.value("group").toString();
        QCOMPARE(g.value("group").toString(), group);
        QCOMPARE(g.value("gridIndex").toInt(), w.value("gridIndex").toInt());
        for (const char* seal : {"front", "back"})
            for (const char* row : {"Z", "G"}) {
                // Z is the row of fin counts and G the row of leakages. Both are compared as the
                // texts of the grid's cells, so the rounding and the decimal comma are tested too.
                const QStringList a = strings(g.value(seal).toObject().value(row));
                const QStringList e = strings(w.value(seal).toObject().value(row));
                QVERIFY2(a == e, qPrintable(QString("%1 %2 %3: %4, expected %5")
                                                .arg(group, seal, row, a.join(" | "), e.join(" | "))));
            }
        for (const char* seal : {"front", "back"}) {
            const QJsonObject a = g.value(seal).toObject(), e = w.value(seal).toObject();
            // The presence of the key is compared first. An absent list and an empty one both turn
            // into an empty array in the next line, and a difference between them would be missed.
            QCOMPARE(a.contains("choked"), e.contains("choked"));
            QCOMPARE(a.value("choked").toArray(), e.value("choked").toArray());
        }
        // Arrows are words, one for each section and one for each chamber. They can be wrong while
        // all numbers are right, as the cells show a flow without its sign.
        for (const char* marks : {"sectionArrows", "chamberArrows"})
            QVERIFY2(strings(g.value(marks)) == strings(w.value(marks)),
                     qPrintable(QString("%1 %2: %3, expected %4")
                                    .arg(group, marks, strings(g.value(marks)).join(" "),
                                         strings(w.value(marks)).join(" "))));
    }
}

void ProjectTest::windowMatchesBatch() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "full.json", fullProject());
    // Computed in this process by the function the batch tool is built on, before the program
    // starts, so the expected values cannot come from the window's state.
    const QJsonObject batch = computeProject(*readProjectFile(path).project);
    // The window must build its state from the file, without help from what the calculation above
    // may have left in the globals.
    resetSharedState();

    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    QVERIFY(scheme->isBuilt() && scheme->isVisible());
    // The fields are numbered from 0, so CVDEdit3 belongs to the fourth CVD chamber. The bad text
    // is shown as it was typed and is left to the calculation to complain about.
    QCOMPARE(scheme->findChild<QLineEdit*>("CVDEdit3")->text(), QString("abc"));
    // Column 0 holds the row's heading and the front grid starts at the outside, so cell (2, 0) is
    // the fin count of the outermost front section.
    QCOMPARE(static_cast<StringGrid*>(FrontGrids[0])->cell(2, 0), QString("12"));
    QCOMPARE(Turbine->CVDCylinder->CylindCount, 2);
    QCOMPARE(findNamed<QLineEdit>(app->form1.get(), "EditCylindCountCVD")->text(), QString("2"));
    // Opening alone reports nothing; the bad inputs are announced at the run.
    QVERIFY(messages.texts.isEmpty());

    QTest::keyClick(scheme, Qt::Key_F5);
    // The same messages in the same order as the calculation gave. The collector catches the
    // message boxes, which would otherwise block the test.
    QCOMPARE(messages.texts, strings(batch.value("messages")));
    QVERIFY(!messages.texts.isEmpty()); // the bad chamber text and the missing back inlet state
    const QImage& img = scheme->canvas().image();
    const QJsonArray groups = batch.value("groups").toArray();
    for (int k = 0; k < groups.size(); ++k) {
        const QJsonObject g = groups[k].toObject();
        // The project has CND and CVD, so two names are enough here.
        const Group group = g.value("group").toString() == "CND" ? Group::CND : Group::CVD;
        QCOMPARE(g.value("gridIndex").toInt(), k);
        auto* front = static_cast<StringGrid*>(FrontGrids[k]);
        auto* back = static_cast<StringGrid*>(BackGrids[k]);
        // Row 0 is the fin count and row 1 the leakage, the same rows as "Z" and "G" of the JSON.
        for (int row = 0; row < 2; ++row) {
            const char* key = row ? "G" : "Z";
            const QStringList f = strings(g.value("front").toObject().value(key));
            const QStringList b = strings(g.value("back").toObject().value(key));
            // The grid's column 0 is the heading, so cell c corresponds to item c − 1 of the list.
            for (int c = 1; c < front->columnCount(); ++c)
                QCOMPARE(front->cell(c, row), f[c - 1]);
            for (int c = 1; c < back->columnCount(); ++c)
                QCOMPARE(back->cell(c, row), b[c - 1]);
        }
        const QStringList sectionArrows = strings(g.value("sectionArrows"));
        const QStringList chamberArrows = strings(g.value("chamberArrows"));
        // The number of front sections. The two seals are drawn mirrored, so the places of the
        // arrows depend on which side a section is on.
        const int F = frontCount(groupCylinder(Turbine.get(), group));
        for (int n = 0; n < sectionArrows.size(); ++n) {
            // The arrows are drawn on the canvas relative to the edit fields, and a field's
            // geometry is the sole way to find them. There is one field for each chamber and so
            // for each section.
            const QRect r =
                scheme->findChild<QLineEdit*>(controlName(group, ControlKind::Field, n))->geometry();
            const int L = r.left(), T = r.top();
            // The arrow heads: right-pointing at x + 25, left-pointing at x - 25 of their start.
            const QPoint rightHead = n < F ? QPoint(L + 55, T - 35) : QPoint(L - 15, T - 35);
            // With a head 25 pixels from its start, a front section's arrow to the right runs from
            // L + 30 to L + 55 and one to the left from L + 70 to L + 45. For the back seal the
            // starts are L − 40 and L. The pixel at the head tells the directions apart, as the
            // shafts may overlap.
            const QPoint leftHead = n < F ? QPoint(L + 45, T - 35) : QPoint(L - 25, T - 35);
            const QString& want = sectionArrows[n];
            // Both directions of the statement are tested: the pixel is black if and only if the
            // arrow is expected. A section without flow must have neither head.
            QCOMPARE(img.pixelColor(rightHead) == QColor(Qt::black), want == "right");
            QCOMPARE(img.pixelColor(leftHead) == QColor(Qt::black), want == "left");
            // The chamber's arrow stands over the middle of the field. The two heads are looked
            // for 5 pixels beside the middle, at different heights, so an arrow up and an arrow
            // down do not share the pixel.
            const int x = L + r.width() / 2, y = T;
            const bool down = img.pixelColor(x - 5, y - 70) == QColor(Qt::blue);
            const bool up = img.pixelColor(x - 5, y - 65) == QColor(Qt::blue);
            // Blue for chambers and black for sections, so the two kinds cannot be mistaken for
            // each other here.
            QCOMPARE(down, chamberArrows[n] == "down");
            QCOMPARE(up, chamberArrows[n] == "up");
        }
    }
}

// Builds a project by hand in the windows, saves it, starts the program again and compares. The
// inner block destroys the first program before the second one is made.
void ProjectTest::saveAndReopen() {
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.json");
    {
        auto app = startProgram();
        MessageCollector messages;
        Form1* wizard = app->form1.get();
        wizard->show();
        // The first radio button selects a turbine with a single cylinder; after the reopening
        // below SingleCylinder has to be set.
        click(findNamed<QWidget>(wizard, "RadioButton1"));
        click(findNamed<QWidget>(wizard, "btForward"));
        // Back count 1 instead of the default. The back seal's one section then becomes
        // CNDSeals[2], after the two of the front.
        findNamed<QLineEdit>(wizard, "EditCamerBackCND")->setText("1");
        click(findNamed<QWidget>(wizard, "btFinish"));
        Form2* scheme = app->form2.get();
        // This button opens the panel of the inlet state. The value is typed into its first field
        // and left there, without a button that confirms it.
        click(scheme->findChild<QPushButton*>("CNDBtn"));
        scheme->inletPanel()->field(1)->setText("12,5");
        // Switches to a section's geometry, whose values go into the second row of the grid; the
        // first row holds the headings.
        click(scheme->findChild<QPushButton*>("CNDBtn2"));
        auto* grid = findNamed<StringGrid>(scheme, "StringGrid1");
        // The order is that of the geometry's seven values: clearance, shaft diameter, fin
        // thickness, fin pitch, µy, ky and fin count.
        const QStringList values{"0,5", "400", "0,3", "5", "0,75", "1,2", "14"};
        for (int c = 0; c < 7; ++c)
            grid->setCell(c, 1, values[c]);
        scheme->findChild<QLineEdit*>("CNDEdit1")->setText("3;;0,9");
        // The geometry still in the grid and the inlet field are stored by the save itself.
        QVERIFY(scheme->saveProject(path));
        QVERIFY(messages.texts.isEmpty());
        // The value has reached the shared geometry through the save itself. Nothing else in the
        // test confirms the panel.
        QCOMPARE(CNDSeals[2].FinCount, 14.0);
        // A bad value in the panel stops the save with the panel's own message.
        grid->setCell(0, 1, "0.5");
        // The save has to stop before it touches the disk, or the file would hold the old geometry
        // while the window shows the new one.
        QVERIFY(!scheme->saveProject(dir.filePath("other.json")));
        QCOMPARE(messages.texts, QStringList{"Ошибка ввода данных: 0.5"});
        QVERIFY(!QFile::exists(dir.filePath("other.json")));
    }
    // The first program is gone, but the globals it filled are not. Without this reset the checks
    // below could pass on the old values.
    resetSharedState();
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    QVERIFY(SingleCylinder);
    // The inlet pressure typed as "12,5" has travelled through the file as a number.
    QCOMPARE(FrontInlet[0].P, 12.5);
    QCOMPARE(CNDSeals[2].FinCount, 14.0);
    QVERIFY(!CNDSeals[2].Stepped);
    QCOMPARE(app->form2->findChild<QLineEdit*>("CNDEdit1")->text(), QString("3;;0,9"));
    // In the back grid the first column after the heading is the section next to the body, so the
    // fin count 14 stands there.
    QCOMPARE(static_cast<StringGrid*>(BackGrids[0])->cell(1, 0), QString("14"));
    QCOMPARE(app->form2->findChild<QPushButton*>("CNDBtn")->text(), QString());
    // Opening again, or a broken file, changes nothing.
    QVERIFY(!app->form1->openProject(path));
    QCOMPARE(messages.texts.size(), 1);
    // Saving it again gives the same file.
    const QString again = dir.filePath("again.json");
    // Nothing was edited since opening, so the file written now must match the first one byte for
    // byte. A difference would mean that opening or saving changes something on its own.
    QVERIFY(app->form2->saveProject(again));
    QFile a(path), b(again);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    QCOMPARE(QString::fromUtf8(b.readAll()), QString::fromUtf8(a.readAll()));
}

void ProjectTest::openShowsTheProjectsCounts() {
    // The wizard shows what the project holds, not its own defaults.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    // This example has three groups with both flow directions alike, so the wizard shows a single
    // end count for each of them.
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/three-double-flow.json")));
    QCOMPARE(findNamed<QLineEdit>(app->form1.get(), "EditCamerEndCND")->text(), QString("3"));
    QCOMPARE(findNamed<QLineEdit>(app->form1.get(), "EditCamerEndCSD")->text(), QString("3"));
    QCOMPARE(findNamed<QLineEdit>(app->form1.get(), "EditCamerEndCVD")->text(), QString("4"));
    // The number of cylinders is 2 in the file. A wizard that kept its own start values would show
    // something else and would build another turbine from them.
    QCOMPARE(findNamed<QLineEdit>(app->form1.get(), "EditCylindCountCND")->text(), QString("2"));
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::saveAndOpenByKeys() {
    // Ctrl+S writes the project's own file without asking; Ctrl+Shift+S and Ctrl+O go through Qt's
    // file dialogs, and a name typed without a suffix gets ".json".
    QTemporaryDir dir;
    const QString own = dir.filePath("own.json");
    // A copy, because the test saves over the file and the examples must stay as they are.
    QVERIFY(QFile::copy(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json"), own));
    // Has to be called before the key that opens the dialog: the dialog runs its own event loop
    // and the key click does not return until it is closed. The timer fires inside that loop,
    // waits up to 200 times 10 ms for the dialog and answers it.
    auto answer = [](const QString& path) {
        QTimer::singleShot(0, [path] {
            for (int i = 0; i < 200; ++i) {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    // The name is given without a suffix, as a user would type it; adding ".json"
                    // is left to the program.
                    dialog->selectFile(path);
                    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog
                    return;
                }
                QTest::qWait(10);
            }
            // If something else is open, it is closed, so that the test fails on its checks and
            // does not hang.
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close(); // never hang
        });
    };
    {
        auto app = startProgram();
        MessageCollector messages;
        app->form1->show();
        QVERIFY(app->form1->openProject(own));
        Form2* scheme = app->form2.get();
        // A freshly opened project is not modified, which is the state the checks after the first
        // save return to.
        QVERIFY(!scheme->isModified());
        // The field with index 3 is the fourth chamber of CVD, the same one that is read back from
        // the file below.
        scheme->findChild<QLineEdit*>("CVDEdit3")->setText("1,3;;0,98");
        QVERIFY(scheme->isModified());
        // Shortcuts reach the active window only, so the scheme has to be active before the keys
        // are sent.
        QApplication::setActiveWindow(scheme);
        QVERIFY(QTest::qWaitForWindowActive(scheme));
        // No answer was prepared: if the program opened a dialog here, the test would stop at it.
        QTest::keyClick(scheme, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!scheme->isModified());
        // Read from the disk, so it shows that the file was written and not just that the flag was
        // cleared.
        QCOMPARE(readProjectFile(own).project->groups[2].chambers[3].text, QString("1,3;;0,98"));
        answer(dir.filePath("by-key"));
        QTest::keyClick(scheme, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The messages are printed on failure, because a refused save would explain itself there.
        QVERIFY2(QFile::exists(dir.filePath("by-key.json")), qPrintable(messages.texts.join('\n')));
        // After "save as" the window belongs to the new file, and the next plain save goes there.
        QCOMPARE(scheme->projectPath(), dir.filePath("by-key.json"));
        QVERIFY(messages.texts.isEmpty());
    }
    resetSharedState();
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QApplication::setActiveWindow(app->form1.get());
    QVERIFY(QTest::qWaitForWindowActive(app->form1.get()));
    // Prepared before the key click, as above; this time it picks the file that was saved by key.
    answer(dir.filePath("by-key.json"));
    QTest::keyClick(app->form1.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(app->form2->isBuilt());
    // Two cylinders and the edited chamber text show that the second program has the saved project
    // and not the original.
    QCOMPARE(Turbine->CNDCylinder->CylindCount, 2);
    QCOMPARE(app->form2->findChild<QLineEdit*>("CVDEdit3")->text(), QString("1,3;;0,98"));
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::leakageModelInTheWindow() {
    // The project's model is checked in the menu; choked sections carry a red mark that the next
    // run under the method erases, and the cells follow the model.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/vacuum-critical.json");
    // The expected output under the other model, used for the second run.
    QFile methodFile(QString(path).replace(".json", ".method.expected.json"));
    QVERIFY(methodFile.open(QIODevice::ReadOnly));
    const QJsonObject method = QJsonDocument::fromJson(methodFile.readAll()).object();
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    auto* critical = findNamed<QAction>(scheme, "actModelCritical");
    auto* byMethod = findNamed<QAction>(scheme, "actModelMethod");
    // The two entries exclude each other, so both are looked at: one has to be on and the other
    // off.
    QVERIFY(critical->isChecked() && !byMethod->isChecked());
    // Counts red pixels in a rectangle. QRect's right and bottom lie inside the rectangle, hence
    // "<=" in the loops.
    auto redIn = [&](const QRect& r) {
        int red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                red += scheme->canvas().image().pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    // The mark's place is asked from the window by seal and field name, so the test does not
    // repeat the drawing's geometry.
    const QRect choked = scheme->chokedMarkRect(Seal::Front, "CNDEdit1");
    const QRect free = scheme->chokedMarkRect(Seal::Front, "CNDEdit0");
    QTest::keyClick(scheme, Qt::Key_F5);
    // Several pixels are required, since a single one might come from the edge of something else.
    QVERIFY(redIn(choked) > 5);
    // The other section is not choked and must stay clean; otherwise a program that marked all
    // sections would pass.
    QCOMPARE(redIn(free), 0);
    byMethod->trigger();
    QVERIFY(byMethod->isChecked() && !critical->isChecked());
    // The menu entry changes the shared choice at once, and the next run uses it.
    QCOMPARE(LeakageModelChoice, LeakageModel::Method);
    QTest::keyClick(scheme, Qt::Key_F5);
    // The new run has to clear the old mark and not just refrain from drawing a new one.
    QCOMPARE(redIn(choked), 0);
    const QJsonObject cnd = method.value("groups").toArray()[0].toObject();
    auto* front = static_cast<StringGrid*>(FrontGrids[0]);
    const QStringList g = strings(cnd.value("front").toObject().value("G"));
    // The cells must now equal the expected output of the other model, again with column 0
    // skipped.
    for (int c = 1; c < front->columnCount(); ++c)
        QCOMPARE(front->cell(c, 1), g[c - 1]);
    QVERIFY(messages.texts.isEmpty());
}

namespace {
// Answers the next modal box of the given type by clicking the button with the given text.
void answerBox(const QString& buttonText, QString* seenText = nullptr) {
    // The timer waits for the box's own event loop, so the call must come before the action that
    // opens the box. The button's text is copied; `seenText` is a pointer, and what it points to
    // has to live until the box has been answered.
    QTimer::singleShot(0, [buttonText, seenText] {
        for (int i = 0; i < 200; ++i) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (seenText) *seenText = box->text();
                // Buttons are found by their visible text, so the test also notices a button that
                // lost its Russian label.
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == buttonText) {
                        b->click();
                        return;
                    }
                // The box is there but lacks the button. It is dismissed, and the checks after the
                // call show that the expected thing did not happen.
                box->reject();
                return;
            }
            QTest::qWait(10);
        }
    });
}

// Opens a project in the wizard, as "Открыть проект…" does, and presses F5 in its scheme window.
Form2* openAndCalculate(Application& app, const QString& path) {
    app.form1->show();
    // A null pointer tells the caller that opening failed. Callers test it before they use the
    // window.
    if (!app.form1->openProject(path)) return nullptr;
    QTest::keyClick(app.form2.get(), Qt::Key_F5);
    return app.form2.get();
}
} // namespace

// The list of recent projects, the titles and the question at closing, over two starts of the
// program.
void ProjectTest::recentProjectsAndClosing() {
    QTemporaryDir dir;
    const QString own = dir.filePath("turbine.json");
    QVERIFY(QFile::copy(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json"), own));
    auto app = startProgram();
    MessageCollector messages;
    Form1* wizard = app->form1.get();
    wizard->show();
    // The list starts empty, so the single entry that is found later is the one this test made.
    QVERIFY(findNamed<QListWidget>(wizard, "RecentProjects")->count() == 0);
    QVERIFY(wizard->openProject(own));
    QCOMPARE(recentProjects(), QStringList{own});
    Form2* scheme = app->form2.get();
    // Both windows are titled by the project's file, the platform adds the program's name.
    for (QWidget* window : {static_cast<QWidget*>(scheme), static_cast<QWidget*>(wizard)}) {
        // "[*]" is Qt's placeholder for the mark of a modified window. It stays in windowTitle and
        // is shown by the platform as long as isWindowModified is true.
        QCOMPARE(window->windowTitle(), QString("turbine.json[*]"));
        QVERIFY(!window->isWindowModified());
    }
    QVERIFY(!scheme->findChild<QLabel*>("ProjectState"));
    // A change shows; closing the program asks first.
    QTest::keyClick(scheme->findChild<QLineEdit*>("CNDEdit0"), Qt::Key_End);
    QTest::keyClicks(scheme->findChild<QLineEdit*>("CNDEdit0"), "5");
    QVERIFY(scheme->isModified());
    // Both windows show the state of the same document.
    QVERIFY(scheme->isWindowModified() && wizard->isWindowModified());
    QString asked;
    // close() does not return while the question is open, so the answer is arranged first. The
    // same holds for the second answer below.
    answerBox("Отмена", &asked);
    QVERIFY(!wizard->close());
    QCOMPARE(asked, QString("Сохранить изменения?"));
    // "Отмена" has to stop the closing itself and not just the saving.
    QVERIFY(wizard->isVisible());
    // The file as it is before the second answer; afterwards it has to differ.
    const QByteArray before = fileBytes(own);
    answerBox("Сохранить");
    QVERIFY(wizard->close());
    QVERIFY(fileBytes(own) != before);
    // The appended digit is in the file, so the save took the field's present text.
    QVERIFY(readProjectFile(own).project->groups[0].chambers[0].text.endsWith("5"));
    QVERIFY(messages.texts.isEmpty());

    // The next start lists it on the wizard's first page; a double click opens it.
    app.reset();
    resetSharedState();
    // The second start. The entry in the list has to come from what the first program stored, not
    // from its memory.
    auto again = std::make_unique<Application>();
    again->form1->show();
    auto* recent = findNamed<QListWidget>(again->form1.get(), "RecentProjects");
    QCOMPARE(recent->count(), 1);
    QCOMPARE(recent->item(0)->text(), QString("turbine.json"));
    // A double click ends in this signal of the list; emitting it avoids the need to find the
    // item's place on the screen.
    emit recent->itemActivated(recent->item(0));
    QVERIFY(again->form2->isBuilt());
    QCOMPARE(again->form2->projectPath(), own);
    // Nothing changed: closing asks nothing.
    QVERIFY(!again->form2->isModified());
    // No answer is prepared here. A question would block, so the return itself shows that none was
    // asked.
    QVERIFY(again->form1->close());
}

void ProjectTest::resultsOutOfTheWindow() {
    // CSV from the window equals the batch tool's for the same project; the PDF report holds the
    // inputs, the results and the messages; the About box names the program and its version.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/every-message.json");
    // The file is read once for the reference, and again by the window below.
    const Project project = *readProjectFile(path).project;
    // The reference is computed before the program starts, and the globals are reset in between,
    // so the two CSV texts have separate origins.
    const QByteArray batchCsv = resultsCsv(projectResults(project));
    resetSharedState();
    QTemporaryDir dir;
    auto app = startProgram();
    MessageCollector messages;
    Form2* scheme = openAndCalculate(*app, path);
    QVERIFY(scheme);
    QVERIFY(scheme->exportResults(dir.filePath("results.csv")));
    const QByteArray csv = fileBytes(dir.filePath("results.csv"));
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of Cyrillic text.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(csv), QString::fromUtf8(batchCsv));
    // Two neighbouring rows in full: a section with −1 for "no value" and an arrow to the body,
    // then the chamber with 0 and an arrow up. The leakage and the direction are independent
    // columns.
    QVERIFY(csv.contains("ЦСД;переднее;2;отсек;;-1;к корпусу\r\nЦСД;переднее;2;камера;;0;вверх"));

    // The report's picture names every group on its body, where the canvas alone has nothing.
    const QImage picture = scheme->reportPicture();
    for (const char* body : {"CNDBtn", "CSDBtn", "CVDBtn"}) {
        const QRect place = findNamed<QWidget>(scheme, body)->geometry();
        int onCanvas = 0, inReport = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x) {
                // On the canvas any pixel that is not white counts; in the report a pixel counts
                // when it is dark, which text is and a light fill is not.
                onCanvas += scheme->canvas().image().pixelColor(x, y) != QColor(Qt::white);
                inReport += picture.pixelColor(x, y).lightness() < 128;
            }
        // This confirms the reason for the picture: the canvas has nothing at the bodies. If that
        // changed, the names would be drawn twice.
        QCOMPARE(onCanvas, 0);
        QVERIFY2(inReport > 20, body);
    }
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess text;
    // The text is taken out of the PDF by an external program. simplified() then folds line breaks
    // and runs of spaces into single spaces, so the layout does not affect the search.
    text.start("pdftotext", {"-layout", dir.filePath("report.pdf"), "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString report = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& want :
         {QString("Расчёт утечек через концевые уплотнения"), QString("every-message.json"),
          QString("sealcalc " SEALCALC_VERSION), QString("IAPWS-IF97"), QString("ЦВД, заднее уплотнение"),
          QString("1.2.3;150;0"), QString("4,13"), QString("Необходимо задать t или x в камере 3"),
          // the ЦВД back inlet: p 5, t not given, x 0,9; and numbered pages
          QString("заднее уплотнение 5 не задана 0,9"), QString("стр. 1 из ")})
        QVERIFY2(report.contains(want), qPrintable(want));
    QProcess page;
    // The first page alone, at a low resolution; it is enough to see that the page can be drawn.
    // pdftoppm adds the page number to the given name, and with fewer than ten pages that gives
    // page-1.png.
    page.start("pdftoppm",
               {"-f", "1", "-l", "1", "-r", "50", "-png", dir.filePath("report.pdf"), dir.filePath("page")});
    QVERIFY(page.waitForFinished(60000));
    const QImage first(dir.filePath("page-1.png"));
    QVERIFY2(!first.isNull() && first.width() > 300, "the first page renders");

    // "Печать…": the print dialog answered with a PDF file as the printer; the pages printed are
    // the report's.
    const QString printed = dir.filePath("printed.pdf");
    bool dialogSeen = false;
    // The print dialog is modal too, so its answer is scheduled before the action is triggered.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialogSeen = true;
        // Without printers the dialog offers a PDF file; it takes the file's name from its field.
        // Where the machine has printers, the PDF file is the last choice of the list.
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            printers->setCurrentIndex(printers->count() - 1);
        // The names "printers" and "filename" are those of the widgets inside Qt's own dialog. If
        // the field is not found, the lambda leaves, and the check of the printed file fails.
        auto* file = dialog->findChild<QLineEdit*>("filename");
        if (!file) return;
        file->setText(printed);
        dialog->accept();
    });
    findNamed<QAction>(scheme, "actPrint")->trigger();
    // Tells apart a dialog that did not appear from one that appeared and printed something wrong.
    QVERIFY(dialogSeen);
    QProcess printedText;
    printedText.start("pdftotext", {"-layout", printed, "-"});
    QVERIFY(printedText.waitForFinished(60000));
    const QString printedReport = QString::fromUtf8(printedText.readAllStandardOutput()).simplified();
    // Three places of the report stand for the whole: its title, a message of the calculation and
    // the page numbers.
    QVERIFY2(printedReport.contains("Расчёт утечек через концевые уплотнения") &&
                 printedReport.contains("Необходимо задать t или x в камере 3") &&
                 printedReport.contains("стр. 1 из "),
             qPrintable(printedReport.left(300)));

    QString about;
    // "OK" is the box's button, and the pointer collects its text for the check that follows.
    answerBox("OK", &about);
    findNamed<QAction>(scheme, "actAbout")->trigger();
    QVERIFY(about.contains("sealcalc") && about.contains(SEALCALC_VERSION) && about.contains("IAPWS-IF97"));
}

void ProjectTest::qtSpeaksRussian() {
    // Returns whether the translations were found. Without them the standard buttons and file
    // dialogs would be English in a Russian program.
    QVERIFY(installQtTranslations());
    // The context and the source text have to be those that Qt itself uses; two contexts are
    // tried, for the platform's buttons and for the file dialog.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Перейти к:"));
}

namespace {
// The batch tool's standard output under the Russian locale; empty when it fails.
QByteArray batchOutput(const QStringList& args) {
    // For runs that are expected to succeed. The limit of two minutes leaves time for studies and
    // case tables, which solve many times.
    QProcess batch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "ru_RU.UTF-8");
    batch.setProcessEnvironment(env);
    batch.start(QStringLiteral(SEALCALC_BATCH), args);
    // A timeout and a bad exit code give the same empty result. The tool's own message goes to the
    // test's log, because the caller sees nothing but the missing output.
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0) {
        qWarning() << batch.readAllStandardError();
        return {};
    }
    return batch.readAllStandardOutput();
}

QJsonObject runBatch(const QStringList& args) {
    // An empty output gives an empty object, so after a failed run the first comparison with a
    // value fails.
    return QJsonDocument::fromJson(batchOutput(args)).object();
}

// What a study plots for one run of the batch tool, in the study's order: per group and seal the
// outermost section's leakage, then the chambers from the body outward, each chamber's cell signed
// by the arrow over it (down: steam fed, +; up: drawn off, −) and a cell's -1 (no value) empty.
QStringList studiedCells(const QJsonObject& run) {
    // Translates the output of a single run into the list a study would print, so that both can be
    // compared text by text. The grids show sizes without a sign, and the sign has to be recovered
    // here from the arrows and the balance.
    QStringList out;
    for (const QJsonValue& gv : run.value("groups").toArray()) {
        const QJsonObject g = gv.toObject();
        const QStringList arrows = strings(g.value("chamberArrows"));
        const QStringList sectionArrows = strings(g.value("sectionArrows"));
        // A seal has two cells per chamber, so half of the length is the number of chambers. The
        // back seal's arrows start after those of the front.
        const int frontCount = int(strings(g.value("front").toObject().value("G")).size()) / 2;
        for (const char* seal : {"front", "back"}) {
            const QStringList G = strings(g.value(seal).toObject().value("G"));
            const int count = int(G.size()) / 2;
            // A seal without chambers contributes nothing, not even an empty leakage.
            if (count == 0) continue;
            const bool front = QLatin1String(seal) == QLatin1String("front");
            // The outermost section is at the outer end of each grid. The front grid starts
            // outside, so it is index 1; the back grid starts at the body, so with 3 chambers it
            // is index 2 · 3 − 2 = 4.
            out << G[front ? 1 : 2 * count - 2]; // columns 2 and 2B - 1, from 1
            const int first = front ? 0 : frontCount;
            // A section's leakage as it leaves chamber c (+) or enters it (−), from its cell and arrow.
            const auto leaving = [&](int k, int c) {
                // Section k lies on the inner side of chamber k, and section k + 1 on its outer
                // side. The arrow tells in which direction the steam goes through it.
                const QString arrow = sectionArrows[first + k];
                if (arrow == "none") return 0.0;
                // Inward means toward the body, which is to the right in the front seal and to the
                // left in the back one.
                const bool inward = arrow == (front ? "right" : "left");
                // With 3 chambers the front section 0 is in cell 6 − 0 − 1 = 5, the last one, and
                // the back section 0 in cell 0.
                const double g = QString(G[front ? 2 * count - 2 * k - 1 : 2 * k]).replace(',', '.').toDouble();
                // Through its inner section (k = c) steam leaves the chamber when it goes inward;
                // through its outer one (k = c + 1) it leaves when it goes outward. The comparison
                // of the two booleans is true in exactly these cases.
                return (k == c) == inward ? g : -g;
            };
            for (int c = 0; c < count; ++c) {
                // The chambers lie between the sections. In the front seal with 3 chambers they
                // are in cells 4, 2 and 0 from the body outward, in the back seal in cells 1, 3
                // and 5.
                const QString cell = G[front ? 2 * count - 2 - 2 * c : 2 * c + 1];
                // Signed by the chamber's balance: what its sections take out less what they bring in.
                const double balance = leaving(c, c) + (c + 1 < count ? leaving(c + 1, c) : 0.0);
                // When the shown numbers cancel exactly, the sign is lost, and the arrow decides.
                const bool fed = balance != 0 ? balance > 0 : arrows[first + c] == "down";
                // "-1" is the grid's mark for no value and becomes an empty text. A zero gets no
                // sign, since "-0" would not match the study.
                out << (cell == "-1" ? QString() : fed || cell == "0" ? cell : "-" + cell);
            }
        }
    }
    return out;
}
} // namespace

// Each row names an example, a quantity and a range. They cover the kinds of quantity that the
// test below knows how to write into a file: clearances, wear, inlets, chambers and headers.
void ProjectTest::studiesMatchSeparateRuns_data() {
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("solve"); // --solve: every step, and each separate run, solves the gland system
    QTest::newRow("clearance") << "two-groups"
                               << "clearance" << 0.3 << 0.9 << false;
    QTest::newRow("wear") << "three-double-flow"
                          << "wear" << 0.5 << 2.0 << false;
    // The name with a group and a seal limits the change to one seal; the other sections must keep
    // their clearance.
    QTest::newRow("clearance of one seal") << "two-groups"
                                           << "clearance.CVD.back" << 0.2 << 0.8 << false;
    QTest::newRow("inlet pressure") << "three-double-flow"
                                    << "inlet.CSD.front.p" << 15.0 << 30.0 << false;
    QTest::newRow("chamber pressure") << "two-groups"
                                      << "chamber.CND.2.p" << 0.9 << 1.2 << false;
    // The first of two rows that solve the gland system in each step, where the steps start from
    // different states and the comparison covers the headers too.
    QTest::newRow("wear, solved") << "gland-system"
                                  << "wear" << 0.5 << 2.0 << true;
    QTest::newRow("sealing header pressure") << "gland-system"
                                             << "header.seal.p" << 1.0 << 1.1 << true;
}

void ProjectTest::studiesMatchSeparateRuns() {
    // The first and the last step of a study equal separate runs of the project edited by hand
    // (here, in the file) to those values.
    QFETCH(QString, example);
    QFETCH(QString, what);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, solve);
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/") + example + ".json";
    // Three steps, so the first and the last are the ends of the range themselves.
    QStringList arguments{"--vary", QString("%1=%2:%3:3").arg(what).arg(from).arg(to), "--format", "json", path};
    // --solve goes in front; the position among the options does not matter, but the file stays
    // last.
    if (solve) arguments.prepend("--solve");
    const QJsonObject study = runBatch(arguments);
    const QJsonArray steps = study.value("steps").toArray();
    QCOMPARE(steps.size(), 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject original = QJsonDocument::fromJson(file.readAll()).object();
    QTemporaryDir dir;
    // The middle step is left out. Its value comes from the study's own division of the range,
    // while the ends are known exactly.
    for (int step : {0, 2}) {
        const double value = step == 0 ? from : to;
        QCOMPARE(steps[step].toObject().value("value").toDouble(), value);
        QJsonObject edited = original;
        const QStringList parts = what.split('.');
        QJsonObject sections = edited.value("sections").toObject(),
                    inlets = edited.value("inlets").toObject(),
                    chambers = edited.value("chambers").toObject();
        const QJsonObject groups = edited.value("groups").toObject();
        // The groups are walked by the keys of "sections", since a group without records has no
        // clearance to change.
        for (const QString& g : sections.keys()) {
            const QJsonObject group = groups.value(g).toObject();
            // A double-flow group has "end" in place of "front". The number tells where the back
            // seal's records begin.
            const int front =
                group.contains("end") ? group.value("end").toInt() : group.value("front").toInt();
            QJsonArray list = sections.value(g).toArray();
            for (int n = 0; n < list.size(); ++n) {
                QJsonObject r = list[n].toObject();
                // A null record is skipped and stays null. Writing it back as an object would turn
                // an unstored section into one with zeros.
                if (list[n].isNull()) continue;
                if (what == "clearance") r["clearance"] = value;
                // Wear is a factor on the clearance that the file gives, whereas "clearance"
                // replaces it.
                if (what == "wear") r["clearance"] = r.value("clearance").toDouble() * value;
                // The last comparison is true for front sections when the front seal is meant, and
                // for the others when the back seal is meant.
                if (parts[0] == "clearance" && parts.size() == 3 && parts[1] == g &&
                    (parts[2] == "front") == (n < front))
                    r["clearance"] = value;
                list[n] = r;
            }
            sections[g] = list;
        }
        // The pressure is replaced and t and x stay, as in a study.
        if (parts[0] == "inlet") {
            QJsonObject group = inlets.value(parts[1]).toObject();
            QJsonObject inlet = group.value(parts[2]).toObject();
            inlet["p"] = value;
            group[parts[2]] = inlet;
            inlets[parts[1]] = group;
        }
        if (parts[0] == "chamber") {
            QJsonArray list = chambers.value(parts[1]).toArray();
            // Chambers are counted from 1 in the quantity's name and from 0 in the list.
            const int n = parts[2].toInt() - 1;
            const QString text = list[n].toString();
            // The text before the first semicolon is the pressure. "1,2;120;0" with 0.9 becomes
            // "0,9;120;0": the state behind it is kept letter by letter, and the number gets a
            // decimal comma.
            list[n] = QString::number(value).replace('.', ',') + text.mid(text.indexOf(';'));
            chambers[parts[1]] = list;
        }
        QJsonObject gland = edited.value("gland").toObject();
        if (parts[0] == "header") {
            QJsonArray headers = gland.value("headers").toArray();
            for (int i = 0; i < headers.size(); ++i)
                if (headers[i].toObject().value("id").toString() == parts[1]) {
                    QJsonObject h = headers[i].toObject();
                    h["p"] = value;
                    headers[i] = h;
                }
            gland["headers"] = headers;
            edited["gland"] = gland;
        }
        // These three are written back in any case; where nothing was changed they are the same as
        // before.
        edited["sections"] = sections;
        edited["inlets"] = inlets;
        edited["chambers"] = chambers;
        const QString editedPath =
            writeFile(dir, QString("step%1.json").arg(step), QJsonDocument(edited).toJson());
        const QJsonObject run = runBatch(solve ? QStringList{"--solve", editedPath} : QStringList{editedPath});
        const QStringList expected = studiedCells(run);
        // An empty list would mean that the run failed. Comparing two empty lists would then pass
        // for the wrong reason.
        QVERIFY(!expected.isEmpty());
        QStringList values = strings(steps[step].toObject().value("values"));
        if (solve) {
            // After the cells, each header's supply less intake, shown to three digits.
            const QJsonArray headers = run.value("gland").toObject().value("headers").toArray();
            // In a solved study, one more value for each header follows the cells of the seals.
            QCOMPARE(values.size(), expected.size() + headers.size());
            for (int i = 0; i < headers.size(); ++i) {
                const double net = headers[i].toObject().value("net").toDouble();
                const double shown = values[expected.size() + i].replace(',', '.').toDouble();
                // A number rounded to three digits is off by at most half a unit of the third one,
                // which is 0.5 % in the worst case (1.00 may stand for 1.005). The tiny absolute
                // part is for headers whose net is zero.
                QVERIFY2(std::fabs(shown - net) <= 0.005 * std::fabs(net) + 1e-12,
                         qPrintable(QString("%1: %2, expected %3").arg(i).arg(shown).arg(net)));
            }
            // The headers' values are cut off, and what is left is compared as text with the cells
            // of the separate run.
            values = values.mid(0, expected.size());
        }
        QCOMPARE(values, expected);
    }
    // The number of names has to match the number of values, or the columns of the CSV would shift
    // against their headings.
    QCOMPARE(strings(study.value("series")).size(), strings(steps[0].toObject().value("values")).size());
}

void ProjectTest::studyStepsAreF5Runs_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("steps");
    // A chamber whose text is no number until the study writes its pressure; an inlet swept across
    // every chamber pressure of its seal; enough steps to go to the thread pool.
    QTest::newRow("chamber of a bad text") << "chamber.CSD.2.p=0.5:9:7" << 7;
    // 300 steps are enough for the study to share them among threads. The result must not depend
    // on which thread took a step.
    QTest::newRow("inlet, many steps") << "inlet.CVD.back.p=0.5:40:300" << 300;
    // The range starts at 0, where all clearances vanish, so the first step has to cope with seals
    // that let nothing through.
    QTest::newRow("wear") << "wear=0:3:40" << 40;
}

void ProjectTest::studyStepsAreF5Runs() {
    // Every step, messages too, is what F5 shows for the project edited to the step's value (the
    // study runs the typed calculation directly; F5 goes through the scheme's texts).
    QFETCH(QString, what);
    QFETCH(int, steps);
    // The example was made to produce messages, so the comparison of the counts below has
    // something to compare.
    const ProjectReadResult read = readProjectFile(SEALCALC_EXAMPLES_DIR "/every-message.json");
    QVERIFY(read.project);
    QString error;
    const auto plan = parseStudy(what, *read.project, error);
    QVERIFY2(plan, qPrintable(error));
    // The whole study at once; the loop then repeats each step alone through the other path.
    const StudyResult study = runStudy(*read.project, *plan);
    QCOMPARE(int(study.values.size()), steps);
    for (int step = 0; step < steps; ++step) {
        // The project is edited to the step's value and run as a separate calculation. The value
        // is taken from the study and not worked out again, so rounding cannot make a difference.
        const RunResults run = projectResults(projectAtStudyValue(*read.project, *plan, study.values[step]));
        QStringList expected;
        for (Group g : kGroups)
            for (Seal seal : {Seal::Front, Seal::Back}) {
                // Sections and chambers come mixed in the results and are sorted into two lists,
                // because the study prints the outermost leakage first and then the chambers.
                QStringList chambers, sections;
                for (const ResultItem& item : run.items) {
                    if (item.group != g || item.seal != seal) continue;
                    if (item.section) {
                        sections << item.g;
                        continue;
                    }
                    // A chamber's flow signed by its arrow: "вниз", steam fed, +; "вверх", drawn off, −.
                    const bool plain = item.direction == "вниз" || item.g == "0" || item.g.isEmpty();
                    // The sign rule of studiedCells in terms of the result items: −1 is no value,
                    // and steam drawn off gets a minus.
                    chambers << (item.g == "-1" ? QString() : plain ? item.g : "-" + item.g);
                }
                // Items run from the body outward, so the last section is the outermost. A seal
                // without sections is not in the study.
                if (!sections.isEmpty()) expected << sections.last() << chambers;
            }
        QStringList got;
        // NaN is the study's sign for "no value" and corresponds to an empty cell. The numbers are
        // formatted by the same rule as the grid, so texts can be compared.
        for (double v : study.points[step])
            got << (std::isnan(v) ? QString() : formatResult(v));
        QCOMPARE(got, expected);
        QCOMPARE(study.messageCounts[step], int(run.messages.size()));
        // A study keeps the number of messages and the first text for each step, not the whole
        // list.
        QCOMPARE(study.firstMessages[step], run.messages.isEmpty() ? QString() : run.messages.first().text);
    }
    // Makes sure that the comparison of messages was not between zeros in all steps.
    QVERIFY(study.messageCounts.front() > 0);
}

void ProjectTest::studyStops() {
    // A study told to stop keeps the steps done so far, each as the whole study computes it, and
    // leaves the shared state as it was, also while it runs.
    const ProjectReadResult read = readProjectFile(SEALCALC_EXAMPLES_DIR "/two-groups.json");
    QVERIFY(read.project);
    QString error;
    const auto plan = parseStudy("clearance=0.2:1:2000", *read.project, error);
    QVERIFY2(plan, qPrintable(error));
    // The complete run is the reference for each step of the stopped one.
    const StudyResult whole = runStudy(*read.project, *plan);
    QCOMPARE(int(whole.values.size()), 2000);
    // No window is open in this test, so the shared turbine is null, and any value seen in it
    // would come from the study.
    QVERIFY(!Turbine);
    int calls = 0, last = -1;
    bool studyStateSeen = false; // the window may repaint between steps: it must see its own state
    // The callback is asked between steps with the number done so far; returning true stops the
    // study. It runs on the caller's side, where a window would repaint, so what it sees of the
    // shared state is what the window would see.
    const StudyResult part = runStudy(*read.project, *plan, [&](int done, int total) {
        ++calls;
        last = done;
        studyStateSeen = studyStateSeen || Turbine;
        // Says stop at the very first call. Steps already under way are still completed, which is
        // why the result is short but not empty.
        return total == 2000 && done == 0;
    });
    QVERIFY(!Turbine && !studyStateSeen);
    QVERIFY(part.values.size() > 0 && part.values.size() < 2000);
    // The last call reports the final number of steps, so that a progress display ends at the
    // right figure.
    QCOMPARE(last, int(part.values.size()));
    QCOMPARE(calls, 3); // at the start, at the stop, and the last word
    // A stopped study is a beginning of the whole one: the same values and the same results,
    // compared exactly.
    for (size_t i = 0; i < part.values.size(); ++i) {
        QCOMPARE(part.values[i], whole.values[i]);
        QVERIFY(part.points[i] == whole.points[i]);
    }
}

void ProjectTest::studyInTheWindow() {
    // The window's study gives the batch tool's numbers, exports the same CSV, saves the plot, and
    // leaves the scheme as it was.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/three-double-flow.json");
    // Two runs of the tool, one for the numbers and one for the CSV text, with the same range that
    // is typed into the dialog below.
    const QJsonObject batch = runBatch({"--vary", "wear=0.5:2:4", "--format", "json", path});
    const QByteArray batchCsv = batchOutput({"--vary", "wear=0.5:2:4", path});
    QVERIFY(!batchCsv.isEmpty());

    auto app = startProgram();
    MessageCollector messages;
    Form2* scheme = openAndCalculate(*app, path);
    QVERIFY(scheme);
    // The third front grid belongs to CVD, as all three groups are present here.
    auto* grid = static_cast<StringGrid*>(FrontGrids[2]);
    const QString before = grid->cell(2, 1);
    // The address is kept to see later that the turbine was not replaced, not even by an equal
    // one.
    const TTurbine* turbine = Turbine.get();

    findNamed<QAction>(scheme, "actStudy")->trigger();
    auto* dialog = findNamed<StudyDialog>(scheme, "StudyDialog");
    QVERIFY(dialog && dialog->isVisible());
    // Every control, the plot and the table have names for assistive technology.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QAbstractScrollArea*>(w))
            continue;
        // A spin box has a line edit inside, which takes its name from the box.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        // The dialog's own controls, not the parts Qt builds inside them.
        if (!w->isVisibleTo(dialog) ||
            (w->parentWidget() != dialog && !qobject_cast<QSplitter*>(w->parentWidget())))
            continue;
        // The name is asked from the accessibility layer and not from the widget's property,
        // because a label or a button's text may supply it as well.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(),
                 qPrintable(QString("%1 %2").arg(w->metaObject()->className(), w->objectName())));
    }
    findNamed<QComboBox>(dialog, "StudyWhat")->setCurrentIndex(1); // wear
    // The range is typed with a decimal comma here and given with a point on the command line.
    // Both have to mean the same.
    findNamed<QLineEdit>(dialog, "StudyFrom")->setText("0,5");
    findNamed<QLineEdit>(dialog, "StudyTo")->setText("2");
    findNamed<QSpinBox>(dialog, "StudySteps")->setValue(4);
    click(findNamed<QPushButton>(dialog, "StudyRun"));
    auto* table = findNamed<QTableWidget>(dialog, "StudyTable");
    const QJsonArray steps = batch.value("steps").toArray();
    // One row for each step. Column 0 holds the step's value, so the results start at column 1.
    QCOMPARE(table->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QStringList want = strings(steps[i].toObject().value("values"));
        for (int c = 0; c < want.size(); ++c)
            QCOMPARE(table->item(i, c + 1)->text(), want[c]);
    }
    QTemporaryDir dir;
    QVERIFY(dialog->exportCsv(dir.filePath("study.csv")));
    QCOMPARE(QString::fromUtf8(fileBytes(dir.filePath("study.csv"))), QString::fromUtf8(batchCsv));
    QVERIFY(dialog->savePlot(dir.filePath("study.png")));
    // The files are loaded or searched again, so an empty file with the right name would not pass.
    QVERIFY(!QImage(dir.filePath("study.png")).isNull());
    QVERIFY(dialog->savePlot(dir.filePath("study.svg")));
    QVERIFY(fileBytes(dir.filePath("study.svg")).contains("<svg"));
    // The window's turbine and results are untouched.
    QCOMPARE(Turbine.get(), turbine);
    QCOMPARE(grid->cell(2, 1), before);
    QVERIFY(!scheme->isModified());
    QVERIFY(messages.texts.isEmpty());

    // The project keeps the study's settings; opening it shows them again.
    const QString saved = dir.filePath("studied.json");
    // The settings of the last study are part of the saved file, though the study did not mark the
    // project as modified.
    QVERIFY(scheme->saveProject(saved));
    const QJsonObject study = QJsonDocument::fromJson(fileBytes(saved)).object().value("study").toObject();
    QCOMPARE(study, (QJsonObject{{"what", "wear"}, {"from", 0.5}, {"to", 2}, {"steps", 4}}));
    // The dialog is set to other values first, so that the checks below can see the saved ones
    // come back.
    findNamed<QComboBox>(dialog, "StudyWhat")->setCurrentIndex(0);
    findNamed<QSpinBox>(dialog, "StudySteps")->setValue(9);
    // Shows the saved project in the same window, with the dialog still there; the dialog has to
    // follow.
    scheme->showProject(*readProjectFile(saved).project, saved);
    QCOMPARE(findNamed<QComboBox>(dialog, "StudyWhat")->currentIndex(), 1);
    QCOMPARE(findNamed<QLineEdit>(dialog, "StudyFrom")->text(), QString("0,5"));
    QCOMPARE(findNamed<QSpinBox>(dialog, "StudySteps")->value(), 4);
}

void ProjectTest::smoothModelInTheWindow() {
    // "с плавным запиранием" in the menu: F5 gives the batch tool's --model smooth cells, the
    // choked sections marked as the batch tool lists them, and the saved project names the model.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/vacuum-critical.json");
    // The tool is told the model by its option, while the window gets it from the menu. The file
    // itself names another one.
    const QJsonObject batch = runBatch({"--model", "smooth", path});
    QVERIFY(!batch.isEmpty());
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    findNamed<QAction>(scheme, "actModelSmooth")->trigger();
    QCOMPARE(LeakageModelChoice, LeakageModel::Smooth);
    QTest::keyClick(scheme, Qt::Key_F5);
    int chokedSeen = 0;
    for (const QJsonValue& v : batch.value("groups").toArray()) {
        const QJsonObject group = v.toObject();
        const int index = group.value("gridIndex").toInt();
        // Translates the tool's name for a group into the enumeration; the result is optional and
        // is known to exist for names the tool prints.
        const Group g = *groupOfPrefix(group.value("group").toString());
        // Pairs each seal with its grids, so one loop body serves for both sides.
        for (const auto& [seal, grids] :
             {std::pair{Seal::Front, &FrontGrids}, std::pair{Seal::Back, &BackGrids}}) {
            const QJsonObject o = group.value(seal == Seal::Front ? "front" : "back").toObject();
            const QStringList cells = strings(o.value("G"));
            auto* grid = static_cast<StringGrid*>((*grids)[index]);
            // The cells of the leakage row, with the heading column left out.
            for (int c = 1; c < grid->columnCount(); ++c)
                QCOMPARE(grid->cell(c, 1), cells[c - 1]);
            // The tool lists choked sections by their number in the group, which is also the
            // number of the edit field beside the mark.
            for (const QJsonValue& n : o.value("choked").toArray()) {
                const QRect mark =
                    scheme->chokedMarkRect(seal, controlName(g, ControlKind::Field, n.toInt()));
                int red = 0;
                for (int y = mark.top(); y <= mark.bottom(); ++y)
                    for (int x = mark.left(); x <= mark.right(); ++x)
                        red += scheme->canvas().image().pixelColor(x, y) == QColor(Qt::red);
                QVERIFY(red > 5);
                ++chokedSeen;
            }
        }
    }
    // Without this the loop over the marks might have had nothing to do, and the test would say
    // nothing about them.
    QVERIFY2(chokedSeen > 0, "the example chokes somewhere under the smooth model too");
    QTemporaryDir dir;
    QVERIFY(scheme->saveProject(dir.filePath("smooth.json")));
    // The model chosen in the menu replaces the file's own when the project is saved.
    QCOMPARE(readProjectFile(dir.filePath("smooth.json")).project->leakageModel, LeakageModel::Smooth);
}

void ProjectTest::glandSystemKeptByTheWindow() {
    // A project with a gland system keeps it through an edit of a typed chamber, its undo and a save.
    QTemporaryDir dir;
    // The small example gets a header and two connections added as JSON, so the test has a gland
    // system with typed chambers beside it.
    QJsonObject root = QJsonDocument::fromJson(kExample).object();
    root["gland"] = QJsonObject{
        {"headers", QJsonArray{QJsonObject{{"id", "seal"}, {"name", "Коллектор"}, {"p", 1.03}, {"t", 150}}}},
        {"connections", QJsonObject{{"CND", QJsonObject{{"1", "closed"}, {"2", "seal"}}}}}};
    const QString path = writeFile(dir, "gland.json", QJsonDocument(root).toJson());
    const Project read = *readProjectFile(path).project;
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    // The fifth CND chamber has no connection, so it is typed and can be edited without touching
    // the system.
    QLineEdit* field = scheme->findChild<QLineEdit*>("CNDEdit4");
    QCOMPARE(field->cursorPosition(), 0); // an opened project's fields show the start of their text
    field->setText("2;200;0");
    // setText changes the field but does not finish an edit as leaving the field would. This call
    // turns the text into an undoable change of the document.
    scheme->commitEdits();
    findNamed<QAction>(scheme, "actUndo")->trigger();
    // The undo returns the field to the text from the file.
    QCOMPARE(field->text(), read.group(Group::CND).chambers[4].text);
    field->setText("2;200;0");
    // The second edit is not committed by hand; the save has to take it along.
    QVERIFY(scheme->saveProject(dir.filePath("saved.json")));
    const Project saved = *readProjectFile(dir.filePath("saved.json")).project;
    // The headers and both connections come back although nothing in this test has opened the
    // gland panel.
    QCOMPARE(saved.headers, read.headers);
    QCOMPARE(saved.group(Group::CND).chambers[0].connection, ChamberConnection::Closed);
    QCOMPARE(saved.group(Group::CND).chambers[1].header, QString("seal"));
    QCOMPARE(saved.group(Group::CND).chambers[4].text, QString("2;200;0"));
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::glandSolveInTheWindow() {
    // Ctrl+F5 on the example gives the batch tool's --solve: the same states in the fields, the
    // same cells; one Ctrl+Z takes the whole solve back; typing into a solved field makes the
    // chamber typed again.
    const QString path = QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json");
    // The expected states come from a separate process, so the window's solve is not compared with
    // itself.
    const QJsonObject batch = runBatch({"--solve", path});
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    QLineEdit* closed = scheme->findChild<QLineEdit*>("CVDEdit0"); // chamber 1: closed
    // The file's states are what a solve wrote; the window starts from other ones to see it write.
    Project start = scheme->document()->project();
    // A copy of the chambers of all three groups, indexed by group, in the form the document takes
    // them.
    std::array<std::vector<ChamberNode>, 3> chambers;
    for (Group g : kGroups) {
        chambers[int(g)] = start.group(g).chambers;
        // Typed chambers are inputs and keep their text. The others get a state that is clearly
        // not the answer.
        for (ChamberNode& c : chambers[int(g)])
            if (c.connection != ChamberConnection::Typed) c.text = "5;300;0";
    }
    // Applied as if a solve had found these values; the fields then show them with the look of
    // solved states.
    scheme->document()->applySolvedChambers(chambers);
    QCOMPARE(closed->text(), QString("5;300;0"));
    QVERIFY(closed->property("solvedLook").toBool());
    QApplication::setActiveWindow(scheme);
    QVERIFY(QTest::qWaitForWindowActive(scheme));
    QTest::keyClick(scheme, Qt::Key_F5, Qt::ControlModifier);
    // The last solution is empty until a solve has run, so it is tested before its flag.
    QVERIFY2(scheme->lastGland() && scheme->lastGland()->converged, qPrintable(messages.texts.join('\n')));
    // The cells as the batch tool prints them after its solve.
    const RunResults shown = scheme->lastResults();
    // The results are compared as the list of leakages in the order of the items, which is the
    // same for both runs.
    QStringList cells;
    for (const ResultItem& item : shown.items)
        cells << item.g;
    QStringList expected;
    const QString solvedPath = QDir::temp().filePath("sealcalc-window-solve.json");
    {
        Project solved = scheme->document()->project();
        // The solved project is written out and read again. The chambers' states thus pass through
        // their text form, and the cells must still agree, which they do if the text keeps enough
        // digits.
        QVERIFY(writeFileAtomically(solvedPath, writeProject(solved)) == std::nullopt);
    }
    const RunResults fromBatch = projectResults(*readProjectFile(solvedPath).project);
    QFile::remove(solvedPath);
    for (const ResultItem& item : fromBatch.items)
        expected << item.g;
    QCOMPARE(cells, expected);
    // The chambers' states are the batch tool's solve, to its printed digits.
    const QJsonArray want = batch.value("gland").toObject().value("chambers").toArray();
    const GlandSolution& got = *scheme->lastGland();
    // One state for each chamber of the whole turbine, in the order of the groups.
    QCOMPARE(int(got.chambers.size()), int(want.size()));
    for (int i = 0; i < want.size(); ++i) {
        const QJsonObject w = want[i].toObject();
        // Exact equality between the window and the tool: the numbers in the JSON are printed with
        // enough digits to give the same double again.
        QCOMPARE(*got.chambers[i].p, w.value("p").toDouble());
        QCOMPARE(*got.chambers[i].h, w.value("h").toDouble());
    }
    // 6 + 7 = 13 is the first chamber of CVD in this list. The next line confirms it, so a changed
    // example is noticed.
    const GlandChamberState& first = got.chambers[6 + 7]; // after the ЦНД's 6 chambers and the ЦСД's 7
    QVERIFY(first.group == Group::CVD && first.chamber == 0);
    // The field shows the state to 4 significant digits, the tooltip and the document every digit.
    const QString solvedText = closed->text();
    // The full text of the state. The document stores this one, while the field shows a shorter
    // form.
    const QString exact = solvedChamberText(*first.p, *first.h);
    QCOMPARE(scheme->document()->project().group(Group::CVD).chambers[0].text, exact);
    const QStringList shownParts = solvedText.split(';');
    QCOMPARE(shownParts.size(), 3);
    QCOMPARE(shownParts[0], formatGeneral(*first.p, 4, ','));
    QVERIFY2(exact != solvedText && closed->toolTip().contains(exact), qPrintable(closed->toolTip()));
    // F5 on the rounded field computes the exact state and changes nothing in the document.
    const int edits = scheme->document()->undoStack()->count();
    QTest::keyClick(scheme, Qt::Key_F5);
    QCOMPARE(scheme->document()->undoStack()->count(), edits);
    QCOMPARE(scheme->document()->project().group(Group::CVD).chambers[0].text, exact);
    // If the window shows itself as modified, the document must be unsaved as well; the two flags
    // may not contradict each other.
    QVERIFY(!scheme->isModified() || !scheme->document()->isClean());
    QVERIFY(closed->property("solvedLook").toBool());
    // The totals are a part of the window that appears with the first solve.
    QVERIFY(scheme->glandTotals() && scheme->glandTotals()->isVisible());
    // The CSV and the report carry the solve.
    QTemporaryDir dir;
    QVERIFY(scheme->exportResults(dir.filePath("results.csv")));
    const QString csv = QString::fromUtf8(fileBytes(dir.filePath("results.csv")));
    QVERIFY(csv.contains("Система уплотнений;решение найдено"));
    QVERIFY(csv.contains("Коллектор;p, бар;Подача, кг/с"));
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(pdf.readAllStandardOutput());
    for (const char* heading : {"Система уплотнений", "Подключение камер", "Рассчитанные состояния камер",
                                "Уплотнения: пар наружу и в цилиндр", "Коллектор уплотняющего пара",
                                "Турбина: пар через её границу", "(свободный)"})
        QVERIFY2(report.contains(QString::fromUtf8(heading)), heading);
    // The scheme is text and lines, not a picture: its heading, its cells and the chambers' states
    // (p over t) stand on one page.
    const QStringList pages = report.split('\f');
    // The page is found by its heading standing alone on a line, because the word may occur in
    // running text as well.
    const auto schemePage = std::find_if(pages.begin(), pages.end(), [](const QString& page) {
        return page.contains(QRegularExpression("(^|\\n)Схема\\n"));
    });
    QVERIFY(schemePage != pages.end());
    // The row titles, a pressure, a temperature and a header's name must all be on that one page.
    // If the scheme were drawn as an image, none of them could be found as text.
    for (const char* shown : {"Z,шт.", "G,кг/c", "13,01", "420,1 °C", "Отсос к охладителю"})
        QVERIFY2(schemePage->contains(QString::fromUtf8(shown)), shown);
    // People's numbers: 4 significant digits, no round-trip tails, no 1e-13 for a zero.
    const QString glandPart = report.section("Рассчитанные состояния камер", 1);
    // Looks at the part after the heading of the chambers' states. The same rule as for the CSV:
    // no more than six digits after the comma and no tiny exponents.
    QVERIFY(glandPart.contains("13,01"));
    QVERIFY2(!QRegularExpression("\\d,\\d{7,}|E-1\\d").match(glandPart).hasMatch(), qPrintable(glandPart));

    // Undo and redo of the solve show what the states they restore give: every G cell is the batch
    // tool's run of the document, and the totals never keep numbers of another state.
    const auto gridTexts = [] {
        QStringList texts;
        for (const auto* grids : {&FrontGrids, &BackGrids})
            for (QTableWidget* g : *grids)
                for (int c = 1; c < g->columnCount(); ++c)
                    texts << static_cast<StringGrid*>(g)->cell(c, 1);
        return texts;
    };
    // What a calculation of the document's present state gives. It is asked anew after each step,
    // so it follows undo and redo.
    const auto runTexts = [scheme] {
        QStringList texts;
        const QJsonArray groups = computeProject(scheme->document()->project()).value("groups").toArray();
        for (const char* seal : {"front", "back"})
            for (const QJsonValue& g : groups)
                texts << strings(g.toObject().value(seal).toObject().value("G"));
        return texts;
    };
    auto* sealTotals = scheme->glandTotals()->findChild<QTableWidget*>("tblGlandSeals");
    const QStringList solvedCells = gridTexts();
    // One undo takes back the whole solve, all chambers at once, and not one chamber after the
    // other.
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QCOMPARE(closed->text(), QString("5;300;0"));
    // The solution belongs to states that are no longer in the document, so it has to go as well.
    QVERIFY(!scheme->lastGland());
    // Checked first, since the equality below would also hold if neither the cells nor the
    // document had changed.
    QVERIFY(gridTexts() != solvedCells);
    QCOMPARE(gridTexts(), runTexts());
    // The totals do not go blank but say in a single row that there is no solve; the other cells
    // of the row do not exist.
    QCOMPARE(sealTotals->rowCount(), 1);
    QCOMPARE(sealTotals->item(0, 0)->text(), QString("Система уплотнений не рассчитана"));
    QVERIFY(!sealTotals->item(0, 1) && !sealTotals->item(0, 2));
    // Redo brings back the states and the solution with its totals, without solving again.
    findNamed<QAction>(scheme, "actRedo")->trigger();
    QCOMPARE(closed->text(), solvedText);
    QCOMPARE(gridTexts(), solvedCells);
    QVERIFY(scheme->lastGland() && scheme->lastGland()->converged);
    QVERIFY(sealTotals->rowCount() > 1 && sealTotals->item(0, 1));

    // Typed into: the chamber is the engineer's.
    closed->setText("40;430;0");
    scheme->commitEdits();
    // The edit changes two things, the text and the connection. The undo after it has to restore
    // both.
    QCOMPARE(scheme->document()->project().group(Group::CVD).chambers[0].connection, ChamberConnection::Typed);
    QVERIFY(!closed->property("solvedLook").toBool());
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QCOMPARE(scheme->document()->project().group(Group::CVD).chambers[0].connection, ChamberConnection::Closed);
    QVERIFY(closed->property("solvedLook").toBool());
    QVERIFY(messages.texts.isEmpty());

    // No answer: the list says why, and nothing changes.
    const Project& now = scheme->document()->project();
    std::vector<GlandHeader> headers = now.headers;
    // A negative pressure cannot be entered through a file or the panel. Set here in the document,
    // it gives the solve something it must refuse.
    headers[1].p = -1; // the suction header
    for (Group g : kGroups)
        chambers[int(g)] = now.group(g).chambers;
    QVERIFY(scheme->document()->setGland(headers, chambers));
    const QString unchanged = closed->text();
    scheme->solveGlandSystem();
    QVERIFY(!scheme->lastGland()->converged);
    // After a failed solve the fields keep what they showed before; half-finished states must not
    // be written.
    QCOMPARE(closed->text(), unchanged);
    QVERIFY2(scheme->messageList()->texts().join('\n').contains("Коллектор «Отсос к охладителю уплотнений»"),
             qPrintable(scheme->messageList()->texts().join('\n')));
}

void ProjectTest::glandSourcesByKeyboard() {
    // The LP branch of the load-case example: its source header chosen from the list, its spray
    // water refused at saturation and set again, a lower limit typed; then the solve warns
    // without failing, in the message list and in red in the totals.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")));
    Form2* scheme = app->form2.get();
    bool done = false;
    // The panel is modal and openGlandDialog blocks, so everything done inside it is scheduled
    // first. A failed check returns from the lambda alone and not from the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Closes the panel on any early return. Left open, it would keep openGlandDialog from
        // returning, and the test would hang.
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTableWidget* headers = dialog->headerTable();
        // Columns are found by their titles, so the test does not depend on their order. −1 means
        // that the title does not exist.
        const auto column = [headers](const QString& title) {
            for (int c = 0; c < headers->columnCount(); ++c)
                if (headers->horizontalHeaderItem(c)->text() == title) return c;
            return -1;
        };
        const int from = column("Из коллектора"), water = column("Вода впрыска, °C"), tMin = column("t мин, °C");
        QVERIFY(from > 0 && water > 0 && tMin > 0);
        // Row 1 is the LP branch, whose source is the sealing header in row 0.
        QCOMPARE(headers->item(1, 0)->text(), QString("lp"));
        QCOMPARE(headers->item(1, from)->text(), QString("Коллектор уплотняющего пара"));
        // The list: "—", then every header by name. Home picks none, Tab keeps it.
        headers->setFocus();
        // The cell must be current before Return is pressed, since the key opens the editor of the
        // current cell.
        headers->setCurrentCell(1, from);
        QTest::keyClick(headers, Qt::Key_Return);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QString("Коллектор-источник"));
        QCOMPARE(box->count(), 5);
        QCOMPARE(box->itemText(0), QString("—"));
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Tab);
        // The cell shows a name, and the id stands under UserRole. An empty id is "no source".
        QCOMPARE(headers->item(1, from)->data(Qt::UserRole).toString(), QString());
        // F2 and the second entry: the sealing header again.
        headers->setCurrentCell(1, from);
        QTest::keyClick(headers, Qt::Key_F2);
        box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        // Home and one step down give the second entry, whatever was selected before.
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(headers->item(1, from)->data(Qt::UserRole).toString(), QString("seal"));
        // Spray water of 101 °C at 1,03 bar, where water boils at 100,43 °C (python3-iapws): refused.
        // Typing starts the edit, the editor takes the rest, Enter commits.
        const auto type = [headers](const QString& text) {
            // The first character goes to the table and starts the editor, which then has the
            // focus and takes the rest. A text has to start with a Latin letter or a digit for
            // this.
            QTest::keyClick(headers, text[0].toLatin1());
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        headers->setCurrentCell(1, water);
        type("101");
        // Taken from the button box by role and not by its label, which is translated.
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        ok->click();
        // A refusal keeps the panel open and says why, so the input is not lost.
        QVERIFY(dialog->isVisible());
        const QString refused = dialog->findChild<QLabel*>("lblGlandError")->text();
        QVERIFY2(refused.contains("температура воды впрыска 101 °C не ниже температуры насыщения"), qPrintable(refused));
        // The cursor stands on the cell that was refused. The next value can be typed at once,
        // without choosing the cell again.
        QCOMPARE(headers->currentColumn(), water);
        type("40");
        // Fed steam at the 150 °C set point, now to be at least 155 °C.
        headers->setCurrentCell(1, tMin);
        type("155");
        ok->setFocus();
        // The button is pressed by key, as the test is about working without a mouse.
        QTest::keyClick(ok, Qt::Key_Space);
        QVERIFY(!dialog->isVisible());
        // Set at the very end. If a check above has failed, the flag stays false, and the test
        // notices it after the panel has closed.
        done = true;
    });
    QVERIFY(scheme->openGlandDialog());
    QVERIFY(done);
    const GlandHeader& lp = scheme->document()->project().headers[1];
    // The document has the id of the source, though the panel showed its name.
    QCOMPARE(lp.from, QString("seal"));
    QCOMPARE(lp.desuperheater->waterT, 40.0);
    QCOMPARE(*lp.limits.tMin, 155.0);
    scheme->solveGlandSystem();
    // The limit is broken, but this is a warning and not a failure: the solution is there and
    // counts as converged.
    QVERIFY(scheme->lastGland() && scheme->lastGland()->converged);
    const QString warning = "Коллектор «Уплотняющий пар ЦНД»: температура подаваемого пара 150 °C ниже допустимой 155 °C";
    QVERIFY2(scheme->messageList()->texts().join('\n').contains(warning), qPrintable(scheme->messageList()->texts().join('\n')));
    // The same sentence has to appear in three places: the message list, the label above the
    // totals and the tooltip of the cell.
    auto* said = scheme->findChild<QLabel*>("lblGlandWarnings");
    QVERIFY(said && said->isVisible() && said->text().contains(warning));
    auto* totals = scheme->findChild<QTableWidget*>("tblGlandHeaders");
    int fedColumn = -1;
    for (int c = 0; c < totals->columnCount(); ++c)
        if (totals->horizontalHeaderItem(c)->text() == "t подачи, °C") fedColumn = c;
    QTableWidgetItem* fed = totals->item(1, fedColumn);
    // The fed temperature is the set point, 150 °C, below the limit of 155 °C that was typed; the
    // colour marks the one cell concerned.
    QVERIFY(fed && fed->text() == "150" && fed->foreground().color() == QColor(0xb0, 0, 0) && fed->toolTip() == warning);
    // The CSV and the report carry the new quantities and the warning.
    QTemporaryDir dir;
    QVERIFY(scheme->exportResults(dir.filePath("results.csv")));
    const QString csv = QString::fromUtf8(fileBytes(dir.filePath("results.csv")));
    QVERIFY(csv.contains("Из источника, кг/с;Сброс, кг/с;Впрыск, кг/с;t смеси, °C;t подачи, °C"));
    // The warning follows its heading directly, on the next line of the CSV.
    QVERIFY(csv.contains("Предупреждения системы уплотнений\r\n" + warning));
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    // One heading for each table of the report that the sources and limits add, and the end of the
    // warning itself.
    for (const char* heading : {"Коллекторы: источник, сброс и охладитель", "Источники, сброс и впрыск по режимам",
                                "Предупреждения", "ниже допустимой 155 °C"})
        QVERIFY2(report.contains(QString::fromUtf8(heading)), heading);
    // One edit to undo.
    findNamed<QAction>(scheme, "actUndo")->trigger();
}

void ProjectTest::airSideByKeyboard() {
    // The load-case example's air side: the hall's pressure typed below the suction's 0,97 bar, so
    // that steam goes out into the hall; ЦНД's front outer section unticked by Space; the
    // condenser's outlet refused at saturation (98,76 °C at 0,97 bar, python3-iapws) and typed again.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")));
    Form2* scheme = app->form2.get();
    // Three groups with two seals each, and all of them have an outer section in this example.
    QCOMPARE(int(scheme->document()->project().outerSections.size()), 6);
    bool done = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* hallP = dialog->findChild<QLineEdit*>("edHallP");
        QVERIFY(hallP);
        QCOMPARE(hallP->accessibleName(), QString("Давление в машинном зале, бар"));
        hallP->setFocus();
        // The old value is selected first, so that typing replaces it and does not add to it.
        hallP->selectAll();
        QTest::keyClicks(hallP, "0,95");
        QTableWidget* outer = dialog->outerTable();
        QCOMPARE(outer->accessibleName(), QString("Концевые отсеки в машинный зал"));
        // One row for each seal, whether it has an outer section or not; unticking a row does not
        // remove it.
        QCOMPARE(outer->rowCount(), 6);
        QCOMPARE(outer->item(0, 0)->text(), QString("ЦНД"));
        QCOMPARE(outer->item(0, 2)->text(), QString("3")); // the front seal's outermost chamber
        outer->setFocus();
        outer->setCurrentCell(0, 3);
        // Space toggles the box of the current cell. Column 3 says whether the seal has an outer
        // section.
        QTest::keyClick(outer, Qt::Key_Space);
        QCOMPARE(outer->item(0, 3)->checkState(), Qt::Unchecked);
        QTableWidget* headers = dialog->headerTable();
        int condenser = -1;
        for (int c = 0; c < headers->columnCount(); ++c)
            if (headers->horizontalHeaderItem(c)->text() == "Конденсатор: t выхода, °C") condenser = c;
        QVERIFY(condenser > 0);
        // Row 2 is the suction header, and 45 °C is its condenser's outlet in the file.
        QCOMPARE(headers->item(2, condenser)->text(), QString("45"));
        const auto type = [headers](const QString& text) {
            QTest::keyClick(headers, text[0].toLatin1());
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        headers->setFocus();
        headers->setCurrentCell(2, condenser);
        type("99");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        ok->click();
        QVERIFY(dialog->isVisible());
        const QString refused = dialog->findChild<QLabel*>("lblGlandError")->text();
        QVERIFY2(refused.contains("не ниже температуры насыщения при 0,97 бар (98,76 °C)"),
                 qPrintable(refused));
        // As with the spray water, the refused cell is current again, and the next typing goes
        // there.
        QCOMPARE(headers->currentColumn(), condenser);
        type("40");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        QVERIFY(!dialog->isVisible());
        done = true;
    });
    QVERIFY(scheme->openGlandDialog());
    QVERIFY(done);
    const Project& project = scheme->document()->project();
    QCOMPARE(project.hall.p, 0.95);
    // Six less the one that was unticked. The geometry of the other five has to be kept.
    QCOMPARE(int(project.outerSections.size()), 5);
    QVERIFY(!project.outerSection(Group::CND, Seal::Front) && project.outerSection(Group::CND, Seal::Back));
    QCOMPARE(*project.headers[2].condenserT, 40.0);
    scheme->solveGlandSystem();
    QVERIFY(scheme->lastGland() && scheme->lastGland()->converged);
    // Steam out at every seal that still has its outer section, each warned about by name.
    const QString list = scheme->messageList()->texts().join('\n');
    QVERIFY2(list.contains("ЦНД, заднее уплотнение: пар выходит в машинный зал, "), qPrintable(list));
    // The seal without its outer section has no way out into the hall, so a warning for it would
    // be wrong.
    QVERIFY(!list.contains("ЦНД, переднее уплотнение: пар выходит"));
    auto* said = scheme->findChild<QLabel*>("lblGlandWarnings");
    QVERIFY(said && said->isVisible() && said->text().contains("пар выходит в машинный зал"));
    auto* condensers = scheme->findChild<QTableWidget*>("tblGlandCondensers");
    // Asked relative to the dock window, so it does not matter whether the dock itself is in view.
    QVERIFY(condensers && condensers->isVisibleTo(scheme->findChild<QDockWidget*>("GlandTotals")));
    QCOMPARE(condensers->rowCount(), 1);
    QCOMPARE(condensers->horizontalHeaderItem(3)->text(), QString("Объём на входе эксгаустера, м³/ч"));
    // The panel's change is one edit to undo (after the solve's): the six sections and the hall
    // come back.
    findNamed<QAction>(scheme, "actUndo")->trigger();
    // After the solve has been undone, the next step on the stack is the panel's edit, known by
    // its text.
    QCOMPARE(scheme->document()->undoStack()->undoText(), QString("система уплотнений"));
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QCOMPARE(int(scheme->document()->project().outerSections.size()), 6);
    // The hall's pressure comes back together with the outer sections, which shows that both were
    // part of the same edit.
    QCOMPARE(scheme->document()->project().hall.p, 1.013);
    // Closing ЦНД's front outermost chamber (3) from the scheme takes its outer section with it, in
    // the same edit: the saved file must stay readable.
    QVERIFY(scheme->setChamberConnection(Group::CND, 2, ChamberConnection::Closed, QString()));
    QVERIFY(!scheme->document()->project().outerSection(Group::CND, Seal::Front));
    // A file with an outer section on a closed chamber is refused on reading, as a row of
    // brokenFiles shows. Removing the section in the same edit keeps the project writable.
    const QByteArray saved = writeProject(scheme->document()->project());
    QVERIFY2(parseProject(saved).project, qPrintable(parseProject(saved).error));
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QVERIFY(scheme->document()->project().outerSection(Group::CND, Seal::Front));
}

void ProjectTest::solvedStudyOfTheAirSide() {
    // The suction's pressure from 0,95 to 1,05 bar in the load-case example: each step's air-side
    // cells stand under their series' names, as the step's own solve gives them; at 1,05 bar the
    // suction would feed steam into the hall with no source, and the step has its cells, empty.
    const ProjectReadResult read = readProjectFile(SEALCALC_EXAMPLES_DIR "/load-cases.json");
    QVERIFY(read.project);
    QString error;
    // The plan is not const, because solving is not part of the quantity's text and is switched on
    // afterwards.
    auto plan = parseStudy("header.suction.p=0.95:1.05:3", *read.project, error);
    QVERIFY2(plan, qPrintable(error));
    plan->solve = true;
    const StudyResult study = runStudy(*read.project, *plan);
    // The columns are found by their names. If the order of the series and of the values differed,
    // the comparison below would take the wrong numbers.
    const int heat =
        int(study.series.indexOf("Коллектор «Отсос к охладителю уплотнений»: тепло конденсатора, кВт"));
    const int out = int(study.series.indexOf("ЦВД, заднее уплотнение: пар в зал, кг/с"));
    // The last series is the last seal of the last group, so its value has to be the last in each
    // step.
    QVERIFY(heat > 0 && out == int(study.series.size()) - 1);
    QCOMPARE(int(study.points.size()), 3);
    for (int step = 0; step < 3; ++step) {
        // A step without a solution must have as many cells as the others, or the columns after it
        // would be shifted.
        QCOMPARE(int(study.points[step].size()), int(study.series.size()));
        // The step solved alone, without the study. The study may start from the state of the step
        // before, this solve cannot.
        const GlandSolution s = solveGland(projectAtStudyValue(*read.project, *plan, study.values[step]));
        if (!s.converged) {
            // The one step allowed to fail is the one at 1.05 bar.
            QCOMPARE(step, 2);
            QVERIFY(std::isnan(study.points[step][heat]) && std::isnan(study.points[step][out]));
            continue;
        }
        // The heat is compared within the solve's own tolerance, relative to its size.
        QVERIFY(std::fabs(study.points[step][heat] - s.headers[2].condenser->heat) <=
                1e-9 * s.headers[2].condenser->heat);
        QCOMPARE(study.points[step][out], s.seals.back().toHall);
    }
}

void ProjectTest::batchTolerance() {
    // --tolerance over the load-case example with tolerances added: 12 samples of seed 3, each of
    // the project and its five cases; the samples' file has a row per sample and case. Without
    // tolerances, or with a sample count out of range, the tool refuses (exit 2).
    QTemporaryDir dir;
    QFile file(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray plain = file.readAll();
    QJsonObject project = QJsonDocument::fromJson(plain).object();
    // Two tolerances are added to the example: a band of 15 % on the clearances and a wear between
    // 1 and 1.5.
    project["tolerances"] = QJsonObject{{"clearance", QJsonObject{{"relative", 0.15}}},
                                        {"wear", QJsonObject{{"min", 1.0}, {"max", 1.5}}}};
    const QString path = writeFile(dir, "tol.json", QJsonDocument(project).toJson());
    const QString rows = dir.filePath("samples.csv");
    QProcess batch;
    // The count and the seed on the command line take the place of the project's own, so a run can
    // be repeated without editing the file.
    batch.start(QStringLiteral(SEALCALC_BATCH),
                {"--tolerance", "--samples", "12", "--seed", "3", "--samples-out", rows, path});
    QVERIFY(batch.waitForFinished(120000));
    QCOMPARE(batch.exitCode(), 0);
    const QJsonObject t =
        QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("tolerance").toObject();
    QCOMPARE(t.value("samples").toInt(), 12);
    QCOMPARE(t.value("seed").toInt(), 3);
    // Each sample is counted either as solved or as failed. None may disappear.
    QCOMPARE(t.value("solved").toInt() + t.value("failed").toInt(), 12);
    const QJsonArray outputs = t.value("outputs").toArray();
    // Outputs are listed for the project and its five cases, six sets of the same quantities, so
    // the number has to be a multiple of six.
    QCOMPARE(outputs.size() % 6, 0);
    // Six sensitivities for each output.
    QCOMPARE(t.value("sensitivities").toArray().size(), outputs.size() * 6);
    // Two headers have a source, so two self-sealing points are reported, as in batchCases.
    QCOMPARE(t.value("selfSealing").toArray().size(), 2);
    // One line of headings and 12 · 6 = 72 rows.
    QCOMPARE(QString::fromUtf8(fileBytes(rows)).count("\r\n"), 1 + 12 * 6);
    // Runs the tool with arguments that it has to refuse and looks for the reason in its message.
    const auto refused = [&](const QStringList& args, const QString& said) {
        QProcess run;
        run.start(QStringLiteral(SEALCALC_BATCH), args);
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(run.readAllStandardError()).contains(said), qPrintable(said));
    };
    // The unchanged example has no tolerances, and a run over nothing would give the same result
    // in all samples.
    refused({"--tolerance", QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")},
            "в проекте нет допусков");
    refused({"--tolerance", "--samples", "0", path}, "--samples: целое число от 1 до 1000000");
}

void ProjectTest::samplesOnFullDisk() {
    // The samples' file on a file system with 16 KiB of room: the run stops at the first chunk
    // that does not fit, not after all 100 000 samples; the summary of what was sampled still goes
    // to standard output, and nothing is left on the disk.
    if (::geteuid() != 0) QSKIP("mounting a small tmpfs needs root");
    // Two folders: the project lies on the normal disk, and just the samples' file goes to the
    // small one.
    QTemporaryDir dir, full;
    const QByteArray mountPoint = QFile::encodeName(full.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("this machine does not allow mounting a tmpfs");
    // Declared after the folders, so the unmount happens before they are removed.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{mountPoint};
    QFile file(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    project["tolerances"] = QJsonObject{{"clearance", QJsonObject{{"relative", 0.15}}}};
    const QString path = writeFile(dir, "tol.json", QJsonDocument(project).toJson());
    QProcess batch;
    // 100 000 samples would take far longer than the test allows for a run that noticed the full
    // disk at the end.
    batch.start(QStringLiteral(SEALCALC_BATCH),
                {"--tolerance", "--samples", "100000", "--samples-out", full.filePath("samples.csv"), path});
    QVERIFY(batch.waitForFinished(300000));
    QCOMPARE(batch.exitCode(), 2);
    const QString err = QString::fromUtf8(batch.readAllStandardError());
    QVERIFY2(err.contains("на диске нет места") && err.contains("расчёт остановлен после"), qPrintable(err));
    // The summary still arrives on standard output, and its counts tell how far the run came.
    const QJsonObject t =
        QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("tolerance").toObject();
    const int done = t.value("solved").toInt() + t.value("failed").toInt();
    // At least one sample and at most 256, so the run ended with its first chunk.
    QVERIFY2(done > 0 && done <= 256, qPrintable(QString::number(done)));
    // The unfinished file was removed, hidden temporary ones included.
    QVERIFY(QDir(full.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void ProjectTest::batchOptionsThatWouldLoseOrDoNothing_data() {
    // "{project}" is the diagnosis example with tolerances; "{kept}" a file that must keep its
    // bytes, "{link}" a link to it. Each run is refused (exit 2) before anything is computed.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    // Two outputs with the same name: the second would replace the first, and one of the results
    // would be gone.
    QTest::newRow("samples and summary into one file")
        << QStringList{"--tolerance", "--samples", "2", "--samples-out", "{kept}", "--output", "{kept}", "{project}"}
        << "его уже называет другой вывод этого запуска";
    QTest::newRow("fitted project and summary into one file")
        << QStringList{"--fit", "--fitted-project", "{kept}", "--output", "{kept}", "{project}"}
        << "его уже называет другой вывод этого запуска";
    // The link and its file have different paths but are one file, so the names have to be
    // resolved before they are compared.
    QTest::newRow("one file through a link")
        << QStringList{"--tolerance", "--samples", "2", "--samples-out", "{link}", "--output", "{kept}", "{project}"}
        << "его уже называет другой вывод этого запуска";
    // The file does not exist yet, so it cannot be recognised by its identity on the disk. The two
    // spellings have to be compared as cleaned-up paths.
    QTest::newRow("one new file named two ways")
        << QStringList{"--fit", "--fitted-project", "{new}", "--output", "{dir}/./new.json", "{project}"}
        << "его уже называет другой вывод этого запуска";
    // An option without effect is refused, so that a forgotten --tolerance is noticed and the user
    // does not wait for a file that will not come.
    QTest::newRow("samples' file without --tolerance") << QStringList{"--samples-out", "{new}", "{project}"}
                                                       << "--samples-out задаётся только с --tolerance";
    QTest::newRow("samples without --tolerance") << QStringList{"--samples", "5", "{project}"}
                                                 << "--samples задаётся только с --tolerance";
    QTest::newRow("seed without --tolerance") << QStringList{"--cases", "--seed", "5", "{project}"}
                                              << "--seed задаётся только с --tolerance";
    QTest::newRow("fitted project without --fit") << QStringList{"--fitted-project", "{new}", "{project}"}
                                                  << "--fitted-project задаётся только с --fit";
    // Each of the two is a calculation of its own with its own output form.
    QTest::newRow("fit and tolerance at once") << QStringList{"--fit", "--tolerance", "{project}"}
                                               << "за один запуск — один расчёт";
    // The cases are solved anyway, so --solve beside them adds nothing.
    QTest::newRow("solve beside cases") << QStringList{"--cases", "--solve", "{project}"}
                                        << "--solve не нужен";
    QTest::newRow("a fit as CSV") << QStringList{"--fit", "--format", "csv", "{project}"} << "--fit выводит только JSON";
    // Many number parsers take a leading plus. The count is expected as digits alone.
    QTest::newRow("a sample count with a sign") << QStringList{"--tolerance", "--samples", "+5", "{project}"}
                                                << "--samples: целое число от 1 до 1000000";
    // The check of the bands belongs to the project file and is made before the first sample.
    QTest::newRow("a band wider than a clearance")
        << QStringList{"--tolerance", "--samples", "2", "{wide}"} << "не меньше наименьшего зазора проекта";
}

void ProjectTest::batchOptionsThatWouldLoseOrDoNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QFile file(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    // Tolerances are added so that the rows with --tolerance fail for the reason they are about,
    // and not for the lack of tolerances.
    project["tolerances"] = QJsonObject{{"clearance", QJsonObject{{"relative", 0.15}}}};
    const QString path = writeFile(dir, "project.json", QJsonDocument(project).toJson());
    // The example's clearances are 0,4–0,5 mm.
    QJsonObject wider = project;
    // A half-width of 0.6 mm is more than the smallest clearance of 0.4 mm, so samples below zero
    // would be possible.
    wider["tolerances"] = QJsonObject{{"clearance", QJsonObject{{"mm", 0.6}}}};
    const QString wide = writeFile(dir, "wide.json", QJsonDocument(wider).toJson());
    // Known content, by which a file that was opened for writing and then left alone would be
    // noticed, since opening alone cuts it to nothing.
    const QString kept = writeFile(dir, "kept.csv", "keep me\n");
    QVERIFY(QFile::link(kept, dir.filePath("link.csv")));
    // The folder is known just at run time, so the table holds placeholders. A placeholder may be
    // a part of an argument, as in "{dir}/./new.json".
    for (QString& a : args)
        a.replace("{project}", path)
            .replace("{kept}", kept)
            .replace("{link}", dir.filePath("link.csv"))
            .replace("{new}", dir.filePath("new.json"))
            .replace("{dir}", dir.path())
            .replace("{wide}", wide);
    QByteArray err;
    // Exit 2 is for arguments and files that cannot be used; a calculation without an answer gives
    // 3.
    QCOMPARE(batchExit(args, &err), 2);
    QVERIFY2(QString::fromUtf8(err).contains(said), err.constData());
    QCOMPARE(err.count('\n'), 1);
    QCOMPARE(fileBytes(kept), QByteArray("keep me\n"));
    // The new file must not exist, not even empty.
    QVERIFY(!QFile::exists(dir.filePath("new.json")));
}

// One flag chooses between the two long calculations that show a progress dialog.
void ProjectTest::cancelALongRun_data() {
    QTest::addColumn<bool>("fit"); // the diagnosis's fit, or a tolerance run
    QTest::newRow("a tolerance run of a million samples") << false;
    QTest::newRow("a fit over thirty copies of each load case") << true;
}

void ProjectTest::cancelALongRun() {
    // A run far longer than the test: its progress shows, "Отмена" is clicked as the engineer
    // would, and the run stops with the window alive, saying it stopped, and nothing applied.
    QFETCH(bool, fit);
    QTemporaryDir dir;
    QString file = QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json");
    if (fit) {
        QFile f(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QJsonArray cases, measurements;
        // Thirty copies of each case with its measurements make the fit long enough to be stopped,
        // without changing what it is about.
        for (int copy = 1; copy <= 30; ++copy) {
            for (const QJsonValue c : o["cases"].toArray()) {
                QJsonObject k = c.toObject();
                // Names of cases have to be unique, and a measurement finds its case by name. The
                // copy's number is added to both in the same way, so each copy stays complete.
                k["name"] = QStringLiteral("%1 · %2").arg(k["name"].toString()).arg(copy);
                cases.append(k);
            }
            for (const QJsonValue m : o["measurements"].toArray()) {
                QJsonObject k = m.toObject();
                // A measurement without a case belongs to the project itself and is copied as it
                // is.
                if (k.contains("case")) k["case"] = QStringLiteral("%1 · %2").arg(k["case"].toString()).arg(copy);
                measurements.append(k);
            }
        }
        o["cases"] = cases;
        o["measurements"] = measurements;
        file = dir.filePath("long.json");
        // The file is closed at the end of the block, before the window opens it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(o).toJson());
    }
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(file));
    Form2* scheme = app->form2.get();
    // A copy and not a reference, since the document may change during the run.
    const Project before = scheme->document()->project();
    int clicks = 0;
    // The run is started by a click that does not return until it has ended. The progress dialog
    // handles events in the meantime, and so the timer can fire and look for it every 50 ms.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The button is checked for its Russian label, and the dialog has to be visible, because
        // Qt may create it before it is shown.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible())
                if (auto* cancel = progress->findChild<QPushButton*>(); cancel && cancel->text() == "Отмена") {
                    // The timer stops before the click, so a second tick cannot press the button
                    // again.
                    poll.stop();
                    ++clicks;
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    return;
                }
    });
    poll.start();
    if (fit) {
        findNamed<QAction>(scheme, "actDiagnosis")->trigger();
        auto* dialog = scheme->findChild<DiagnosisDialog*>("DiagnosisDialog");
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton*>("btFit"), Qt::LeftButton);
        // Exactly one click: the dialog was seen, and the run did not end by itself before.
        QCOMPARE(clicks, 1);
        // The result exists but is marked as stopped, and a stopped fit does not count as
        // converged.
        QVERIFY(dialog->result() && dialog->result()->stopped && !dialog->result()->converged);
        QVERIFY(dialog->findChild<QLabel*>("lblDiagnosisSummary")->text().contains("Подбор остановлен."));
        // Unfinished factors must not be applied to the project.
        QVERIFY(!dialog->findChild<QPushButton*>("btApplyFit")->isEnabled());
        QVERIFY(dialog->isVisible());
    } else {
        findNamed<QAction>(scheme, "actTolerance")->trigger();
        auto* dialog = scheme->findChild<ToleranceDialog*>("ToleranceDialog");
        QVERIFY(dialog && dialog->isVisible());
        auto* samples = dialog->findChild<QLineEdit*>("edTolSamples");
        samples->selectAll();
        QTest::keyClicks(samples, "1000000");
        QTest::mouseClick(dialog->findChild<QPushButton*>("btRunTolerance"), Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(dialog->result() && dialog->result()->stopped);
        // Fewer samples than asked for; with the whole million the cancelling would have had no
        // effect.
        QVERIFY(dialog->result()->solved + dialog->result()->failed < 1000000);
        QVERIFY(dialog->findChild<QLabel*>("lblToleranceSummary")->text().contains("(остановлено)"));
        QVERIFY(dialog->isVisible());
    }
    // The seals are as they were: a stopped run changes no geometry.
    for (Group g : kGroups)
        if (before.group(g).present)
            for (std::size_t n = 0; n < before.group(g).sections.size(); ++n)
                QCOMPARE(scheme->document()->project().group(g).sections[n].Clearance, before.group(g).sections[n].Clearance);
}

void ProjectTest::toleranceByKeyboard() {
    // Расчёт → Допуски… on the load-case example by keyboard: 24 samples typed, a wear range from 0
    // refused with the field in focus, typed again; the run fills the table and the tornado, the
    // project keeps the tolerances as one undo step, and both exports write their files.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")));
    Form2* scheme = app->form2.get();
    findNamed<QAction>(scheme, "actTolerance")->trigger();
    auto* dialog = scheme->findChild<ToleranceDialog*>("ToleranceDialog");
    QVERIFY(dialog && dialog->isVisible());
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Replaces the text of a field by keys and checks on the way that the field has a name for
    // assistive technology.
    const auto retype = [&](const char* name, const QString& text) {
        auto* edit = dialog->findChild<QLineEdit*>(name);
        QVERIFY(edit && !edit->accessibleName().isEmpty());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    retype("edTolSamples", "24");
    // 0 is not allowed as the lower end of the wear, and the other fields stay valid, so the
    // message has to be about this one.
    retype("edTolWearMin", "0");
    auto* run = dialog->findChild<QPushButton*>("btRunTolerance");
    run->setFocus();
    QTest::keyClick(run, Qt::Key_Space);
    // No result means that the run was refused before it started.
    QVERIFY(!dialog->result());
    QVERIFY(dialog->findChild<QLabel*>("lblToleranceError")
                ->text()
                .contains("износ «от» должен быть больше нуля"));
    // The cursor is put into the field with the fault, so that it can be corrected at once.
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit*>("edTolWearMin"));
    retype("edTolWearMin", "1");
    run->setFocus();
    QTest::keyClick(run, Qt::Key_Space);
    QVERIFY(dialog->result());
    QCOMPARE(dialog->result()->samples, 24);
    // The run took the count from the field, and each sample is accounted for.
    QCOMPARE(dialog->result()->solved + dialog->result()->failed, 24);
    QVERIFY(dialog->outputTable()->rowCount() > 20);
    // The column holds the quantity's name in the form that a study or a measurement uses.
    QCOMPARE(dialog->outputTable()->item(0, 1)->text(), QString("header.seal.source"));
    auto* quantity = dialog->findChild<QComboBox*>("cbTornadoQuantity");
    QVERIFY(quantity->count() > 10);
    // Running stores the settings in the project as an edit of its own, with a text for the undo
    // menu.
    QCOMPARE(scheme->document()->project().tolerances->samples, 24);
    QCOMPARE(scheme->document()->undoStack()->undoText(), QString("допуски"));
    QTemporaryDir dir;
    QVERIFY(dialog->exportCsv(dir.filePath("tolerance.csv")));
    QVERIFY(QString::fromUtf8(fileBytes(dir.filePath("tolerance.csv"))).contains("header.seal.spill"));
    QVERIFY(dialog->saveTornado(dir.filePath("tornado.png")));
    // The image is loaded again to see that the plot was really drawn at a usable size.
    QVERIFY(QImage(dir.filePath("tornado.png")).width() > 100);
    dialog->close();
    // The case plot draws the run's band of the sealing header's draw and of its self-sealing load.
    CasesDialog* cases = scheme->openCases();
    QVERIFY(cases->runCases());
    QStringList names;
    // The bands are series of the chart with names, so they can be found without looking at
    // pixels.
    for (QAbstractSeries* series : cases->findChild<QChartView*>()->chart()->series())
        names << series->name();
    QVERIFY2(names.contains("header.seal.draw: P5–P95"), qPrintable(names.join(" | ")));
    QVERIFY2(names.contains("самоуплотнение «Коллектор уплотняющего пара»: P5–P95"), qPrintable(names.join(" | ")));
    cases->close();
    // The report carries the run: its table and the tornado after the cases.
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    // simplified() puts the heading and the summary on one line, hence the search for both
    // together.
    QVERIFY(report.contains("Допуски Выборок: 24"));
    QVERIFY(report.contains("Полосы допусков (проект)"));
    QVERIFY(report.contains("header.seal.draw"));
}

void ProjectTest::batchFit() {
    // --fit over the diagnosis example: JSON with every key, the fitted project written with each
    // seal's clearances multiplied by its factor; exit 3 where the fit cannot converge, 2 for a
    // project without measurements.
    QTemporaryDir dir;
    const QString fitted = dir.filePath("fitted.json");
    QProcess batch;
    // Two results of one run: the numbers go to standard output and the project with the worn
    // clearances to its own file.
    batch.start(QStringLiteral(SEALCALC_BATCH), {"--fit", "--fitted-project", fitted,
                                                 QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json")});
    QVERIFY(batch.waitForFinished(120000));
    QCOMPARE(batch.exitCode(), 0);
    const QJsonObject fit =
        QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("fit").toObject();
    // The list fixes the keys that a reader of the output may count on.
    for (const char* key : {"converged", "iterations", "chi2", "dof", "pValue", "parameters", "correlation",
                            "residuals", "warnings"})
        QVERIFY2(fit.contains(QLatin1String(key)), key);
    QVERIFY(fit.value("converged").toBool());
    const QJsonArray parameters = fit.value("parameters").toArray();
    // One wear factor for each of the six seals, so the correlation is a matrix of six rows.
    QCOMPARE(parameters.size(), 6);
    QCOMPARE(fit.value("correlation").toArray().size(), 6);
    // One residual for each measurement of the example.
    QCOMPARE(fit.value("residuals").toArray().size(), 20);
    const QJsonObject first = parameters[0].toObject();
    QCOMPARE(first.value("name").toString(), QString("wear.CVD.front"));
    for (const char* key : {"value", "sigma", "low95", "high95", "determined"})
        QVERIFY2(first.contains(QLatin1String(key)), key);
    // The example's HP front seal: its first section's clearance is 0,5 mm in the design.
    const ProjectReadResult design = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    const ProjectReadResult worn = readProjectFile(fitted);
    QVERIFY2(worn.project, qPrintable(worn.error));
    // The factor is taken from the output and applied below to the clearances of the design.
    const double factor = first.value("value").toDouble();
    const ProjectGroup& before = design.project->group(Group::CVD);
    const ProjectGroup& after = worn.project->group(Group::CVD);
    // The front seal's sections come first, up to `front`, and share one factor. The products are
    // compared exactly, so both the JSON output and the project file must keep all digits of a
    // double.
    for (int n = 0; n < before.front; ++n)
        QCOMPARE(after.sections[n].Clearance, before.sections[n].Clearance * factor);
    // The first section after the front seal belongs to the back seal, which has the second
    // factor.
    QCOMPARE(after.sections[before.front].Clearance,
             before.sections[before.front].Clearance * parameters[1].toObject().value("value").toDouble());
    QFile file(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QJsonObject plain = QJsonDocument::fromJson(text).object();
    // The same project without measurements: there is nothing to fit to, and the arguments are
    // refused with 2.
    plain.remove("measurements");
    QProcess refused;
    refused.start(QStringLiteral(SEALCALC_BATCH),
                  {"--fit", writeFile(dir, "plain.json", QJsonDocument(plain).toJson())});
    QVERIFY(refused.waitForFinished(60000));
    QCOMPARE(refused.exitCode(), 2);
    QVERIFY(QString::fromUtf8(refused.readAllStandardError()).contains("нет измерений"));
    // A measurement the model cannot reach at any wear: the header's pressure is fixed at 1,03 bar.
    QJsonObject impossible = QJsonDocument::fromJson(text).object();
    // A pressure of 2 bar with a tolerance of 0.01, on a chamber whose header holds it at 1.03
    // bar, is wrong by almost a hundred times its tolerance.
    impossible["measurements"] =
        QJsonArray{QJsonObject{{"quantity", "chamber.CVD.4.p"}, {"value", 2.0}, {"sigma", 0.01}}};
    QProcess odd;
    odd.start(QStringLiteral(SEALCALC_BATCH),
              {"--fit", writeFile(dir, "odd.json", QJsonDocument(impossible).toJson())});
    QVERIFY(odd.waitForFinished(60000));
    const QJsonObject oddFit =
        QJsonDocument::fromJson(odd.readAllStandardOutput()).object().value("fit").toObject();
    // Whether the fit settles in this case is left open. What is required is that the exit code
    // agrees with the flag in the output.
    QCOMPARE(odd.exitCode(), oddFit.value("converged").toBool() ? 0 : 3);
    QVERIFY(!oddFit.value("warnings").toArray().isEmpty()); // χ² far beyond its degrees of freedom
    // A quantity the solve has no value for: the suction header feeds no steam to take the
    // temperature of.
    impossible["measurements"] =
        QJsonArray{QJsonObject{{"quantity", "header.suction.tFed"}, {"value", 100}, {"sigma", 1}}};
    QProcess none;
    none.start(QStringLiteral(SEALCALC_BATCH),
               {"--fit", writeFile(dir, "none.json", QJsonDocument(impossible).toJson())});
    QVERIFY(none.waitForFinished(60000));
    // Exit 3, since the arguments are fine and the calculation is what has no answer.
    QCOMPARE(none.exitCode(), 3);
    QVERIFY(QString::fromUtf8(none.readAllStandardError())
                .contains("«header.suction.tFed»: при найденном износе расчёт не даёт"));
}

void ProjectTest::diagnosisInTheWindow() {
    // Расчёт → Диагностика по измерениям…: rows pasted, "Подобрать", the chart and the tables;
    // "Применить к проекту" wears the seals in the window as one edit, and one undo takes it back.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json")));
    Form2* scheme = app->form2.get();
    // 20 measurements in the file; the test adds one and counts with it further down.
    QCOMPARE(scheme->document()->project().measurements.size(), std::size_t(20));
    findNamed<QAction>(scheme, "actDiagnosis")->trigger();
    auto* dialog = scheme->findChild<DiagnosisDialog*>("DiagnosisDialog");
    QVERIFY(dialog && dialog->isVisible());
    QTableWidget* table = dialog->measurementTable();
    QCOMPARE(table->rowCount(), 20);
    // A pasted row from a spreadsheet, with a comma for the decimal point: a condenser load no
    // wear can give (the design's is about 350 kW).
    table->setCurrentCell(20, 0);
    // A row is added to receive the pasted text, and the current cell is set again in it, because
    // the paste starts there.
    table->setRowCount(21);
    table->setCurrentCell(20, 0);
    // The text starts with a tab, so the first cell stays empty and the measurement belongs to no
    // case. The quantity, the value and its tolerance follow.
    QApplication::clipboard()->setText("\theader.suction.condenserHeat\t1000,5\t5\r\n");
    table->setFocus();
    // The platform's own key for pasting is used rather than a fixed combination.
    QTest::keySequence(table, QKeySequence::Paste);
    QCOMPARE(table->rowCount(), 21);
    QCOMPARE(table->item(20, 1)->text(), QString("header.suction.condenserHeat"));
    auto* fit = dialog->findChild<QPushButton*>("btFit");
    fit->setFocus();
    QTest::keyClick(fit, Qt::Key_Space);
    // The fit converges in spite of the impossible measurement; the disagreement shows in the
    // residuals.
    QVERIFY(dialog->result() && dialog->result()->converged);
    // The fit first takes the table into the project, as an edit with a name of its own.
    QCOMPARE(scheme->document()->project().measurements.size(), std::size_t(21));
    QCOMPARE(scheme->document()->undoStack()->undoText(), QString("измерения"));
    QVERIFY(!dialog->findChild<QChartView*>("chartWear")->chart()->series().isEmpty());
    auto* residuals = dialog->findChild<QTableWidget*>("tblFitResiduals");
    QCOMPARE(residuals->rowCount(), 21);
    auto* clearances = dialog->findChild<QTableWidget*>("tblFitClearances");
    // The numbers are the front and back sections of the three groups, 22 in all.
    QCOMPARE(clearances->rowCount(), 5 + 4 + 4 + 3 + 3 + 3); // every section of the six seals
    // The measurement far off shows red, and the summary says the model and the measurements disagree.
    QCOMPARE(residuals->item(20, 5)->foreground().color(), QColor(0xb0, 0, 0));
    // Both directions again: red is used for residuals above two tolerances in size, and for no
    // others.
    for (int r = 0; r < residuals->rowCount(); ++r)
        QCOMPARE(residuals->item(r, 5)->foreground().color() == QColor(0xb0, 0, 0),
                 std::fabs(dialog->result()->residuals[r].normalized) > 2);
    QVERIFY(
        dialog->findChild<QLabel*>("lblDiagnosisSummary")->text().contains("«header.suction.condenserHeat»"));
    double factor = 0;
    // The factor of the seal whose first section is examined below, found by the parameter's name.
    for (const FittedParameter& p : dialog->result()->parameters)
        if (p.name == "wear.CVD.front") factor = p.value;
    // The clearance before the fit is applied, read from the shared geometry that the window's
    // calculation uses.
    const double design = CVDSeals[0].Clearance;
    auto* apply = dialog->findChild<QPushButton*>("btApplyFit");
    QVERIFY(apply->isEnabled());
    apply->setFocus();
    QTest::keyClick(apply, Qt::Key_Space);
    // After applying, the button is off, as a second press would wear the seals twice.
    QVERIFY(!apply->isEnabled());
    // The shared geometry and the document both have to change, since one is used for the
    // calculation and the other for saving.
    QCOMPARE(CVDSeals[0].Clearance, design * factor);
    QCOMPARE(scheme->document()->project().group(Group::CVD).sections[0].Clearance, design * factor);
    QCOMPARE(scheme->document()->undoStack()->undoText(), QString("износ по измерениям"));
    scheme->document()->undoStack()->undo();
    QCOMPARE(CVDSeals[0].Clearance, design);
    QCOMPARE(scheme->document()->project().group(Group::CVD).sections[0].Clearance, design);
    // The undo took back the wear and not the measurements, which are an earlier edit.
    QCOMPARE(scheme->document()->project().measurements.size(), std::size_t(21));
    // The report carries the diagnosis.
    QTemporaryDir dir;
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    QVERIFY(report.contains("Диагностика по измерениям"));
    QVERIFY(report.contains("ЦВД, переднее уплотнение"));
    QVERIFY(report.contains("header.suction.condenserHeat"));
    // Saved, the measurements and the fit are in the file.
    QVERIFY(scheme->saveProject(dir.filePath("saved.json")));
    const ProjectReadResult saved = readProjectFile(dir.filePath("saved.json"));
    QCOMPARE(saved.project->measurements.size(), std::size_t(21));
    // The fit's result is saved as well, with its six factors, and can be shown again without a
    // new calculation.
    QVERIFY(saved.project->fit && saved.project->fit->parameters.size() == 6);
    dialog->close();
}

void ProjectTest::glandPanelByKeyboard() {
    // Расчёт → Система уплотнений… with the keyboard alone: a header added, named, a chamber put on
    // it through the connection's list, and OK; one edit to undo.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json")));
    Form2* scheme = app->form2.get();
    bool done = false;
    // As in the other tests of the panel, the steps are queued before the blocking call that opens
    // it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Whatever fails below, the dialog does not stay open.
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTableWidget* headers = dialog->headerTable();
        QVERIFY(!headers->accessibleName().isEmpty() && !dialog->connectionTable()->accessibleName().isEmpty());
        auto* add = dialog->findChild<QPushButton*>("btAddHeader");
        add->setFocus();
        // Space presses the focused button; a mouse is not used in this test.
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(headers->rowCount(), 1);
        // The cursor is on the new header's name: typing starts the edit.
        QCOMPARE(headers->currentColumn(), 1);
        // A letter typed on a cell starts its editor with this letter, and the rest goes to the
        // editor.
        QTest::keyClick(headers, 'S');
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "eal");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // on to "Свободный", the name kept
        QCOMPARE(headers->item(0, 1)->text(), QString("Seal"));
        // Arrows only move, as in a spreadsheet: no list opens, no connection changes.
        QTableWidget* table = dialog->connectionTable();
        // Reads the ids of all connections, so that a change in any row is noticed, not just in
        // the current one.
        const auto connections = [table] {
            QStringList keys;
            for (int r = 0; r < table->rowCount(); ++r)
                keys << table->item(r, 4)->data(Qt::UserRole).toString();
            return keys;
        };
        const QStringList before = connections();
        table->setFocus();
        table->setCurrentCell(0, 4);
        // Three steps down and one up from row 0 end in row 2.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(table, key);
        QCOMPARE(table->currentRow(), 2);
        // The focus is still on the table and not on a list that opened by itself.
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(connections(), before);
        // Enter opens the list; Escape closes it unchanged and leaves the panel open.
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(qobject_cast<QComboBox*>(QApplication::focusWidget()));
        // The first Escape closes the list alone. If it reached the panel, the panel would close
        // with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(connections(), before);
        // The connection of the ЦНД's chamber 2: its row, the last column, F2, the list, Tab. The
        // list names the header; the file keeps its id.
        table->setCurrentCell(1, 4);
        // Row 1 is the second chamber of CND, and column 4 its connection.
        QTest::keyClick(table, Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        // Two fixed entries and one for each header, which is one at this point.
        QCOMPARE(box->count(), 3); // задана, закрыта, Seal
        QCOMPARE(box->itemText(2), QString("Seal"));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(table->item(1, 4)->text(), QString("Seal"));
        // The id was given by the panel when the header was added; renaming the header did not
        // change it.
        QCOMPARE(table->item(1, 4)->data(Qt::UserRole).toString(), QString("h1"));
        // Escape with changes asks first; "Продолжить правку" keeps everything.
        bool asked = false;
        // A second timer inside the first: the question opens in an event loop of its own, nested
        // in that of the panel.
        QTimer::singleShot(0, [&] {
            auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(ask && ask->objectName() == "AskDiscardGland");
            asked = true;
            // Found by role: the Cancel role is the answer that returns to editing.
            ask->button(QMessageBox::Cancel)->click();
        });
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Escape);
        QVERIFY(asked);
        QVERIFY(dialog->isVisible());
        QCOMPARE(table->item(1, 4)->data(Qt::UserRole).toString(), QString("h1"));
        // Water is no sealing steam: 50 °C at the new header's 1 bar is refused with the saturation
        // temperature there (99,61 °C, IAPWS-IF97), and the panel stays open.
        auto* okButton = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        // Set directly into the cell, because this part is about the check and not about the keys.
        // Column 4 is the temperature.
        headers->item(0, 4)->setText("50");
        okButton->click();
        QVERIFY(dialog->isVisible());
        const QString refused = dialog->findChild<QLabel*>("lblGlandError")->text();
        QVERIFY2(refused.contains("t = 50 °C не выше температуры насыщения") && refused.contains("99,61 °C"),
                 qPrintable(refused));
        // Emptied again, so the header is back to a pressure without a state, and the refusals
        // that follow have other causes.
        headers->item(0, 4)->setText(QString());
        // The chamber's pipe through an orifice: the area typed into its cell, the cd forgotten and
        // asked for with the cursor on it, then typed with a decimal comma.
        const auto typeInto = [&](int row, int column, const char* text) {
            // The window is made active again each time, since a refused OK or a message may have
            // taken the focus away. Backspace clears the old text, also when an empty one is to be
            // entered.
            QApplication::setActiveWindow(dialog);
            table->setFocus();
            table->setCurrentCell(row, column);
            QTest::keyClick(table, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY2(editor, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        const auto error = [&] { return dialog->findChild<QLabel*>("lblGlandError")->text(); };
        // Row 1 has a pipe to the header. The area goes into column 5 and the coefficient into
        // column 6.
        typeInto(1, 5, "300");
        okButton->click();
        QVERIFY(dialog->isVisible());
        QVERIFY2(error().contains("у дросселя задайте и площадь, и cd"), qPrintable(error()));
        // The cursor goes to the empty one of the pair and not to the one that was filled in.
        QCOMPARE(table->currentColumn(), 6);
        // A coefficient above 1 is refused here by the same rule as in a file.
        typeInto(1, 6, "1,5");
        okButton->click();
        QVERIFY(error().contains("коэффициент расхода дросселя"));
        typeInto(1, 6, "0,62");
        // An orifice on a chamber with no pipe is said, not dropped; cleared, it is gone.
        typeInto(2, 5, "500");
        // Row 2 has no connection to a header. An orifice there would have no effect, so the panel
        // speaks up instead of leaving it out.
        typeInto(2, 6, "0,6");
        okButton->click();
        QVERIFY(dialog->isVisible());
        QVERIFY2(error().contains("дроссель стоит только на трубе к коллектору"), qPrintable(error()));
        QCOMPARE(table->currentRow(), 2);
        // Both cells have to be emptied: a single value left over would again be half an orifice.
        typeInto(2, 5, "");
        typeInto(2, 6, "");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        QVERIFY(!dialog->isVisible());
        done = true;
    });
    QVERIFY(scheme->openGlandDialog());
    QVERIFY(done);
    const Project& p = scheme->document()->project();
    QCOMPARE(int(p.headers.size()), 1);
    QCOMPARE(p.headers[0].name, QString("Seal"));
    QCOMPARE(p.group(Group::CND).chambers[1].connection, ChamberConnection::Header);
    // The decimal comma has become 0.62, and the chamber has the orifice with both values.
    QCOMPARE(p.group(Group::CND).chambers[1].orifice, std::optional(Orifice{300, 0.62}));
    // Nothing has stayed behind from the attempt on the third chamber.
    QVERIFY(!p.group(Group::CND).chambers[2].orifice);
    QVERIFY(writeProject(p).contains(R"("orifice": {)"));
    // The field of the connected chamber shows a solved state from now on, before any solve has
    // run, because its value no longer comes from typing.
    QVERIFY(scheme->findChild<QLineEdit*>("CNDEdit1")->property("solvedLook").toBool());
    // The header, the connection and the orifice were one edit, so the first undo removes them
    // all.
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QVERIFY(scheme->document()->project().headers.empty());
    QVERIFY(!scheme->findChild<QLineEdit*>("CNDEdit1")->property("solvedLook").toBool());
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::typicalLayout_data() {
    QTest::addColumn<QString>("path");
    const QDir examples(QStringLiteral(SEALCALC_EXAMPLES_DIR));
    // The same folder as in goldenProjects; the expected outputs are left out by their ending.
    for (const QString& name : examples.entryList({"*.json"}, QDir::Files, QDir::Name))
        if (!name.endsWith("expected.json")) QTest::newRow(qPrintable(name)) << examples.filePath(name);
}

void ProjectTest::typicalLayout() {
    // Every seal: its outermost chamber on the suction (a fixed header with no state, the lowest),
    // the next one inward on the sealing steam (a fixed header with a state), the rest closed.
    // Headers are added only where the project has none of the kind.
    QFETCH(QString, path);
    // Changed in place by the function under test, so the original headers are copied first.
    Project p = *readProjectFile(path).project;
    const std::vector<GlandHeader> before = p.headers;
    applyTypicalGlandLayout(p);
    const auto header = [&](const QString& id) {
        return *std::find_if(p.headers.begin(), p.headers.end(), [&](const GlandHeader& h) { return h.id == id; });
    };
    // The plant's usual limits of sealing steam: at least 150 °C and 50 K of superheat, at most
    // 300 °C, on a sealing header that has none of its own.
    const TemperatureLimits plant{.tMin = 150, .tMax = 300, .superheatMin = 50};
    // With no headers in the project the layout has to make the two it needs; with some it must
    // use them.
    if (before.empty()) {
        QCOMPARE(int(p.headers.size()), 2);
        QCOMPARE(p.headers[0].name, QString("Отсос"));
        QCOMPARE(*p.headers[0].p, 0.97);
        QVERIFY(p.headers[0].limits.empty());
        QCOMPARE(p.headers[1].name, QString("Уплотняющий пар"));
        // 160 °C at 1,03 bar: 59,6 K above saturation (100,43 °C, python3-iapws), inside the limits.
        QVERIFY(*p.headers[1].p == 1.03 && *p.headers[1].t == 160);
        QCOMPARE(p.headers[1].limits, plant);
    } else {
        QCOMPARE(p.headers.size(), before.size());
        for (std::size_t k = 0; k < before.size(); ++k) {
            // The header as it was, with one change allowed: the sealing header gets the usual
            // limits if it had none.
            GlandHeader was = before[k];
            const bool sealingWithoutLimits =
                was.limits.empty() && p.headers[k].id == [&] {
                    // The sealing header is found through a chamber: the last but one of a front
                    // seal is connected to it. The first group with at least two front chambers is
                    // enough, as all seals share the header.
                    for (const ProjectGroup& g : p.groups)
                        if (g.present && g.front >= 2) return g.chambers[g.front - 2].header;
                    return QString();
                }();
            if (sealingWithoutLimits) was.limits = plant;
            // Apart from those limits, a header the user made must be untouched, with its name,
            // pressure and state.
            QCOMPARE(p.headers[k], was);
        }
    }
    // The ids are taken from the first seal that has them, and all the others are compared with
    // these.
    QString suction, sealing;
    for (Group g : kGroups) {
        const ProjectGroup& group = p.group(g);
        if (!group.present) continue;
        // Each seal as a start index and a count. Within a seal c grows from the body outward, in
        // the front and in the back alike.
        for (const auto& [first, count] : {std::pair{0, group.front}, std::pair{group.front, group.back}})
            for (int c = 0; c < count; ++c) {
                const ChamberNode& chamber = group.chambers[first + c];
                // The two outermost chambers are connected. In a seal with a single chamber that
                // chamber is the last, so it goes to the suction and there is none for the sealing
                // steam.
                if (c >= count - 2) {
                    QCOMPARE(chamber.connection, ChamberConnection::Header);
                    QString& id = c == count - 1 ? suction : sealing;
                    if (id.isEmpty()) id = chamber.header;
                    QCOMPARE(chamber.header, id); // one header for every seal
                } else {
                    QCOMPARE(chamber.connection, ChamberConnection::Closed);
                }
            }
    }
    // The suction has a pressure and no state, because it takes steam away and feeds none.
    QVERIFY(!header(suction).t && !header(suction).x && !header(suction).free);
    QVERIFY((header(sealing).t || header(sealing).x) && !header(sealing).free);
    // Among the fixed headers without a state, the suction has to be the one with the lowest
    // pressure.
    for (const GlandHeader& h : p.headers)
        if (!h.free && !h.t && !h.x) QVERIFY(*h.p >= *header(suction).p);
    // The layout is a gland system the program can save, and solve wherever the inlets have states
    // (two examples leave an inlet's t and x out on purpose).
    bool inletsGiven = true;
    for (const ProjectGroup& group : p.groups)
        if (group.present)
            for (const InletState* s : {&group.frontInlet, &group.backInlet})
                inletsGiven = inletsGiven && (s->t || s->x);
    // Solved in each row, but a solution is demanded only where the inlets have a t or an x.
    const GlandSolution solution = solveGland(p);
    if (inletsGiven)
        QVERIFY2(solution.converged, solution.messages.empty() ? "" : qPrintable(solution.messages.front().text));
    // The layout has to pass the reader's rules as well, such as steam above saturation and
    // connections to headers that exist.
    QVERIFY(parseProject(writeProject(p)).project);
    // The plant's limits speak after the solve: the HP leak-off that the sealing header of
    // two-groups.json passes on to the LP seals is far above 300 °C.
    if (path.endsWith("/two-groups.json")) {
        // The limits of the layout are checked after the solve, not at its creation. In this
        // example the steam passed on to the LP seals is too hot, and the warning has to say so.
        QStringList warnings;
        for (const GlandWarning& w : solution.warnings)
            warnings << w.text;
        QVERIFY2(warnings.join('\n').contains("выше допустимой 300 °C"), qPrintable(warnings.join('\n')));
    }
}

void ProjectTest::typicalLayoutInThePanel() {
    // "Типовая схема" in the panel by keyboard, then OK: one edit, which one undo takes back.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json")));
    Form2* scheme = app->form2.get();
    const Project opened = scheme->document()->project();
    // The expected result comes from the same function that typicalLayout examines. What is tested
    // here is that the button and OK bring it into the document.
    Project expected = opened;
    applyTypicalGlandLayout(expected);
    bool done = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closer = qScopeGuard([dialog] {
            // done() closes the panel at once, whereas a reject with changes would ask first and
            // wait for an answer.
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
        auto* typical = dialog->findChild<QPushButton*>("btTypicalLayout");
        typical->setFocus();
        QTest::keyClick(typical, Qt::Key_Space);
        QCOMPARE(dialog->headerTable()->rowCount(), 2);
        // The last row of the connections is the outermost chamber of the last back seal, which
        // the layout puts on the suction.
        QCOMPARE(dialog->connectionTable()->item(dialog->connectionTable()->rowCount() - 1, 4)->text(),
                 QString("Отсос"));
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        // The flag takes the panel's state, so it is false if OK was refused.
        done = !dialog->isVisible();
    });
    QVERIFY(scheme->openGlandDialog());
    QVERIFY(done);
    const Project& now = scheme->document()->project();
    // The order and the contents of the headers are compared as a whole.
    QCOMPARE(now.headers, expected.headers);
    for (Group g : kGroups)
        QCOMPARE(now.group(g).chambers, expected.group(g).chambers);
    // A chamber's menu on the scheme sets its connection too, headers by name: one edit.
    {
        // The menu is filled directly and not opened, since an open menu would block like a
        // dialog.
        QMenu menu;
        scheme->addConnectionMenu(menu, Group::CND, 0);
        auto* connection = menu.findChild<QMenu*>("menuChamberConnection");
        QVERIFY(connection);
        QStringList titles;
        for (QAction* a : connection->actions())
            titles << a->text();
        // The two fixed choices come first, then each header by its name. The ampersands mark the
        // letters for the keyboard.
        QCOMPARE(titles, (QStringList{"&задана (состояние из поля)", "за&крыта (без трубы)", "коллектор «Отсос»",
                                      "коллектор «Уплотняющий пар»"}));
        QVERIFY(connection->actions()[1]->isChecked()); // ЦНД chamber 1 is closed by the layout
        // The fourth entry is the sealing header, so the chamber that the layout had closed gets a
        // pipe.
        connection->actions()[3]->trigger();
    }
    QCOMPARE(scheme->document()->project().group(Group::CND).chambers[0].connection, ChamberConnection::Header);
    QCOMPARE(scheme->document()->project().group(Group::CND).chambers[0].header, QString("seal"));
    // The first undo takes back the menu's change, the second the whole layout.
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QCOMPARE(scheme->document()->project().group(Group::CND).chambers[0].connection, ChamberConnection::Closed);
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QVERIFY(scheme->document()->project().headers.empty());
    for (Group g : kGroups)
        QCOMPARE(scheme->document()->project().group(g).chambers, opened.group(g).chambers);
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::schemeWindowMenus() {
    // The scheme window opens and starts projects as a main working window does, and every menu and
    // item is reachable by Alt and one letter, no two alike in one bar or menu.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json")));
    Form2* scheme = app->form2.get();
    QCOMPARE(findNamed<QAction>(scheme, "actOpenProject")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(findNamed<QAction>(scheme, "actNewProject")->shortcut(), QKeySequence(QKeySequence::New));
    // The opener is replaced by a function that notes its arguments, so no second program is
    // started by the test.
    QList<QStringList> opened;
    scheme->setWindowOpener([&](const QStringList& arguments) { opened << arguments; });
    findNamed<QAction>(scheme, "actNewProject")->trigger();
    // One call with no arguments, which stands for a new and empty project.
    QCOMPARE(opened, QList<QStringList>{QStringList{}});
    // The letter after the ampersand, in lower case, because Alt with a letter does not
    // distinguish case. A text without one gives a null character.
    const auto mnemonic = [](const QString& text) {
        const int at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    auto* bar = scheme->findChild<QMenuBar*>();
    QVERIFY(bar);
    QSet<QChar> menus;
    for (QAction* menuAction : bar->actions()) {
        const QChar key = mnemonic(menuAction->text());
        // A letter that is missing and one used twice are both errors: the second would make Alt
        // jump between two entries.
        QVERIFY2(!key.isNull() && !menus.contains(key), qPrintable(menuAction->text()));
        menus << key;
        QSet<QChar> items;
        for (QAction* item : menuAction->menu()->actions()) {
            // Separators have no text. The entries for undo and redo are left out of the
            // comparison.
            if (item->isSeparator() || item->objectName() == "actUndo" || item->objectName() == "actRedo") continue;
            const QChar k = mnemonic(item->text());
            QVERIFY2(!k.isNull() && !items.contains(k), qPrintable(item->text()));
            items << k;
        }
    }
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::unsolvedStudyStepsAndEarlyOutput() {
    // The sealing header at −1, 0 and 1 bar: the first two have no solution, so no values (null in
    // JSON, empty in CSV) and exit 3 with the reasons; 1 bar solves.
    const QString example = QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json");
    QProcess batch;
    // Three steps over −1, 0 and 1 bar. Unlike in a project file, a pressure that cannot be is
    // allowed here as a step; it just has no solution.
    batch.start(QStringLiteral(SEALCALC_BATCH),
                {"--vary", "header.seal.p=-1:1:3", "--solve", "--format", "json", example});
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 3);
    // The failed steps are named on standard error by their value.
    QVERIFY(QString::fromUtf8(batch.readAllStandardError()).contains("шаг -1"));
    const QJsonArray steps = QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("steps").toArray();
    QCOMPARE(steps.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonArray values = steps[i].toObject().value("values").toArray();
        // all_of on an empty list is true, so the list is checked first for having cells at all.
        QVERIFY(!values.isEmpty());
        const bool allNull = std::all_of(values.begin(), values.end(), [](const QJsonValue& v) { return v.isNull(); });
        const bool anyNull = std::any_of(values.begin(), values.end(), [](const QJsonValue& v) { return v.isNull(); });
        // A step is either empty throughout or complete; half a row of values would be worse than
        // none.
        QVERIFY2(i < 2 ? allNull : !anyNull, qPrintable(QString::number(i)));
    }
    // Where the output cannot go is said before anything is computed: exit 2, no waiting.
    QByteArray err;
    // The folder does not exist. Checking this before the calculation spares the user a long wait
    // for a result that could not be written.
    QCOMPARE(batchExit({"--cases", "--output", "/nonexistent-sealcalc-folder/cases.csv",
                        SEALCALC_EXAMPLES_DIR "/load-cases.json"},
                       &err),
             2);
    QVERIFY2(QString::fromUtf8(err).contains("нет папки"), err.constData());
}

void ProjectTest::reportPropertiesAndPages() {
    // "Свойства проекта" by keyboard head the report and stay in the file; a result table that goes
    // on over a page break repeats its header row; every page is numbered.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json")));
    Form2* scheme = app->form2.get();
    bool filled = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The fields are found by name and filled one after the other. Each must have an
        // accessible name.
        for (const auto& [name, text] : {std::pair{"edTurbine", QString("К-300-240")},
                                         std::pair{"edOrganisation", QString("Турбинный завод")},
                                         std::pair{"edAuthor", QString("Иванов И. И.")}}) {
            auto* edit = dialog->findChild<QLineEdit*>(name);
            QVERIFY(edit && !edit->accessibleName().isEmpty());
            edit->setFocus();
            // Typed key by key; QTest's keyClicks knows only ASCII.
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        // Return in the last field presses the default button, so the dialog can be finished
        // without leaving the keyboard.
        QTest::keyClick(dialog->findChild<QLineEdit*>("edAuthor"), Qt::Key_Return); // the default button
        QVERIFY(!dialog->isVisible());
        filled = true;
    });
    findNamed<QAction>(scheme, "actProperties")->trigger();
    QVERIFY(filled);
    QCOMPARE(scheme->document()->project().properties.turbine, QString("К-300-240"));
    // The report needs results, and F5 gives them for the states in the file.
    QTest::keyClick(scheme, Qt::Key_F5);
    QTemporaryDir dir;
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {"-layout", dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    // The text ends with a form feed, and without skipping empty parts it would count as one page
    // too many.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    // Each page carries its own number and the total. The total is compared with the number of
    // pages found, so a wrong count in the footer shows.
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY2(pages[p].contains(QString("стр. %1 из %2").arg(p + 1).arg(pages.size())), qPrintable(pages[p]));
    QVERIFY(pages[0].contains("Турбина: К-300-240") && pages[0].contains("Организация: Турбинный завод") &&
            pages[0].contains("Автор: Иванов И. И."));
    // Six seal tables; any that a page break cuts shows its header again on the next page.
    const QString header = "№ Элемент Z, шт. G, кг/с Направление";
    // Counted in the folded text, where the column titles stand one space apart, whatever the
    // layout was.
    const qsizetype headers = text.simplified().count(header);
    int continued = 0;
    for (int p = 1; p < pages.size(); ++p) {
        const QStringList lines = pages[p].split('\n', Qt::SkipEmptyParts);
        // A page that opens with a table's rows, not its heading, opens with the header row.
        if (!lines.isEmpty() && lines.first().simplified() == header) ++continued;
    }
    QVERIFY(continued >= 1); // this report has a table across a page break
    // Six tables have one header row each, and each continuation adds one more. A header missing
    // after a break or repeated without one changes the sum.
    QCOMPARE(headers, 6 + continued);
    // Every heading has something under it on its page.
    for (const QString& page : pages) {
        // The page number is the last line, so there have to be two lines before the last but one
        // can be looked at.
        const QStringList lines = page.split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        const QString last = lines[lines.size() - 2].simplified(); // the line before the page number
        // A heading as the last text of a page would be separated from its table.
        QVERIFY2(!last.startsWith("Результаты расчёта") && !last.startsWith("Система уплотнений") &&
                     !last.endsWith("уплотнение"),
                 qPrintable(last));
    }
    QVERIFY(scheme->saveProject(dir.filePath("saved.json")));
    // The properties belong to the project and come back from the file, not just from the window.
    QCOMPARE(readProjectFile(dir.filePath("saved.json")).project->properties.author, QString("Иванов И. И."));
    // The three fields were one edit, so one undo empties them all.
    findNamed<QAction>(scheme, "actUndo")->trigger();
    QVERIFY(scheme->document()->project().properties.empty());
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::studyPlotReads() {
    // Three double-flow groups: the list beside the plot names every curve by group and seal and
    // is its legend; at first the outermost leakages alone are shown, each looking unlike the
    // others; a ticked chamber joins them; the axes count in the locale's decimal comma, in round
    // steps, and take in negative flows.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The default locale is shared by the whole process and has to be restored even after a failed
    // check. The guard is declared before the program, so the program is gone by then.
    const auto back = qScopeGuard([previous] { QLocale::setDefault(previous); });
    auto app = startProgram();
    MessageCollector messages;
    Form2* scheme = openAndCalculate(*app, QStringLiteral(SEALCALC_EXAMPLES_DIR "/three-double-flow.json"));
    QVERIFY(scheme);
    findNamed<QAction>(scheme, "actStudy")->trigger();
    auto* dialog = findNamed<StudyDialog>(scheme, "StudyDialog");
    findNamed<QComboBox>(dialog, "StudyWhat")->setCurrentIndex(1); // wear
    findNamed<QLineEdit>(dialog, "StudyFrom")->setText("0,5");
    findNamed<QLineEdit>(dialog, "StudyTo")->setText("2");
    // Seven steps give the curves enough points; the number of curves does not depend on it.
    findNamed<QSpinBox>(dialog, "StudySteps")->setValue(7);
    click(findNamed<QPushButton>(dialog, "StudyRun"));
    auto* curves = findNamed<QTreeWidget>(dialog, "StudyCurves");
    QVERIFY(!curves->accessibleName().isEmpty());
    // The top level has one entry for each seal of the three groups; the curves are their
    // children.
    QCOMPARE(curves->topLevelItemCount(), 6);
    QStringList shown;
    QTreeWidgetItem* chamber = nullptr;
    int items = 0;
    // The iterator visits parents and children. Entries without a parent are the seals' headings
    // and are skipped.
    for (QTreeWidgetItemIterator it(curves); *it; ++it) {
        if (!(*it)->parent()) continue;
        ++items;
        QVERIFY(!(*it)->icon(0).isNull()); // the curve's line, as a legend shows it
        // Collects the names that are ticked at the start and remembers the first entry that is
        // not, to tick it later.
        if ((*it)->checkState(0) == Qt::Checked) shown << (*it)->text(0);
        else if (!chamber) chamber = *it;
    }
    // The list has one entry for each series of the study, so nothing can be computed and then not
    // be found.
    QCOMPARE(items, int(dialog->result().series.size()));
    QCOMPARE(shown.size(), 6);
    for (const QString& name : shown)
        QVERIFY2(name.endsWith(": утечка, кг/с"), qPrintable(name));
    auto* view = findNamed<QChartView>(dialog, "StudyChart");
    QChart* chart = view->chart();
    QCOMPARE(chart->series().size(), 6);
    // The chart's own legend is off, because the list beside it does this work.
    QVERIFY(!chart->legend()->isVisible());
    QSet<QString> looks;
    for (QAbstractSeries* series : chart->series()) {
        // Colour and line style together make a look. Two curves may share one of them but not
        // both, which also helps where colours cannot be told apart.
        const QPen pen = static_cast<QLineSeries*>(series)->pen();
        looks << QString("%1 %2").arg(pen.color().name()).arg(int(pen.style()));
    }
    QCOMPARE(looks.size(), 6);
    chamber->setCheckState(0, Qt::Checked);
    // The chart is fetched again, since the view may have got a new one after the tick.
    chart = view->chart();
    QCOMPARE(chart->series().size(), 7);
    QVERIFY(chart->localizeNumbers());
    QCOMPARE(chart->locale().decimalPoint(), QString(","));
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        auto* axis = static_cast<QValueAxis*>(chart->axes(o).first());
        // The distance between two ticks. For an axis from 0 to 0.5 with six ticks it is 0.5 / 5 =
        // 0.1.
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        // The power of ten at or below the step. Dividing by it leaves a number from 1 up to 10,
        // and the steps 1, 2, 2.5 and 5 count as round.
        const double scale = std::pow(10.0, std::floor(std::log10(step)));
        const double mantissa = step / scale;
        QVERIFY2(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 2.5) < 1e-9 ||
                     std::fabs(mantissa - 5) < 1e-9,
                 qPrintable(QString::number(step)));
        // The axis starts at a multiple of its step, so the labels are round numbers and not just
        // evenly spaced.
        QVERIFY(std::fabs(axis->min() / step - std::round(axis->min() / step)) < 1e-9);
    }
    // The chamber's flows may be negative (drawn off): the axis reaches down to them.
    double lowest = 0;
    // The curve that was ticked last is the last series. Its lowest point must lie on the axis,
    // which a plot starting at zero would cut off.
    for (QPointF p : static_cast<QLineSeries*>(chart->series().last())->points())
        lowest = std::min(lowest, p.y());
    QVERIFY(static_cast<QValueAxis*>(chart->axes(Qt::Vertical).first())->min() <= lowest);
    dialog->close();
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::casesInTheWindow() {
    // Расчёт → Режимы…: the example's five cases, three more pasted from a spreadsheet through the
    // clipboard (decimal commas, tabs), "Рассчитать режимы", and the self-sealing point said; the
    // cases go into the project as one edit to undo.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")));
    Form2* scheme = app->form2.get();
    findNamed<QAction>(scheme, "actCases")->trigger();
    auto* dialog = findNamed<CasesDialog>(scheme, "CasesDialog");
    QTableWidget* table = dialog->caseTable();
    QVERIFY(!table->accessibleName().isEmpty());
    // The five cases of the example; the rows added below start at index 5.
    QCOMPARE(table->rowCount(), 5);
    {
        // Each Alt key leads to one control.
        QStringList keys;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // A button and a label can both carry a letter, and a label passes it on to its field.
            // The texts are collected together, because they share the Alt key.
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            const int amp = text.indexOf('&');
            if (amp >= 0 && amp + 1 < text.size()) keys << text.mid(amp + 1, 1).toLower();
        }
        // The set drops repetitions, so the sizes agree just when no letter is used twice.
        QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
        QVERIFY(keys.size() >= 6);
    }
    QCOMPARE(table->item(2, 1)->text(), QString("70"));
    int cvdFront = -1; // the column of the ЦВД front inlet's p
    // The column is found by its title, as the number of columns depends on the groups and headers
    // of the project.
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == "ЦВД, переднее уплотнение: p") cvdFront = c;
    QVERIFY(cvdFront > 1);
    QApplication::clipboard()->setText("60 %\t60\n80 %\t80\n90 %\t90\n");
    // The button adds a row and puts the cursor there, ready for the paste.
    click(findNamed<QPushButton>(dialog, "btAddCase")); // a new row, the cursor in its first cell
    QCOMPARE(table->currentRow(), 5);
    // Three lines pasted at row 5 need the rows 5, 6 and 7. One exists, and two are added.
    QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier); // the paste adds the rows it needs
    QCOMPARE(table->rowCount(), 8);
    QCOMPARE(table->item(6, 0)->text(), QString("80 %"));
    // The table has no OK button: changes go into the project as they are made.
    QCOMPARE(int(scheme->document()->project().cases.size()), 8); // in the project at once
    QApplication::clipboard()->setText("36\n54,5\n");
    // A paste of one column goes down from the current cell, so 36 lands in row 5 and 54,5 in row
    // 6.
    table->setCurrentCell(5, cvdFront);
    QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(table->item(6, cvdFront)->text(), QString("54,5"));
    click(findNamed<QPushButton>(dialog, "btRunCases"));
    QCOMPARE(int(dialog->result().cases.size()), 8);
    QVERIFY(dialog->result().allConverged());
    const std::vector<LoadCase>& cases = scheme->document()->project().cases;
    QCOMPARE(int(cases.size()), 8);
    // Index 6 is the case "80 %". Its load and its pressure come from two different pastes.
    QCOMPARE(*cases[6].load, 80.0);
    QCOMPARE(*cases[6].inlets.front().state.p, 54.5);
    // 30 % and 50 % are still neighbours by load around the change of sign: 33,5 % as worked out
    // in batchCases.
    QVERIFY2(dialog->selfSealingLabel()->text().contains("самоуплотнение при 33,5 %"),
             qPrintable(dialog->selfSealingLabel()->text()));
    // The engineer counts the load in megawatts: the column, the point and the file say so.
    QLineEdit* unit = dialog->loadUnitEdit();
    QVERIFY(!unit->accessibleName().isEmpty());
    // The old unit is selected, so the new one replaces it.
    unit->selectAll();
    QTest::sendKeyEvent(QTest::Click, unit, Qt::Key_unknown, QStringLiteral("МВт"), Qt::NoModifier);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Нагрузка, МВт"));
    click(findNamed<QPushButton>(dialog, "btRunCases"));
    // The number is the same and the unit behind it is new; the unit is a name and nothing is
    // converted.
    QVERIFY2(dialog->selfSealingLabel()->text().contains("самоуплотнение при 33,5 МВт"),
             qPrintable(dialog->selfSealingLabel()->text()));
    QCOMPARE(scheme->document()->project().loadUnit, QString("МВт"));
    const ProjectReadResult reread = parseProject(writeProject(scheme->document()->project()));
    QVERIFY(reread.project);
    QCOMPARE(reread.project->loadUnit, QString("МВт"));
    auto* chart = findNamed<QChartView>(dialog, "chartCases")->chart();
    QVERIFY(chart->series().size() >= 3); // two fixed headers and the point
    // Not all series are lines: the point of self-sealing is in the chart as well, so the cast
    // decides.
    for (QAbstractSeries* series : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            // The pasted 60 % and 80 % come after 100 % in the table; the curve runs along the load.
            const QList<QPointF> points = line->points();
            // One point for each case, the pasted ones included.
            QCOMPARE(points.size(), 8);
            for (int i = 1; i < points.size(); ++i)
                QVERIFY2(points[i - 1].x() <= points[i].x(), qPrintable(line->name()));
        }
    QTemporaryDir dir;
    QVERIFY(dialog->exportCsv(dir.filePath("cases.csv")));
    // A row of the CSV with the name, the load and the word for a solution that was found.
    QVERIFY(QString::fromUtf8(fileBytes(dir.filePath("cases.csv"))).contains("60 %;60;найдено"));
    QVERIFY(dialog->savePlot(dir.filePath("cases.svg")));
    // The report carries the case table, the plot and the point.
    QVERIFY(scheme->writeReport(dir.filePath("report.pdf")));
    QProcess pdf;
    pdf.start("pdftotext", {dir.filePath("report.pdf"), "-"});
    QVERIFY(pdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    QVERIFY2(report.contains("Режимы") && report.contains("самоуплотнение при 33,5 МВт") &&
            report.contains("Нагрузка, МВт") && report.contains("90 %"), qPrintable(report.mid(report.indexOf("Режимы"), 1500)));
    // Each change of the table was one edit; the table follows the undo.
    QAction* undo = findNamed<QAction>(scheme, "actUndo");
    // The edits come back in reverse order, and each undo is followed by a look at the table.
    undo->trigger(); // the unit
    QCOMPARE(scheme->document()->project().loadUnit, QString("%"));
    QCOMPARE(dialog->loadUnitEdit()->text(), QString("%"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Нагрузка, %"));
    undo->trigger(); // the pasted pressures
    QCOMPARE(table->item(6, cvdFront)->text(), QString());
    undo->trigger(); // the pasted rows
    // Six rows: the five of the example and the one from the button. The paste with its two
    // further rows is gone.
    QCOMPARE(table->rowCount(), 6);
    undo->trigger(); // the added row
    QCOMPARE(int(scheme->document()->project().cases.size()), 5);
    QCOMPARE(table->rowCount(), 5);
    // Results are shown for the cases they were computed for. When the cases change, they are
    // dropped and not left beside other rows.
    QVERIFY(dialog->result().cases.empty()); // the results were of other cases

    // A text that is not a number is shown red and changes nothing.
    const std::vector<LoadCase> before = scheme->document()->project().cases;
    // No number, so the text stays in its cell for correction and the project keeps the old load.
    table->item(0, 1)->setText("тридцать");
    QCOMPARE(table->item(0, 1)->foreground().color(), QColor(Qt::red));
    QVERIFY(scheme->document()->project().cases == before);
    table->item(0, 1)->setText("30");
    // A default brush means that the cell has no colour of its own any more.
    QCOMPARE(table->item(0, 1)->foreground(), QBrush());

    // A case's value for the sealing header goes when the header is made free, in the same edit,
    // or the saved project could not be opened again.
    int sealP = -1;
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == "Коллектор уплотняющего пара: p") sealP = c;
    QVERIFY(sealP > 1);
    // A blank cell shows, in grey, the project's value it inherits (the header's 1,03 bar).
    QCOMPARE(table->item(0, sealP)->text(), QString());
    // The inherited value is kept under a role of its own and not as the cell's text, so an empty
    // cell stays empty when it is copied or saved.
    QCOMPARE(table->item(0, sealP)->data(Qt::UserRole + 1).toString(), QString("1,03"));
    QVERIFY(table->item(0, sealP)->toolTip().contains("как в проекте: 1,03"));
    // Typing a value gives the case its first entry for a header, which the next step takes away
    // again.
    table->item(0, sealP)->setText("1,05");
    QCOMPARE(int(scheme->document()->project().cases[0].headers.size()), 1);
    // A copy of the headers, changed and handed to the document together with the chambers, as the
    // panel would do.
    std::vector<GlandHeader> headers = scheme->document()->project().headers;
    headers[0].free = true;
    // The LP branch drew on it: it is left without a source (the solve says so), not with one
    // the file could not name.
    QCOMPARE(headers[1].from, QString("seal"));
    std::array<std::vector<ChamberNode>, 3> chambers;
    for (Group g : kGroups)
        chambers[int(g)] = scheme->document()->project().group(g).chambers;
    // One edit with three consequences: the header becomes free, the case loses its value for it,
    // and the LP branch loses its source. All of them would otherwise be refused when the file is
    // read.
    QVERIFY(scheme->document()->setGland(headers, chambers));
    QVERIFY(scheme->document()->project().cases[0].headers.empty());
    QVERIFY(scheme->document()->project().headers[1].from.isEmpty());
    // No column may be headed by the bare id of the header.
    for (int c = 0; c < table->columnCount(); ++c)
        QVERIFY(!table->horizontalHeaderItem(c)->text().startsWith("seal:"));
    // The proof that the edit left a project which can be opened again.
    const ProjectReadResult saved = parseProject(writeProject(scheme->document()->project()));
    QVERIFY2(saved.project, qPrintable(saved.error));
    // One undo restores the header and the case's value, and the table shows it in the same
    // column.
    undo->trigger();
    QCOMPARE(int(scheme->document()->project().cases[0].headers.size()), 1);
    QCOMPARE(table->item(0, sealP)->text(), QString("1,05"));

    dialog->close();
    QVERIFY(messages.texts.isEmpty());
}

void ProjectTest::loadUnitFromTheFile() {
    // The unit the file gives is the window's: it heads the case table and goes back to the file.
    QFile source(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(source.readAll()).object();
    // The unit is added to the example as text, since the file does not name this one itself.
    project["loadUnit"] = "МВт";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "mw.json", QJsonDocument(project).toJson());
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(path));
    Form2* scheme = app->form2.get();
    QCOMPARE(scheme->document()->project().loadUnit, QString("МВт"));
    findNamed<QAction>(scheme, "actCases")->trigger();
    auto* dialog = findNamed<CasesDialog>(scheme, "CasesDialog");
    // The dialog takes the unit from the document when it opens, for its field and for the heading
    // of the load column.
    QCOMPARE(dialog->loadUnitEdit()->text(), QString("МВт"));
    QCOMPARE(dialog->caseTable()->horizontalHeaderItem(1)->text(), QString("Нагрузка, МВт"));
    // Written without an edit in between, so the unit has to survive opening and saving alone.
    const QJsonObject written = QJsonDocument::fromJson(writeProject(scheme->document()->project())).object();
    QCOMPARE(written.value("loadUnit").toString(), QString("МВт"));
    dialog->close();
    QVERIFY(messages.texts.isEmpty());
}

namespace {
// A seal geometry: clearance, shaft diameter, fin thickness, fin pitch, µy, ky, fin count.
TSealGeometry geometry(bool stepped, std::array<double, 7> v) {
    // value(k) gives access to the seven numbers by their place from 1 to 7, so the array's index
    // is one less. The flag for a stepped seal is not among them.
    TSealGeometry r;
    r.Stepped = stepped;
    for (int k = 1; k <= 7; ++k)
        r.value(k) = v[k - 1];
    return r;
}

// One group of a project, built in code: every section stored.
ProjectGroup projectGroup(int front, int back, InletState frontInlet, InletState backInlet,
                          const QStringList& chambers, const std::vector<TSealGeometry>& sections) {
    // The lists of chambers and sections have to match front + back; this helper does not check
    // it. Flow and cylinders keep their defaults.
    ProjectGroup g;
    g.present = true;
    g.front = front;
    g.back = back;
    g.frontInlet = frontInlet;
    g.backInlet = backInlet;
    g.setChamberTexts(chambers);
    g.sections = sections;
    // Each section is marked as stored, because an unstored one would be treated as not filled in.
    g.stored.assign(sections.size(), true);
    return g;
}

QString markWord(FlowMark m) {
    // Turns the mark into the words of the expected columns. Anything that points neither right
    // nor left is "none".
    return m == FlowMark::Right ? "right" : m == FlowMark::Left ? "left" : "none";
}
} // namespace

void ProjectTest::typedRun_data() {
    // Expected values are those of the golden example one-chamber-ties.json, worked out by the
    // separate Python calculation (tools/f5_reference.py); here the groups are built as a Project
    // and run without a window, a file or the shared state.
    QTest::addColumn<Project>("project");
    QTest::addColumn<QStringList>("sections"); // "G mark" per section, G as a grid shows it
    QTest::addColumn<QStringList>("chambers"); // "G mark" per chamber
    QTest::addColumn<QStringList>("messages"); // "seal chamber section: text"
    // A short form for the straight seals of the rows: the clearance of 0.5 mm and the fins'
    // thickness and pitch are fixed, and the rest is given.
    const auto straight = [](double d, double mu, double ky, double z) {
        return geometry(false, {0.5, d, 0.3, 5, mu, ky, z});
    };
    Project cnd;
    // One chamber on each side and the same inlet state on both. The back chamber lies at 1.2 bar,
    // above the inlet's 1.1, so its steam flows toward the body, left in the back seal.
    cnd.groups[0] = projectGroup(1, 1, {1.1, 130, {}}, {1.1, 130, {}}, {"0,97;105;0", "1,2;140;0"},
                                 {straight(600, 0.7, 1.2, 6), straight(600, 0.7, 1.2, 6)});
    // The front section leaks to the left, away from the body, and the chamber draws it off; in
    // the back seal the chamber has to be fed.
    QTest::newRow("one chamber each side") << cnd << QStringList{"0,0391 left", "0,0357 left"}
                                           << QStringList{"0,0391 up", "0,0357 down"} << QStringList{};
    Project csd;
    // The stepped seals of the front differ in the number of fins alone, so two copies with 8 and
    // 6 fins are enough.
    const TSealGeometry stepped = geometry(true, {0.45, 500, 0.3, 5, 0.75, 1, 10});
    TSealGeometry stepped8 = stepped, stepped6 = stepped;
    stepped8.FinCount = 8;
    stepped6.FinCount = 6;
    // The second and third chambers have the same 4 bar, and the first the same 6 bar as the
    // inlet, so two front sections have no pressure difference and no flow. The back inlet has
    // neither t nor x, which brings the message and leaves the first back section without flow.
    csd.groups[1] =
        projectGroup(3, 2, {6, 320, {}}, {2, {}, {}}, {"6;300;0", "4;280;0", "4;260;0", "2;;0,99", "1;110;0"},
                     {stepped, stepped8, stepped6, straight(480, 0.72, 1.2, 8), straight(480, 0.72, 1.2, 6)});
    QTest::newRow("ties, and a back inlet without t and x")
        << csd << QStringList{"0 none", "0,164 left", "0 none", "0 none", "0,11 right"}
        << QStringList{"0,164 up", "0,164 up", "0 up", "0,11 up", "0,11 up"}
        << QStringList{"back -1 3: Необходимо ввести t и x перед задним уплотнением"};
    // Worked by hand: the back chamber's pressure is no number, reported at each of its two reads
    // (its section's, then its balance's). The section keeps the pressure the front chamber's read
    // left (0,97 bar), so it leaks as the front section does, outward; the balance starts from 0
    // bar, below the inlet, so the mark points up.
    Project bad = cnd;
    // Made from the first row with a single change, so the difference in the results has one
    // cause.
    bad.groups[0].chambers[1].text = "abc;140;0";
    QTest::newRow("a chamber text that is no number")
        << bad << QStringList{"0,0391 left", "0,0391 right"} << QStringList{"0,0391 up", "0,0391 up"}
        << QStringList{"back 1 1: Ошибка ввода данных", "back 1 -1: Ошибка ввода данных"};
}

void ProjectTest::typedRun() {
    QFETCH(Project, project);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, chambers);
    QFETCH(QStringList, messages);
    // Runs the project directly and returns everything as values; no window, file or global is
    // involved.
    const TurbineResult run = runProject(project);
    // One group in each row, so the results of the first group are the whole answer.
    QCOMPARE(int(run.groups.size()), 1);
    const GroupResult& r = run.groups.front();
    QStringList gotSections, gotChambers, gotMessages;
    // A section that was not computed becomes "-" and cannot be mistaken for one with zero flow.
    for (const SectionResult& s : r.sections)
        gotSections << (s.computed ? formatResult(s.g) : "-") + " " + markWord(s.mark);
    // The flow and the mark of a chamber are both optional and are written as "-" where they are
    // absent.
    for (const ChamberResult& c : r.chambers)
        gotChambers << (c.flow ? formatResult(*c.flow) : "-") + " " +
                           (c.mark ? (*c.mark == ChamberMark::Down ? "down" : "up") : "-");
    for (const ResultMessage& m : run.messages) {
        // The message has to name the same group as the result; which seal, chamber and section it
        // points to is part of the text below. The −1 there stands for "none".
        QCOMPARE(m.group, r.group);
        gotMessages << QString("%1 %2 %3: %4")
                           .arg(m.seal == Seal::Front ? "front" : "back")
                           .arg(m.chamber)
                           .arg(m.section)
                           .arg(m.text);
    }
    QCOMPARE(gotSections, sections);
    QCOMPARE(gotChambers, chambers);
    // Compared last and in order, since the order of the messages follows the order in which the
    // values are read.
    QCOMPARE(gotMessages, messages);
}

void ProjectTest::runsLeaveTheSharedStateAlone() {
    // The shared state shows the document; a batch run or a study of the document's project
    // computes without writing it, and without changing the document.
    Document document;
    // Loads the project into a document, which also fills the shared state that the windows show.
    document.reset(*parseProject(fullProject()).project);
    // One edit, so the document has an undo step and is not clean. Both have to be the same after
    // the runs.
    document.setChamberText(Group::CND, 0, "5;300;0");
    // The shared state does not hold the chambers' texts. Fixed ones are supplied, so the two
    // snapshots can differ in nothing but the state itself.
    const auto texts = [](Group, int n) { return QString::number(n); };
    const QByteArray before = writeProject(projectFromModel(texts));
    // The copy keeps the old turbine alive. If a run replaced it, the new one could not get the
    // same address by chance, and the comparison at the end is reliable.
    const std::shared_ptr<const TTurbine> turbine = Turbine;
    const int front = CurCamerFront, back = CurCamerBack;
    const QByteArray documentBefore = writeProject(document.project());
    // A reference to the document's own project and not a copy, so a run that wrote into its input
    // would be caught.
    const Project& other = document.project();
    // Three ways to compute the same project: the batch tool's output, the list of results and a
    // study of 40 steps. Their results are not used here.
    computeProject(other);
    projectResults(other);
    QString error;
    runStudy(other, *parseStudy("inlet.CVD.front.p=10:40:40", other, error));
    QCOMPARE(QString::fromUtf8(writeProject(document.project())), QString::fromUtf8(documentBefore));
    // No run may add an undo step.
    QCOMPARE(document.undoStack()->count(), 1);
    QVERIFY(!document.isClean());
    // The pointers are compared, so even an equal turbine in place of the old one would be found.
    QCOMPARE(Turbine, turbine);
    QCOMPARE(CurCamerFront, front);
    QCOMPARE(CurCamerBack, back);
    QCOMPARE(QString::fromUtf8(writeProject(projectFromModel(texts))), QString::fromUtf8(before));
}

// Supplies main with a QApplication, which the windows need. The class has Q_OBJECT in a source
// file and not in a header, so the code that moc makes from it has to be included here, after the
// class.
QTEST_MAIN(ProjectTest)
#include "test_project.moc"
