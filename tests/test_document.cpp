// The document without a window: sequences of edits, each an undo step of its own, undone to the
// start and redone to the end, against projects built here by hand from the example.
#include "format/project_file.h"
#include "document/document.h"

#include <QtTest>
#include <functional>

namespace {
// A fresh copy at each call, so changing one test's project leaves the others alone.
Project example() {
    return *readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")).project;
}

// One edit through the document's typed commands, and what it does to the project, written out.
struct Edit {
    // The same edit told twice: apply goes through the document and returns whether it made a
    // change, expect alters a bare project by hand. Neither uses the other, so comparing the two
    // results tests the document's commands.
    const char* what;
    std::function<bool(Document&)> apply;
    std::function<void(Project&)> expect;
};

// Starts from the example's own section, so only the clearance and the number of fins differ. Both
// must differ from the example's values, or the edit would not test what it says.
TSealGeometry wider() {
    TSealGeometry r = example().group(Group::CVD).sections[0];
    r.Clearance = 0.7;
    r.FinCount = 9;
    return r;
}

// Other tests name these edits by position: 0 geometry, 1 inlet, 2 chamber text, 3 connection, 4
// header, 5 case, 6 model, 7 properties, 8 wear. Add new ones at the end, or the sequences and
// oneActionOneStep will run other edits than they mean.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> all{
        {"geometry", [](Document& d) { return d.setSection(Group::CVD, 0, wider(), true); },
         [](Project& p) {
             p.group(Group::CVD).sections[0] = wider();
             p.group(Group::CVD).stored[0] = true;
         }},
        {"inlet",
         [](Document& d) {
             return d.setInlet(Group::CSD, Seal::Back, {2.5, 300.0, std::nullopt});
         },
         [](Project& p) {
             p.group(Group::CSD).backInlet = {2.5, 300.0, std::nullopt};
         }},
        {"chamber text",
         [](Document& d) { return d.setChamberText(Group::CVD, 5, QStringLiteral("7;350;0")); },
         [](Project& p) {
             // Typed by the engineer, the chamber leaves the gland system.
             ChamberNode& c = p.group(Group::CVD).chambers[5];
             c = ChamberNode{};
             c.text = QStringLiteral("7;350;0");
         }},
        {"connection",
         [](Document& d) {
             // setGland takes the headers and the chambers of all three groups at once. They are
             // copied from the document as it stands, not from the example, so that the edits made
             // earlier in a sequence are kept.
             Project p = d.project();
             std::array<std::vector<ChamberNode>, 3> chambers;
             for (Group g : kGroups)
                 chambers[int(g)] = p.group(g).chambers;
             chambers[int(Group::CSD)][1].connection = ChamberConnection::Header;
             chambers[int(Group::CSD)][1].header = QStringLiteral("seal");
             return d.setGland(p.headers, chambers);
         },
         [](Project& p) {
             p.group(Group::CSD).chambers[1].connection = ChamberConnection::Header;
             p.group(Group::CSD).chambers[1].header = QStringLiteral("seal");
         }},
        {"header",
         [](Document& d) {
             Project p = d.project();
             p.headers[0].p = 1.05;
             std::array<std::vector<ChamberNode>, 3> chambers;
             for (Group g : kGroups)
                 chambers[int(g)] = p.group(g).chambers;
             return d.setGland(p.headers, chambers);
         },
         [](Project& p) { p.headers[0].p = 1.05; }},
        {"case",
         [](Document& d) {
             std::vector<LoadCase> cases = d.project().cases;
             cases[0].load = 25;
             // The cases and their unit go in together and must make a single undo step, since the
             // sequences count one step for each edit.
             return d.setCases(cases, QStringLiteral("МВт"));
         },
         [](Project& p) {
             p.cases[0].load = 25;
             p.loadUnit = QStringLiteral("МВт");
         }},
        {"model", [](Document& d) { return d.setLeakageModel(LeakageModel::Smooth); },
         [](Project& p) { p.leakageModel = LeakageModel::Smooth; }},
        {"properties",
         [](Document& d) {
             ProjectProperties props;
             props.turbine = QStringLiteral("К-300-240");
             return d.setProperties(props);
         },
         [](Project& p) { p.properties.turbine = QStringLiteral("К-300-240"); }},
        {"wear",
         [](Document& d) {
             // Worn from the document's present clearances, as expect does with its own. Both
             // multiply the same doubles by 1.5, so the results agree to the last digit.
             Project worn = d.project();
             for (TSealGeometry& r : worn.group(Group::CSD).sections)
                 r.Clearance *= 1.5;
             return d.applySections(worn, QStringLiteral("износ по измерениям"));
         },
         [](Project& p) {
             for (TSealGeometry& r : p.group(Group::CSD).sections)
                 r.Clearance *= 1.5;
         }},
    };
    return all;
}
} // namespace

class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void undoToTheStartRedoToTheEnd_data();
    void undoToTheStartRedoToTheEnd();
    void sameValueIsNoEdit();
    void oneActionOneStep();
    void sectionStepsNamedForWhatChanged();
};

void DocumentTest::undoToTheStartRedoToTheEnd_data() {
    QTest::addColumn<QList<int>>("sequence"); // indices into edits()
    // Each edit alone first, so that a failure in a long sequence can be traced to the edit at
    // fault.
    for (int i = 0; i < int(edits().size()); ++i)
        QTest::newRow(edits()[i].what) << QList<int>{i};
    QList<int> every;
    for (int i = 0; i < int(edits().size()); ++i)
        every << i;
    QTest::newRow("every edit in turn") << every;
    QTest::newRow("text, then its connection, then geometry") << QList<int>{2, 3, 0};
    // The reverse order shows that no edit relies on one listed before it.
    QTest::newRow("backwards") << QList<int>(every.rbegin(), every.rend());
}

void DocumentTest::undoToTheStartRedoToTheEnd() {
    QFETCH(QList<int>, sequence);
    Document document;
    const Project start = example();
    document.reset(start);
    Project expected = start;
    for (int i : sequence) {
        // apply must report a change, so a sequence must not repeat an edit whose value is already
        // there: 6 twice in a row would fail here, as oneActionOneStep shows.
        QVERIFY2(edits()[i].apply(document), edits()[i].what);
        edits()[i].expect(expected);
    }
    // Projects are compared as the text the writer makes of them, so the check covers what a file
    // would hold, and a difference shows up as text.
    const QByteArray end = writeProject(expected);
    QCOMPARE(writeProject(document.project()), end);
    QCOMPARE(document.undoStack()->count(), int(sequence.size())); // one step per edit
    QVERIFY(!document.isClean());
    while (document.undoStack()->canUndo())
        document.undoStack()->undo();
    QCOMPARE(writeProject(document.project()), writeProject(start));
    // Clean again once all is undone, although nothing was saved: the state after reset() counts
    // as the saved one.
    QVERIFY(document.isClean());
    while (document.undoStack()->canRedo())
        document.undoStack()->redo();
    // Redo must rebuild the end state from the stack alone; the edits are not applied again.
    QCOMPARE(writeProject(document.project()), end);
}

// Each command is given the value the project already has. It must return false and leave no step,
// or merely leaving a field untouched would fill the undo stack and mark the project as changed.
void DocumentTest::sameValueIsNoEdit() {
    Document document;
    const Project start = example();
    document.reset(start);
    QVERIFY(!document.setLeakageModel(start.leakageModel));
    QVERIFY(!document.setInlet(Group::CVD, Seal::Front, start.group(Group::CVD).frontInlet));
    QVERIFY(!document.setChamberText(Group::CVD, 0, start.group(Group::CVD).chambers[0].text));
    QVERIFY(!document.applySections(start, QStringLiteral("износ")));
    QCOMPARE(document.undoStack()->count(), 0);
}

void DocumentTest::oneActionOneStep() {
    // A panel stored with two sections and an inlet changed: one step, named for the action; undone
    // at once and redone at once. A single change keeps its own name; an action that changed
    // nothing leaves no step.
    Document document;
    const Project start = example();
    document.reset(start);
    // What is edited between beginAction and endAction is gathered into one step. The document
    // already holds the edits' results; only the undo stack sees them as one.
    document.beginAction(QStringLiteral("правка схемы"));
    QVERIFY(edits()[0].apply(document));
    QVERIFY(edits()[1].apply(document));
    QVERIFY(edits()[8].apply(document));
    document.endAction();
    Project expected = start;
    // The same edits in the same order as above, this time on the bare project.
    for (int i : {0, 1, 8})
        edits()[i].expect(expected);
    QCOMPARE(writeProject(document.project()), writeProject(expected));
    QCOMPARE(document.undoStack()->count(), 1);
    QCOMPARE(document.undoStack()->undoText(), QString("правка схемы"));
    document.undoStack()->undo();
    QCOMPARE(writeProject(document.project()), writeProject(start));
    document.undoStack()->redo();
    QCOMPARE(writeProject(document.project()), writeProject(expected));
    document.beginAction(QStringLiteral("правка схемы"));
    QVERIFY(edits()[6].apply(document));
    document.endAction();
    QCOMPARE(document.undoStack()->count(), 2);
    // The step carries the edit's own name, not the "правка схемы" given to beginAction, since the
    // action held one edit alone.
    QCOMPARE(document.undoStack()->undoText(), QString("модель утечки"));
    document.beginAction(QStringLiteral("правка схемы"));
    // The model is Smooth already, so the edit returns false and endAction has nothing to keep:
    // the count stays at 2.
    QVERIFY(!edits()[6].apply(document));
    document.endAction();
    QCOMPARE(document.undoStack()->count(), 2);
}

void DocumentTest::sectionStepsNamedForWhatChanged() {
    Document document;
    document.reset(example());
    TSealGeometry r = example().group(Group::CVD).sections[2];
    // One field changed, so the step is named for that field. Sections count from 0 in the code
    // and from 1 for the engineer: index 2 is "отсек 3".
    r.Clearance += 0.1;
    QVERIFY(document.setSection(Group::CVD, 2, r, true));
    QCOMPARE(document.undoStack()->undoText(), QString("Зазор: ЦВД, переднее уплотнение, отсек 3"));
    // r still has the clearance stored above, so exactly two fields differ now, and the step takes
    // the general name "Геометрия". Starting again from the example would change the clearance
    // back as a third.
    r.FinCount += 1;
    r.MuY += 0.01;
    QVERIFY(document.setSection(Group::CVD, 2, r, true));
    QCOMPARE(document.undoStack()->undoText(), QString("Геометрия: ЦВД, переднее уплотнение, отсек 3"));
    // front is the number of the front seal's sections, and so the index of the back seal's first.
    // The section number shown runs on through the group and does not start again at 1: with front
    // = 5 it would be "отсек 6".
    const int front = example().group(Group::CVD).front;
    r = example().group(Group::CVD).sections[front];
    r.KY += 0.05;
    QVERIFY(document.setSection(Group::CVD, front, r, true));
    QCOMPARE(document.undoStack()->undoText(),
             QString("ky: ЦВД, заднее уплотнение, отсек %1").arg(front + 1));
}

QTEST_MAIN(DocumentTest)
#include "test_document.moc"
