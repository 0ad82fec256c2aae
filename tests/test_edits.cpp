// The scheme window driven as an engineer drives it, against a model of the project that the test
// keeps itself from the actions it sends: seeded random sequences of typing into the geometry
// cells and clicking sections, the inlet panel, chamber fields, the gland panel (a header added,
// a chamber put on it, OK, Escape, "Отмена"), closing the window and keeping it, undo, redo, save
// and reopen. After every action the document must hold what the model holds, with as many undo
// steps; after every save and reopen, so must the file. A failing sequence prints its seed.
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "format/project_file.h"
#include "routines/control_names.h"
#include "document/document.h"
#include "window/form2.h"
#include "dialogs/gland_dialog.h"
#include "document/project_lock.h"
#include "calc/number_text.h"
#include "test_support.h"
#include "wizard/form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QSysInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <map>
#include <random>

namespace {
// Texts the test types, with the numbers it knows they stand for (written as the panels show
// numbers, so that a text is what the panel would show for its number).
const std::pair<const char*, double> kGeometryTexts[] = {{"0,3", 0.3}, {"0,45", 0.45}, {"0,6", 0.6}, {"12", 12},
                                                         {"400", 400}, {"0,75", 0.75}, {"1,2", 1.2}, {"8", 8},
                                                         {"0,2", 0.2}, {"5", 5}};
const std::pair<const char*, double> kInletTexts[] = {{"120", 120}, {"530", 530}, {"0,95", 0.95},
                                                      {"10", 10},   {"0", 0},     {"3,5", 3.5}};
const char* const kChamberTexts[] = {"5;300;0", "3;;0,95", "1,2;;0", "0;0;0", "7;250;0"};
// Inlet field number → the value it holds, as the panel's labels name them.
std::optional<double> InletState::*inletMember(int field) {
    switch (field) {
    case 2:
    case 5:
        return &InletState::t;
    case 3:
    case 4:
        return &InletState::x;
    default:
        return nullptr;
    }
}

double inletValue(const InletState& s, int field) {
    if (field == 1 || field == 6) return s.p;
    const auto v = s.*inletMember(field);
    return v.value_or(0);
}

void setInletValue(InletState& s, int field, double v) {
    if (field == 1 || field == 6) {
        s.p = v;
        return;
    }
    // The panel's 0 is "not given", as the file has it.
    s.*inletMember(field) = v == 0 ? std::nullopt : std::optional(v);
}

Seal sealOfField(int field) {
    return field <= 3 ? Seal::Front : Seal::Back;
}

// What the engineer's actions must have made of the project: the history of steps, and what is
// typed in the panels and not stored.
struct Model {
    std::vector<Project> history;
    int index = 0, clean = 0;
    std::optional<std::pair<Group, int>> section; // the geometry panel's section
    bool geometryShown = false;
    std::map<int, double> cells; // typed cells: column → value
    std::optional<bool> stepped;  // the seal type chosen
    std::optional<Group> inletGroup;
    bool inletShown = false;
    std::map<int, double> fields; // typed inlet fields: number → value

    const Project& project() const { return history[index]; }
    // An action's result: a step when it changed the project.
    void step(const Project& p) {
        if (writeProject(p) == writeProject(project())) return;
        history.resize(index + 1);
        history.push_back(p);
        ++index;
        if (clean >= index) clean = -1; // the saved state was undone and is gone from the stack
    }
    bool geometryTyped() const {
        if (!geometryShown || !section) return false;
        const TSealGeometry& r = project().group(section->first).sections[section->second];
        if (stepped && *stepped != r.Stepped) return true;
        for (const auto& [c, v] : cells)
            if (v != r.value(c + 1)) return true;
        return false;
    }
    bool inletTyped() const {
        if (!inletGroup) return false;
        const ProjectGroup& g = project().group(*inletGroup);
        for (const auto& [f, v] : fields)
            if (v != inletValue(sealOfField(f) == Seal::Front ? g.frontInlet : g.backInlet, f)) return true;
        return false;
    }
    bool modified() const { return index != clean || geometryTyped() || inletTyped(); }
    // The panels' stores into `p`.
    void storeInlet(Project& p) {
        if (inletGroup)
            for (const auto& [f, v] : fields) {
                ProjectGroup& g = p.group(*inletGroup);
                setInletValue(sealOfField(f) == Seal::Front ? g.frontInlet : g.backInlet, f, v);
            }
        fields.clear();
    }
    void storeGeometry(Project& p) {
        if (geometryTyped()) {
            ProjectGroup& g = p.group(section->first);
            TSealGeometry& r = g.sections[section->second];
            r.Stepped = stepped.value_or(r.Stepped);
            for (const auto& [c, v] : cells)
                r.value(c + 1) = v;
            if (r.Stepped) r.KY = 1; // a stepped seal carries nothing over
            if (int(g.stored.size()) <= section->second) g.stored.resize(section->second + 1, false);
            g.stored[section->second] = true;
        }
        cells.clear();
        stepped.reset();
    }
    // An undo or a redo: the panels show the document's values where they changed.
    void moveTo(int to) {
        const Project before = project();
        index = to;
        if (section && !(before.group(section->first).sections[section->second] ==
                         project().group(section->first).sections[section->second])) {
            cells.clear();
            stepped.reset();
        }
        if (inletGroup)
            for (Seal seal : {Seal::Front, Seal::Back}) {
                const auto inlet = [&](const Project& p) {
                    return seal == Seal::Front ? p.group(*inletGroup).frontInlet : p.group(*inletGroup).backInlet;
                };
                if (!(inlet(before) == inlet(project())))
                    std::erase_if(fields, [&](const auto& f) { return sealOfField(f.first) == seal; });
            }
    }
};

// One action of the engineer, as the test sends it.
enum class Action {
    ClickSection,
    TypeCell,
    ChooseSealType,
    ClickGroup,
    TypeInlet,
    TypeInletTab,
    TypeChamber,
    GlandHeader,
    CloseAndKeep,
    Undo,
    Redo,
    Save,
    Reopen,
    Count
};

struct Step {
    Action action;
    int a = 0, b = 0, c = 0; // what it acts on, by the action
};

// In the gland panel: "Добавить коллектор", its pressure 25 bar, and the chamber of connection
// row `row` put on it through its list (F2, End, Enter).
void addHeaderAndConnect(GlandDialog* dialog, int row) {
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    click(dialog->findChild<QPushButton*>("btAddHeader"));
    QTableWidget* headers = dialog->headerTable();
    headers->setFocus();
    headers->setCurrentCell(headers->rowCount() - 1, 3); // p
    QTest::keyClick(headers, '2');
    QTest::keyClick(QApplication::focusWidget(), '5');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTableWidget* table = dialog->connectionTable();
    table->setFocus();
    table->setCurrentCell(row, 4);
    QTest::keyClick(table, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_End); // the new header is the last in the list
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents(); // the list's choice is committed once Enter is handled
}

class Session {
public:
    explicit Session(const QString& path) : m_path(path) { open(); }
    ~Session() {
        m_app.reset();
        resetSharedState();
    }

    Form2* scheme() const { return m_app->form2.get(); }
    Document* document() const { return scheme()->document(); }
    Model model;

    void open() {
        m_app.reset();
        m_app = startProgram();
        m_app->form1->show();
        QVERIFY(m_app->form1->openProject(m_path));
        QVERIFY(scheme()->isBuilt());
        QApplication::setActiveWindow(scheme());
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ProjectReadResult read = parseProject(file.readAll());
        QVERIFY(read.project);
        model = Model{};
        model.history = {*read.project};
    }

    // Each action through the real widgets; the model follows what it means.
    void run(const Step& s) {
        switch (s.action) {
        case Action::ClickSection: return clickSection(Group(s.a), s.b);
        case Action::TypeCell: return typeCell(s.a, s.b);
        case Action::ChooseSealType: return chooseSealType(s.a != 0);
        case Action::ClickGroup: return clickGroup(Group(s.a));
        case Action::TypeInlet: return typeInlet(s.a, s.b, false);
        case Action::TypeInletTab: return typeInlet(1, s.a, true, s.b);
        case Action::TypeChamber: return typeChamber(Group(s.a), s.b, s.c);
        case Action::GlandHeader: return glandHeader(Group(s.a), s.b, s.c);
        case Action::CloseAndKeep: return closeAndKeep();
        case Action::Undo: return undoRedo(false);
        case Action::Redo: return undoRedo(true);
        case Action::Save: return save();
        case Action::Reopen: return reopen();
        case Action::Count: break;
        }
    }

    // The document holds the model's project, with its steps; the title says whether it is saved.
    void check(const QString& after) {
        QCOMPARE(QString::fromUtf8(writeProject(document()->project())), QString::fromUtf8(writeProject(model.project())));
        QVERIFY2(document()->undoStack()->index() == model.index,
                 qPrintable(QStringLiteral("%1: %2 undo steps, the model %3 (top: %4)")
                                .arg(after)
                                .arg(document()->undoStack()->index())
                                .arg(model.index)
                                .arg(document()->undoStack()->undoText())));
        QCOMPARE(document()->undoStack()->count(), int(model.history.size()) - 1);
        QVERIFY2(scheme()->isModified() == model.modified(), qPrintable(after + ": the modified mark"));
    }

private:
    QString m_path;
    std::unique_ptr<Application> m_app;

    QPushButton* button(Group g, int n) const {
        return scheme()->findChild<QPushButton*>(controlName(g, ControlKind::Button, n));
    }
    // Typing as the keyboard does: into whatever has the focus after each key.
    static void type(QWidget* start, const QString& text) {
        for (const QChar ch : text) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : start;
            QTest::keyClick(to, ch.toLatin1());
        }
    }

    void clickSection(Group g, int n) {
        Project p = model.project();
        model.storeInlet(p);
        model.inletShown = false;
        if (model.geometryShown) model.storeGeometry(p);
        model.cells.clear();
        model.stepped.reset();
        model.section = {g, n};
        model.geometryShown = true;
        click(button(g, n));
        model.step(p);
    }

    void typeCell(int column, int text) {
        if (!model.geometryShown) return;
        StringGrid* grid = scheme()->geometryPanel()->grid();
        grid->setFocus();
        grid->setCurrentCell(1, column);
        // A clearance from the first texts, which a file takes (a wider one is refused on saving).
        if (column == 0) text %= 4;
        type(grid, QString::fromUtf8(kGeometryTexts[text].first));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        model.cells[column] = kGeometryTexts[text].second;
    }

    void chooseSealType(bool stepped) {
        if (!model.geometryShown) return;
        click(scheme()->geometryPanel()->findChild<QRadioButton*>(stepped ? "RadioButton1" : "RadioButton2"));
        model.stepped = stepped;
    }

    void clickGroup(Group g) {
        Project p = model.project();
        model.storeInlet(p);
        // The geometry panel goes without storing what was typed in it.
        model.geometryShown = false;
        model.cells.clear();
        model.stepped.reset();
        model.inletGroup = g;
        model.inletShown = true;
        click(button(g, -1));
        model.step(p);
    }

    void typeInlet(int field, int text, bool tab, int second = 0) {
        if (!model.inletShown) return;
        QLineEdit* edit = scheme()->inletPanel()->field(field);
        edit->setFocus();
        edit->selectAll();
        type(edit, QString::fromUtf8(kInletTexts[text].first));
        model.fields[field] = kInletTexts[text].second;
        if (!tab) return;
        // Tab goes down the front seal's column: P, then T.
        QTest::keyClick(edit, Qt::Key_Tab);
        auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(next);
        next->selectAll();
        type(next, QString::fromUtf8(kInletTexts[second].first));
        model.fields[2] = kInletTexts[second].second;
    }

    void typeChamber(Group g, int n, int text) {
        QLineEdit* field = scheme()->findChild<QLineEdit*>(controlName(g, ControlKind::Field, n));
        field->setFocus();
        field->selectAll();
        type(field, QString::fromLatin1(kChamberTexts[text]));
        QTest::keyClick(field, Qt::Key_Tab); // leaving it makes it the document's
        Project p = model.project();
        ChamberNode& c = p.group(g).chambers[n];
        if (c.text != QLatin1String(kChamberTexts[text])) {
            c.text = QLatin1String(kChamberTexts[text]);
            c.connection = ChamberConnection::Typed;
            c.header.clear();
            c.solved.reset();
        }
        model.step(p);
    }

    // "Добавить коллектор", its pressure 25 bar, chamber n of group g put on it; then OK (how = 0),
    // Escape (1) or "Отмена" (2), each with changes giving them up.
    void glandHeader(Group g, int n, int how) {
        auto done = std::make_shared<bool>(false);
        QTimer::singleShot(0, [this, done, g, n, how] {
            auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible()) dialog->done(QDialog::Rejected);
            });
            int r = 0;
            for (Group before : kGroups)
                if (int(before) < int(g) && model.project().group(before).present)
                    r += int(model.project().group(before).chambers.size());
            addHeaderAndConnect(dialog, r + n);
            if (QTest::currentTestFailed()) return;
            QTableWidget* table = dialog->connectionTable();
            if (how == 0) {
                click(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok));
            } else {
                QTimer::singleShot(0, [] {
                    if (auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                        ask->button(QMessageBox::Discard)->click();
                });
                if (how == 1)
                    QTest::keyClick(table, Qt::Key_Escape);
                else
                    click(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel));
            }
            *done = !dialog->isVisible();
        });
        // Opened from the menu, as the engineer opens it.
        scheme()->findChild<QAction*>("actGland")->trigger();
        QVERIFY(*done);
        if (how != 0) return;
        Project p = model.project();
        QString id;
        for (int k = 1;; ++k) {
            id = QStringLiteral("h%1").arg(k);
            if (std::none_of(p.headers.begin(), p.headers.end(), [&](const GlandHeader& h) { return h.id == id; })) break;
        }
        p.headers.push_back(GlandHeader{.id = id, .p = 25.0});
        ChamberNode& c = p.group(g).chambers[n];
        c.connection = ChamberConnection::Header;
        c.header = id;
        c.solved.reset();
        model.step(p);
    }

    // Closing the window with changes asks; "Отмена" keeps the window and everything in it.
    void closeAndKeep() {
        auto asked = std::make_shared<bool>(false);
        QTimer::singleShot(0, [asked] {
            if (auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *asked = ask->objectName() == "AskSaveChanges";
                ask->button(QMessageBox::Cancel)->click();
            }
        });
        const bool modified = model.modified();
        scheme()->close();
        if (!modified) { // nothing to ask about: the window closes, and the wizard brings it back
            QVERIFY(!scheme()->isVisible());
            scheme()->showScheme();
            QApplication::setActiveWindow(scheme());
            QCoreApplication::processEvents();
            return;
        }
        QVERIFY(*asked);
        QVERIFY(scheme()->isVisible());
    }

    void undoRedo(bool redo) {
        // From the scheme, away from any field's own undo.
        scheme()->schemeScroll()->setFocus();
        QTest::keyClick(scheme()->windowHandle(), redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
        if (redo && model.index + 1 < int(model.history.size())) model.moveTo(model.index + 1);
        if (!redo && model.index > 0) model.moveTo(model.index - 1);
    }

    void save() {
        // Ctrl+S wherever the keyboard is, as the engineer presses it.
        QTest::keyClick(scheme()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        Project p = model.project();
        model.storeInlet(p);
        model.storeGeometry(p);
        model.step(p);
        model.clean = model.index;
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString::fromUtf8(writeProject(model.project())));
    }

    void reopen() {
        const Project saved = model.clean >= 0 ? model.history[model.clean] : Project{};
        const bool known = model.clean >= 0;
        open();
        if (known)
            QCOMPARE(QString::fromUtf8(writeProject(model.project())), QString::fromUtf8(writeProject(saved)));
    }
};

QString stepName(const Step& s) {
    static const char* names[] = {"ClickSection", "TypeCell",  "ChooseSealType", "ClickGroup", "TypeInlet",
                                  "TypeInletTab", "TypeChamber", "GlandHeader",  "CloseAndKeep", "Undo",
                                  "Redo",         "Save",      "Reopen"};
    return QStringLiteral("%1(%2, %3, %4)").arg(QLatin1String(names[int(s.action)])).arg(s.a).arg(s.b).arg(s.c);
}

// A random action on `project`'s groups.
Step randomStep(std::mt19937& random, const Project& project) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<Group> groups;
    for (Group g : kGroups)
        if (project.group(g).present) groups.push_back(g);
    const Group g = groups[pick(int(groups.size()))];
    const int chambers = int(project.group(g).chambers.size());
    // Weights: typing and clicking most, saving and reopening now and then.
    static const std::pair<Action, int> weights[] = {
        {Action::ClickSection, 8}, {Action::TypeCell, 10}, {Action::ChooseSealType, 2}, {Action::ClickGroup, 4},
        {Action::TypeInlet, 6},    {Action::TypeInletTab, 2}, {Action::TypeChamber, 4}, {Action::GlandHeader, 2},
        {Action::CloseAndKeep, 1}, {Action::Undo, 6},      {Action::Redo, 3},          {Action::Save, 2},
        {Action::Reopen, 1}};
    int total = 0;
    for (const auto& w : weights)
        total += w.second;
    int r = pick(total);
    Action action = Action::ClickSection;
    for (const auto& [a, w] : weights) {
        if (r < w) {
            action = a;
            break;
        }
        r -= w;
    }
    switch (action) {
    case Action::ClickSection: return {action, int(g), pick(chambers)};
    case Action::TypeCell: return {action, pick(7), pick(int(std::size(kGeometryTexts)))};
    case Action::ChooseSealType: return {action, pick(2)};
    case Action::ClickGroup: return {action, int(g)};
    case Action::TypeInlet: {
        static const int fields[] = {1, 2, 3, 4, 5, 6};
        return {action, fields[pick(6)], pick(int(std::size(kInletTexts)))};
    }
    case Action::TypeInletTab: return {action, pick(int(std::size(kInletTexts))), pick(int(std::size(kInletTexts)))};
    case Action::TypeChamber: return {action, int(g), pick(chambers), pick(int(std::size(kChamberTexts)))};
    case Action::GlandHeader: return {action, int(g), pick(chambers), pick(3)};
    default: return {action};
    }
}
} // namespace
Q_DECLARE_METATYPE(Step)

class EditsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { pinRussianLocale(); }
    void cleanup() { resetSharedState(); }
    void sequences_data();
    void sequences();
    void headerAddedAfterASolve();
    void appliedWearUndone();
    void closingTheScheme_data();
    void closingTheScheme();
    void unreadableFileIsNoSave();
    void oneFileOneWindow();
};

namespace {
// A copy of an example the test may write over, opened in a fresh program.
struct Opened {
    explicit Opened(const char* example) {
        path = dir.filePath("project.json");
        QFile::copy(QStringLiteral(SEALCALC_EXAMPLES_DIR "/") + QLatin1String(example), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        app = startProgram();
        app->form1->show();
        opened = app->form1->openProject(path);
        QApplication::setActiveWindow(scheme());
    }
    ~Opened() {
        app.reset();
        resetSharedState();
    }
    Form2* scheme() const { return app->form2.get(); }
    Project saved() const {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const ProjectReadResult read = parseProject(file.readAll());
        return read.project.value_or(Project{});
    }
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Application> app;
    bool opened = false;
};
} // namespace

void EditsTest::headerAddedAfterASolve() {
    // Ctrl+F5, then a header added in the gland panel and ЦВД chamber 1 put on it, OK and Ctrl+S:
    // the file keeps the connection and every chamber's text to the digit.
    Opened o("gland-system.json");
    QVERIFY(o.opened);
    MessageCollector messages;
    QTest::keyClick(o.scheme()->windowHandle(), Qt::Key_F5, Qt::ControlModifier);
    QVERIFY(o.scheme()->lastGland() && o.scheme()->lastGland()->converged);
    const Project solved = o.scheme()->document()->project();
    QVERIFY(solved.group(Group::CVD).chambers[0].solved); // a closed chamber: solved, shown rounded
    bool done = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GlandDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
        const int row = int(solved.group(Group::CND).chambers.size() + solved.group(Group::CSD).chambers.size());
        QTableWidget* table = dialog->connectionTable();
        QCOMPARE(table->item(row, 0)->text(), QString("ЦВД"));
        addHeaderAndConnect(dialog, row);
        QCOMPARE(table->item(row, 4)->data(Qt::UserRole).toString(), QString("h1"));
        click(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok));
        done = !dialog->isVisible();
    });
    o.scheme()->findChild<QAction*>("actGland")->trigger();
    QVERIFY(done);
    QCoreApplication::processEvents();
    QTest::keyClick(o.scheme()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!o.scheme()->isModified());
    const Project file = o.saved();
    const ChamberNode& chamber = file.group(Group::CVD).chambers[0];
    QCOMPARE(chamber.connection, ChamberConnection::Header);
    QCOMPARE(chamber.header, QString("h1"));
    QCOMPARE(file.headers.back().p, std::optional(25.0));
    for (Group g : kGroups)
        for (std::size_t n = 0; n < solved.group(g).chambers.size(); ++n)
            QCOMPARE(file.group(g).chambers[n].text, solved.group(g).chambers[n].text);
    // The field shows the chamber's own text now that its solved state went with its connection.
    QCOMPARE(o.scheme()->findChild<QLineEdit*>("CVDEdit0")->text(), solved.group(Group::CVD).chambers[0].text);
}

void EditsTest::appliedWearUndone() {
    // The diagnosis's wear, shown to 15 digits, undone: a click on another section stores nothing
    // and the redo stays; redone and clicked, the worn clearance keeps every digit.
    Opened o("gland-system.json");
    QVERIFY(o.opened);
    MessageCollector messages;
    Form2* scheme = o.scheme();
    click(scheme->findChild<QPushButton*>("CNDBtn0"));
    const Project design = scheme->document()->project();
    Project worn = design;
    for (TSealGeometry& r : worn.group(Group::CND).sections)
        r.Clearance *= 1.0123456789012345; // 16 and 17 digits: more than the panel shows
    QVERIFY(scheme->document()->applySections(worn, QStringLiteral("износ по измерениям")));
    const QString shownWorn = scheme->geometryPanel()->grid()->cell(0, 1);
    QVERIFY(formatShortest(worn.group(Group::CND).sections[0].Clearance, ',') != shownWorn);
    scheme->schemeScroll()->setFocus();
    QTest::keyClick(scheme->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scheme->geometryPanel()->grid()->cell(0, 1), formatEditor(design.group(Group::CND).sections[0].Clearance));
    click(scheme->findChild<QPushButton*>("CNDBtn1"));
    QVERIFY(scheme->document()->undoStack()->canRedo());
    QCOMPARE(scheme->document()->project().group(Group::CND).sections, design.group(Group::CND).sections);
    QTest::keyClick(scheme->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    click(scheme->findChild<QPushButton*>("CNDBtn0"));
    click(scheme->findChild<QPushButton*>("CNDBtn2"));
    QCOMPARE(scheme->document()->undoStack()->index(), 1);
    QCOMPARE(scheme->document()->project().group(Group::CND).sections, worn.group(Group::CND).sections);
    QVERIFY(messages.texts.isEmpty());
}

void EditsTest::closingTheScheme_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Сохранить") << int(QMessageBox::Save);
    QTest::newRow("Не сохранять") << int(QMessageBox::Discard);
    QTest::newRow("Отмена") << int(QMessageBox::Cancel);
}

void EditsTest::closingTheScheme() {
    // Closing the scheme window with a change not saved asks, as closing the program does. Saved,
    // the file has it; given up, the project is the file's again (the edit stays to redo); kept,
    // the window stays. Either way the wizard asks nothing more when the program ends.
    QFETCH(int, answer);
    Opened o("two-groups.json");
    QVERIFY(o.opened);
    const Project before = o.saved();
    QLineEdit* field = o.scheme()->findChild<QLineEdit*>("CVDEdit1");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "4;300;0"); // typed, not even left
    QVERIFY(o.scheme()->isWindowModified());
    int asked = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box && box->objectName() == "AskSaveChanges");
        ++asked;
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    o.scheme()->close();
    QCOMPARE(asked, 1);
    QCOMPARE(o.scheme()->isVisible(), answer == QMessageBox::Cancel);
    const QString kept = answer == QMessageBox::Save ? QString("4;300;0") : before.group(Group::CVD).chambers[1].text;
    QCOMPARE(o.saved().group(Group::CVD).chambers[1].text, kept);
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(field->text(), QString("4;300;0"));
        QVERIFY(o.scheme()->isWindowModified());
        return;
    }
    QVERIFY(!o.scheme()->isModified());
    QCOMPARE(o.scheme()->document()->project().group(Group::CVD).chambers[1].text, kept);
    QCOMPARE(o.scheme()->findChild<QLineEdit*>("CVDEdit1")->text(), kept);
    QVERIFY(!o.app->form1->isWindowModified());
    if (answer == QMessageBox::Discard) QVERIFY(o.scheme()->document()->undoStack()->canRedo());
    // The wizard closes without asking again.
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            ++asked;
            QApplication::activeModalWidget()->close();
        }
    });
    o.app->form1->close();
    QCoreApplication::processEvents();
    QCOMPARE(asked, 1);
}

void EditsTest::unreadableFileIsNoSave() {
    // A clearance the file format refuses (400 mm) is stored in the section as typed, but Ctrl+S
    // says why it saves nothing, and the file stays as it was.
    Opened o("two-groups.json");
    QVERIFY(o.opened);
    const Project before = o.saved();
    MessageCollector messages;
    click(o.scheme()->findChild<QPushButton*>("CVDBtn0"));
    StringGrid* grid = o.scheme()->geometryPanel()->grid();
    grid->setFocus();
    grid->setCurrentCell(1, 0);
    for (char c : {'4', '0', '0'})
        QTest::keyClick(QApplication::focusWidget(), c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(o.scheme()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.front().startsWith("Проект не сохранён") && messages.texts.front().contains("400"),
             qPrintable(messages.texts.front()));
    QCOMPARE(o.saved().group(Group::CVD).sections, before.group(Group::CVD).sections);
    QVERIFY(o.scheme()->isWindowModified());
    QCOMPARE(o.scheme()->document()->project().group(Group::CVD).sections[0].Clearance, 400.0);
}

void EditsTest::sequences_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<QList<Step>>("fixed"); // empty: random steps from the seed
    const auto row = [](const char* name, QList<Step> steps) { QTest::newRow(name) << 0u << steps; };
    const int cnd = int(Group::CND);
    // Typed into section 1, section 2 clicked, section 1 again without typing: one edit, of
    // section 1; undo takes it back and redo brings it.
    row("untyped section is no edit", {{Action::ClickSection, cnd, 0}, {Action::TypeCell, 0, 2},
                                        {Action::ClickSection, cnd, 1}, {Action::ClickSection, cnd, 0},
                                        {Action::Undo}, {Action::ClickSection, cnd, 1}, {Action::Redo}});
    // The same for the inlet panel: a group clicked again without typing stores nothing.
    row("untyped inlet is no edit", {{Action::ClickGroup, int(Group::CVD)}, {Action::TypeInlet, 1, 3},
                                      {Action::ClickGroup, int(Group::CVD)}, {Action::ClickGroup, int(Group::CVD)},
                                      {Action::Undo}, {Action::ClickGroup, int(Group::CSD)}, {Action::Redo}});
    // Closing with changes asks, and "Отмена" keeps them.
    row("closing asks", {{Action::TypeChamber, cnd, 1, 0}, {Action::CloseAndKeep}, {Action::Save},
                         {Action::CloseAndKeep}});
    // After the gland panel's OK the window's keys work: Ctrl+S saves.
    row("shortcuts after the gland panel", {{Action::GlandHeader, int(Group::CVD), 1, 0}, {Action::Save}, {Action::Reopen}});
    // Tab from P leads to T of the front seal.
    row("inlet by Tab", {{Action::ClickGroup, cnd}, {Action::TypeInletTab, 0, 1}, {Action::ClickGroup, int(Group::CSD)}});
    for (unsigned seed = 1; seed <= 200; ++seed)
        QTest::addRow("seed %u", seed) << seed << QList<Step>();
}

void EditsTest::sequences() {
    QFETCH(unsigned, seed);
    QFETCH(QList<Step>, fixed);
    QTemporaryDir dir;
    const QString path = dir.filePath("project.json");
    QVERIFY(QFile::copy(QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    MessageCollector messages;
    Session session(path);
    std::mt19937 random(seed);
    QList<Step> steps = fixed;
    if (steps.isEmpty())
        for (int i = 0; i < 40; ++i)
            steps << randomStep(random, session.model.project());
    QString done;
    for (const Step& s : steps) {
        done += stepName(s) + QLatin1Char(' ');
        if (qEnvironmentVariableIsSet("SEALCALC_TRACE")) qInfo("%s", qPrintable(stepName(s)));
        session.run(s);
        QCoreApplication::processEvents(); // the engineer's pause between actions
        if (QTest::currentTestFailed()) break;
        session.check(done);
        if (QTest::currentTestFailed()) break;
    }
    if (QTest::currentTestFailed()) qWarning("seed %u: %s", seed, qPrintable(done));
    QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join('\n')));
}

void EditsTest::oneFileOneWindow() {
    // A project open in a window is locked beside it. Opening it again asks that window to the
    // front (the second start opens nothing); a lock nobody can be asked about is refused with
    // its message; a crashed run's lock is taken over; a file another window has is never saved
    // over.
    Opened o("two-groups.json");
    QVERIFY(o.opened);
    const QString lock = ProjectLock::lockPath(o.path);
    QVERIFY(QFile::exists(lock));
    MessageCollector messages;
    int raised = 0;
    connect(o.scheme()->projectLock(), &ProjectLock::raiseRequested, this, [&] { ++raised; });
    {
        ProjectLock second; // another start of the program
        QCOMPARE(second.take(o.path), ProjectLock::Taken::Raised);
        QTRY_COMPARE(raised, 1);
        QVERIFY(messages.texts.isEmpty());
        // Without asking, only refused.
        QCOMPARE(second.take(o.path, false), ProjectLock::Taken::Refused);
        QCOMPARE(messages.texts, QStringList{"Проект уже открыт в другом окне"});
    }
    // "Сохранить как" onto a file another window has: refused, and nothing written.
    QTemporaryDir other;
    const QString taken = other.filePath("taken.json");
    QVERIFY(QFile::copy(o.path, taken));
    QLockFile held(ProjectLock::lockPath(taken));
    QVERIFY(held.tryLock(0));
    messages.clear();
    QVERIFY(!o.scheme()->saveProject(taken));
    QCOMPARE(messages.texts, QStringList{"Проект уже открыт в другом окне"});
    QCOMPARE(o.scheme()->projectPath(), QFileInfo(o.path).absoluteFilePath());
    QVERIFY(QFile::exists(lock)); // this window still has its own
    // Saved under a free name: the lock goes with the file.
    const QString moved = other.filePath("moved.json");
    QVERIFY(o.scheme()->saveProject(moved));
    QVERIFY(QFile::exists(ProjectLock::lockPath(moved)));
    QVERIFY(!QFile::exists(lock));
    o.app.reset();
    QVERIFY(!QFile::exists(ProjectLock::lockPath(moved))); // the window gone, the lock gone
    held.unlock();
    // A lock of a live process that nobody can ask (one that listens for no request): refused,
    // nothing opened.
    QProcess holder;
    holder.start("sleep", {"30"});
    QVERIFY(holder.waitForStarted());
    {
        QFile live(ProjectLock::lockPath(taken));
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.write(QByteArray::number(holder.processId()) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    {
        auto app = startProgram();
        app->form1->show();
        messages.clear();
        QVERIFY(!app->form1->openProject(taken));
        QVERIFY(!app->form1->openedElsewhere());
        QCOMPARE(messages.texts, QStringList{"Проект уже открыт в другом окне"});
        QVERIFY(!app->form2->isBuilt());
    }
    // The run that had it crashed (its process is gone, its lock left behind): taken over.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY(QFile::exists(ProjectLock::lockPath(taken)));
    auto app = startProgram();
    app->form1->show();
    messages.clear();
    QVERIFY(app->form1->openProject(taken));
    QVERIFY(messages.texts.isEmpty());
    app.reset();
    resetSharedState();
}

QTEST_MAIN(EditsTest)
#include "test_edits.moc"
