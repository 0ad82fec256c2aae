/*
 * Runs the scheme window, where a turbine's seals are edited, calculated, drawn and reported.
 * Edits begin in the widgets and in shared globals such as Turbine, FrontInlet, SectionStored and
 * LeakageModelChoice; commitEdits gathers them into the Document as one undo step. The Document's
 * signals carry changes, undo and redo among them, back to the same widgets and globals. A
 * calculation commits first, computes from the document's project and puts flows, arrows and
 * messages on the scheme through showRun. Saving, reports and the tool dialogs take the project
 * from documentProject, which commits first too, so they work on what is on the screen.
 */
#include "scheme/form2.h"

#include "calc/chamber_state.h"
#include "calc/geometry_rules.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "geometry/virtual_keys.h"
#include "model/turbine.h"
#include "project/file_io.h"
#include "project/gland_output.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"
#include "routines/group_run.h"
#include "scheme/cases_dialog.h"
#include "scheme/diagnosis_dialog.h"
#include "scheme/document.h"
#include "scheme/manual.h"
#include "scheme/message_list.h"
#include "scheme/properties_dialog.h"
#include "scheme/report.h"
#include "scheme/result_grids.h"
#include "scheme/study_dialog.h"
#include "scheme/tolerance_dialog.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

SchemePicture::SchemePicture(Canvas& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas) {
    setObjectName(QStringLiteral("Image1"));
    // paintEvent fills the whole rectangle with white itself, so Qt need not paint a background
    // before it.
    setAutoFillBackground(false);
}

// The overlay is painted last and straight onto the widget. It lies over the drawing without
// becoming part of the canvas, so a changed overlay needs just an update(), not a redrawn scheme.
void SchemePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // At a device ratio of 2 the canvas's image would be stretched to twice its pixels and look
    // blurred, so the drawing is replayed at the screen's own resolution. At a ratio of 1 copying
    // the finished image gives the same picture for less work.
    if (devicePixelRatioF() > 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas.replay(painter);
    } else {
        painter.drawImage(0, 0, m_canvas.image());
    }
    if (overlay) overlay(painter);
}

// The order of the steps matters. The document must exist before the edit menu asks its undo stack
// for actions, the model actions before showLeakageModel checks one of them, and both panels
// before updatePanelStrip reads whether they are hidden. The event filter goes in last, when the
// members it compares with are set.
Form2::Form2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // Qt shows the [*] as the modified mark while windowModified is true and as nothing otherwise;
    // updateProjectState keeps the same placeholder in later titles.
    setWindowTitle(QStringLiteral("Новый проект[*]"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    QMenu* projectMenu = menu->addMenu(QStringLiteral("&Проект"));
    projectMenu->setObjectName(QStringLiteral("menuProject"));
    QAction* newProject = projectMenu->addAction(QStringLiteral("&Новый проект"));
    newProject->setObjectName(QStringLiteral("actNewProject"));
    newProject->setShortcut(QKeySequence::New);
    connect(newProject, &QAction::triggered, this, [this] { openInNewWindow({}); });
    QAction* open = projectMenu->addAction(QStringLiteral("&Открыть проект…"));
    open->setObjectName(QStringLiteral("actOpenProject"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] { openProjectDialog(); });
    QAction* save = projectMenu->addAction(QStringLiteral("&Сохранить проект…"));
    save->setObjectName(QStringLiteral("actSaveProject"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { saveToProjectFile(); });
    QAction* saveAs = projectMenu->addAction(QStringLiteral("Сохранить &как…"));
    saveAs->setObjectName(QStringLiteral("actSaveProjectAs"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QAction::triggered, this, [this] { saveProjectAs(); });
    m_recentMenu = projectMenu->addMenu(QStringLiteral("Недавние п&роекты"));
    m_recentMenu->setObjectName(QStringLiteral("menuRecentProjects"));
    // The menu is filled as it opens, so it lists projects saved or opened since the window was
    // made.
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    projectMenu->addSeparator();
    QAction* properties = projectMenu->addAction(QStringLiteral("Сво&йства проекта…"));
    properties->setObjectName(QStringLiteral("actProperties"));
    connect(properties, &QAction::triggered, this, [this] {
        PropertiesDialog dialog(m_document->project().properties, this);
        if (dialog.exec() == QDialog::Accepted) m_document->setProperties(dialog.properties());
    });
    QAction* exportCsv = projectMenu->addAction(QStringLiteral("&Экспорт результатов…"));
    exportCsv->setObjectName(QStringLiteral("actExportResults"));
    connect(exportCsv, &QAction::triggered, this, [this] { exportResultsDialog(); });
    QAction* report = projectMenu->addAction(QStringLiteral("О&тчёт PDF…"));
    report->setObjectName(QStringLiteral("actReportPdf"));
    connect(report, &QAction::triggered, this, [this] { reportDialog(); });
    QAction* print = projectMenu->addAction(QStringLiteral("П&ечать…"));
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, [this] { printReport(); });
    // The undo and redo actions below come from this document's stack, which is why it is created
    // in the middle of the menus.
    m_document = new Document(this);
    QMenu* editMenu = menu->addMenu(QStringLiteral("Пр&авка"));
    editMenu->setObjectName(QStringLiteral("menuEdit"));
    QAction* undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("actUndo"));
    // eventFilter tests this combination, and the redo ones below, before a text field can claim
    // them. A shortcut changed here has to be changed there as well.
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    // "Отменить: система уплотнений", as Russian reads it, not the stack's "Отменить система уплотнений".
    for (const auto& [action, verb, changed] :
         {std::tuple{undo, QStringLiteral("Отменить"), &QUndoStack::undoTextChanged},
          std::tuple{redo, QStringLiteral("Повторить"), &QUndoStack::redoTextChanged}})
        connect(m_document->undoStack(), changed, action, [action = action, verb = verb](const QString& text) {
            // An empty text means the stack has nothing to undo or redo, and the bare verb stays.
            // With the step made by commitEdits the menu reads "Отменить: правка схемы".
            action->setText(text.isEmpty() ? verb : QStringLiteral("%1: %2").arg(verb, text));
        });
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    // This raises a flag and draws nothing; the indexChanged handler below takes the flag down
    // again and does the showing.
    connect(m_document, &Document::solveRestored, this, [this] { m_solveRestored = true; });
    // A new step, an undo and a redo all move the stack's index and so arrive here. The exchange
    // clears the flag as it reads it, so one restored solve is shown once and the next ordinary
    // edit takes the other branch.
    connect(m_document->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (std::exchange(m_solveRestored, false)) {
            // Undoing or redoing a solve shows what the states it restores give, as Ctrl+F5 did.
            showRestoredSolve();
        } else if (m_lastGland) {
            // A solve describes the document it was made for, not an edited one.
            m_lastGland.reset();
            // The gland totals are rewritten just when their dock is on the screen; a dock not yet
            // created or hidden is left alone.
            if (m_glandDock && m_glandDock->isVisible()) showGlandTotals();
            m_picture->update();
        }
        updateProjectState();
    });
    // From here on the connections run from the document to the views. They are what makes undo
    // and redo visible: the stack changes the document, and these handlers copy the change into
    // the fields, grids, panels and shared globals.
    connect(m_document, &Document::chamberChanged, this, &Form2::showDocumentChamber);
    connect(m_document, &Document::sectionChanged, this, &Form2::showDocumentSection);
    connect(m_document, &Document::inletChanged, this, [this](Group g) { showDocumentInlet(g); });
    connect(m_document, &Document::glandChanged, this, [this] {
        updateChamberLooks();
        m_picture->update();
        if (m_cases) m_cases->refresh(); // a header gone or added: the case table's columns
    });
    connect(m_document, &Document::casesChanged, this, [this] {
        if (m_cases) m_cases->refresh();
    });
    connect(m_document, &Document::leakageModelChanged, this, [this] {
        // The choice is also kept in a global, which commitEdits writes to the document. Without
        // this copy an undone change of model would come back with the next commit.
        LeakageModelChoice = m_document->project().leakageModel;
        showLeakageModel();
    });
    QMenu* calculation = menu->addMenu(QStringLiteral("&Расчёт"));
    calculation->setObjectName(QStringLiteral("menuCalculation"));
    // F5 stays the window's key (it goes on to the focused control); the menu only names it.
    QAction* calculate = calculation->addAction(QStringLiteral("&Рассчитать\tF5"));
    calculate->setObjectName(QStringLiteral("actCalculate"));
    connect(calculate, &QAction::triggered, this, [this] { Calculate(); });
    QAction* study = calculation->addAction(QStringLiteral("&Исследование…"));
    study->setObjectName(QStringLiteral("actStudy"));
    connect(study, &QAction::triggered, this, [this] { openStudy(); });
    QAction* cases = calculation->addAction(QStringLiteral("Ре&жимы…"));
    cases->setObjectName(QStringLiteral("actCases"));
    connect(cases, &QAction::triggered, this, [this] { openCases(); });
    QAction* tolerance = calculation->addAction(QStringLiteral("&Допуски…"));
    tolerance->setObjectName(QStringLiteral("actTolerance"));
    connect(tolerance, &QAction::triggered, this, [this] { openTolerance(); });
    QAction* diagnosis = calculation->addAction(QStringLiteral("Диа&гностика по измерениям…"));
    diagnosis->setObjectName(QStringLiteral("actDiagnosis"));
    connect(diagnosis, &QAction::triggered, this, [this] { openDiagnosis(); });
    QAction* gland = calculation->addAction(QStringLiteral("&Система уплотнений…"));
    gland->setObjectName(QStringLiteral("actGland"));
    connect(gland, &QAction::triggered, this, [this] { openGlandDialog(); });
    // Ctrl+F5, like F5, is the window's key (it goes on to the focused control); the menu names it.
    QAction* solveGland = calculation->addAction(QStringLiteral("Рассчитать систему &уплотнений\tCtrl+F5"));
    solveGland->setObjectName(QStringLiteral("actSolveGland"));
    connect(solveGland, &QAction::triggered, this, [this] { solveGlandSystem(); });
    QMenu* models = calculation->addMenu(QStringLiteral("&Модель утечки"));
    auto* modelGroup = new QActionGroup(this);
    const std::pair<LeakageModel, const char*> modelActions[] = {{LeakageModel::Method, "actModelMethod"},
                                                                 {LeakageModel::Critical, "actModelCritical"},
                                                                 {LeakageModel::Smooth, "actModelSmooth"}};
    for (const auto& [model, name] : modelActions) {
        QAction* a = models->addAction(leakageModelTitle(model));
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        modelGroup->addAction(a);
        // The array is indexed by the enumerator's integer value, the same index showLeakageModel
        // uses. A model without an action here would leave that method with nothing to check.
        m_modelActions[int(model)] = a;
        // triggered comes from the user's choice and not from setChecked, so showLeakageModel can
        // check an action without starting another commit.
        connect(a, &QAction::triggered, this, [this, model = model] {
            LeakageModelChoice = model;
            commitEdits();
        });
    }
    showLeakageModel();
    QMenu* help = menu->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* manual = help->addAction(QStringLiteral("&Руководство"));
    manual->setObjectName(QStringLiteral("actManual"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, [this] { showManual(this); });
    QAction* about = help->addAction(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
    layout->setMenuBar(menu);

    // The scheme, with the message list docked beside it.
    m_main = new QMainWindow(this);
    // eventFilter compares a control's window() with this form. As a plain child the inner main
    // window leaves that answer unchanged for the fields and buttons inside it, and F5 keeps
    // working there.
    m_main->setWindowFlags(Qt::Widget); // a part of this window, not a window of its own
    m_main->setObjectName(QStringLiteral("SchemeArea"));
    m_scroll = new QScrollArea(m_main);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_picture = new SchemePicture(m_canvas, m_scroll);
    m_scroll->setWidget(m_picture);
    m_main->setCentralWidget(m_scroll);
    m_messageList = new MessageList(m_main);
    m_main->addDockWidget(Qt::BottomDockWidgetArea, m_messageList);
    connect(m_messageList, &MessageList::placeActivated, this, &Form2::goToPlace);
    m_messageList->hide();
    m_picture->overlay = [this](QPainter& painter) { paintGland(painter); };
    // The dock's own toggle action is reused, so the menu's check mark follows the list when it is
    // closed by its button or shown by a calculation.
    QAction* showMessages = m_messageList->toggleViewAction();
    showMessages->setText(QStringLiteral("Сооб&щения расчёта"));
    showMessages->setObjectName(QStringLiteral("actShowMessages"));
    calculation->addSeparator();
    calculation->addAction(showMessages);
    layout->addWidget(m_main, 1);

    // The two panels keep their size; in a narrow window their strip scrolls sideways.
    m_panelStrip = new QScrollArea(this);
    m_panelStrip->setObjectName(QStringLiteral("PanelStrip"));
    m_panelStrip->setFrameShape(QFrame::NoFrame);
    m_panelStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelStrip->setWidgetResizable(true);
    auto* panels = new QWidget(m_panelStrip);
    panels->setMinimumWidth(kPanelStripWidth);
    auto* panelLayout = new QVBoxLayout(panels);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    m_geometry = new GeometryPanel(*this, panels);
    m_inlet = new InletPanel(panels);
    panelLayout->addWidget(m_geometry);
    panelLayout->addWidget(m_inlet);
    // Typing in a panel just marks the window as modified. The values reach the document later,
    // when the panel is stored and commitEdits runs.
    connect(m_geometry, &GeometryPanel::edited, this, [this] { panelEdited(); });
    connect(m_inlet, &InletPanel::edited, this, [this] { panelEdited(); });
    m_panelStrip->setWidget(panels);
    layout->addWidget(m_panelStrip);
    // The window opens with both panels hidden, so the updatePanelStrip call below hides their
    // strip too and the scheme gets its space.
    m_geometry->hide();
    m_inlet->hide();
    updatePanelStrip();

    // Key preview: F5 reaches the window wherever the focus is.
    qApp->installEventFilter(this);
}

// This body runs before QWidget's destructor deletes the child widgets and the document. Signals
// they send while being deleted would otherwise reach a Form2 whose own members are already
// destroyed.
Form2::~Form2() {
    qApp->removeEventFilter(this);
    // The document goes after this window's part of the object: it must not call back.
    m_document->undoStack()->disconnect(this);
    m_document->disconnect(this);
    // Fields losing their focus as they go must not call back into a window half gone.
    for (QLineEdit* field : std::as_const(m_chamberFields))
        field->disconnect(this);
    // The grids go with the window.
    if (isBuilt()) {
        // These shared lists hold plain pointers to grids that are about to be deleted with their
        // parent; clearing them leaves no dangling pointers. A window that has not built its
        // scheme leaves the lists as they are.
        FrontGrids.clear();
        BackGrids.clear();
    }
}

void Form2::setChartWindows(QDialog* uy, QDialog* ky) {
    m_geometry->setChartWindows(uy, ky);
}

void Form2::showScheme() {
    if (!isVisible()) {
        // The geometry set before maximizing gives the window the screen's available area as its
        // normal size. A window already visible keeps its place and is just brought to the front.
        if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        showMaximized();
    }
    raise();
    activateWindow();
}

// Activation is one of two ways to FormActivate, showEvent being the other. One showing can
// trigger both, so FormActivate has to tolerate being called again.
bool Form2::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

void Form2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Some platforms (the offscreen one among them) may not activate a window that is shown.
    FormActivate();
}

// Installed on the application, this filter sees the events of objects in other windows and
// dialogs as well, hence the early returns. Returning true stops an event from reaching its
// receiver; false lets it pass.
bool Form2::eventFilter(QObject* watched, QEvent* event) {
    // These two events report a panel's own show() or hide(), apart from whether its parents are
    // visible. That matches the isHidden() test in updatePanelStrip, which can hide the strip
    // around the panels without being misled by it.
    if ((watched == m_geometry || watched == m_inlet) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updatePanelStrip();
        return false;
    }
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys typed in dialogs belong to another window and are left to them, so F5 in a dialog
    // starts no calculation here.
    if (!widget || widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A text field claims a key by accepting its shortcut override. Returning true keeps the
    // override from the field, so the key goes on to the menu's shortcut; returning false lets the
    // field claim it for its own history.
    if (override) {
        const QKeyCombination combination = key->keyCombination();
        const bool undo = combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z);
        const bool redo =
            combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
            combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && (undo || redo)) {
            // A field's own undo would swallow the key once it has nothing of its own to undo:
            // then the key goes to the window's Правка → Отменить / Повторить.
            return !fieldTakesUndo(field, redo);
        }
    }
    const int code = virtualKey(key->key());
    if (code != kVirtualKeyF5) return false; // no other key does anything here
    // Every press is announced by a shortcut override first; the press itself then travels from
    // the focused control up through its parents. Acting on the first delivery after the
    // announcement runs the calculation once per press, however many parents the key visits
    // and whatever the run's message boxes do meanwhile.
    if (override) {
        m_f5Announced = true;
        return false;
    }
    // The same press reaching a parent of the focused control finds the flag already down and
    // passes through without a second calculation.
    if (!m_f5Announced) return false;
    m_f5Announced = false;
    // QPointer turns null when its object is deleted, which is how the last line learns that the
    // receiver is gone.
    const QPointer<QObject> receiver(watched);
    // Ctrl+F5 solves the gland system first (for a project without one it is F5, as always).
    if (key->modifiers() & Qt::ControlModifier)
        solveGlandSystem();
    else
        FormKeyDown(code, key->modifiers());
    // The key goes on to the focused control, unless a message box's focus change closed and
    // deleted it meanwhile (a cell editor): then there is nothing left to deliver it to.
    return receiver.isNull();
}

// The modifiers play no part, so Shift+F5 calculates just as F5 does; Ctrl+F5 is turned aside in
// eventFilter before it gets here.
void Form2::FormKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != kVirtualKeyF5) return;
    Calculate();
}

void Form2::Calculate() {
    // What is typed in a chamber field is the document's before it is computed.
    commitEdits();
    computeDocument();
}

// Works from the document as it stands and does not read the fields, so typing has to be committed
// beforehand, as Calculate does. For the length of the run the program's message handler is
// replaced by one that fills the list.
void Form2::computeDocument() {
    // Every message of the run goes to the list too; the boxes only when the engineer has them.
    m_messageList->clear();
    m_lastMessages.clear();
    const bool boxes = !m_messageList->listOnly();
    MessageHandler shown;
    // setMessageHandler hands back the handler it replaces, and the lambda holds "shown" by
    // reference, so by the time a message comes it calls the former handler. That also ties the
    // lambda to this function's local variables: it must be taken down before the function
    // returns.
    shown = setMessageHandler([this, boxes, &shown](MessageKind kind, const QString& text) {
        // showRun sets m_showing around each result message. Such a message goes into the list
        // with its group, chamber and section, so it can be clicked to go there; a message raised
        // elsewhere in the run is added without a place.
        if (const ResultMessage* m = m_showing)
            m_messageList->add(messageContext(), text, messagePlace(*m), int(m->group), m->chamber,
                               m->section);
        else
            m_messageList->add(messageContext(), text);
        // Kept apart from the list widget, because lastResults gives these messages to the export
        // and the report.
        m_lastMessages.append({messageContext(), text});
        if (boxes && shown) shown(kind, text);
    });
    runGuarded([this] {
        // m_lastRun is replaced once runProject has returned; an exception on the way leaves the
        // former run in it.
        m_lastRun = runProject(m_document->project());
        showRun(*m_lastRun);
    });
    setMessageHandler(shown);
    if (m_messageList->count() > 0) m_messageList->show();
    m_picture->update();
}

// One index, "message", moves through run.messages while the outer loop moves through the groups.
// This relies on the messages being sorted in the order of run.groups and, within a group, kept
// together by seal; a message out of that order would stop the index and leave the rest unshown.
void Form2::showRun(const TurbineResult& run) {
    size_t message = 0;
    for (const GroupResult& r : run.groups) {
        // groupPosition less one is the index into the shared grid lists; with a position of 1 the
        // group uses grid 0.
        const int gridIndex = groupPosition(Turbine.get(), r.group) - 1;
        for (Seal seal : {Seal::Front, Seal::Back}) {
            // The layout translates section and chamber numbers into grid columns for one seal.
            // Its range runs from first() for count items, so the back seal starts at its own
            // first number and not at zero.
            const GridLayout grid = GridLayout::of(seal, r.front, r.back);
            for (int n = grid.first(); n < grid.first() + grid.count; ++n) {
                // Flows go into row 1, under the fin count in row 0. A section that was not
                // computed keeps the text its cell had.
                if (r.sections[n].computed)
                    setCellText(seal, gridIndex, grid.sectionColumn(n), 1, formatResult(r.sections[n].g));
                if (r.chambers[n].flow)
                    setCellText(seal, gridIndex, grid.chamberColumn(n), 1, formatResult(*r.chambers[n].flow));
            }
        }
        for (int n = 0; n < int(r.sections.size()); ++n) {
            if (!r.sections[n].computed) continue;
            // Sections are numbered through the front seal first and then the back one. With
            // r.front = 3 and five sections, numbers 0 to 2 are front and 3 and 4 are back.
            const Seal seal = n < r.front ? Seal::Front : Seal::Back;
            const QString field = controlName(r.group, ControlKind::Field, n);
            markSection(seal, field, r.sections[n].mark);
            markChoked(seal, field, r.sections[n].choked);
        }
        for (int n = 0; n < int(r.chambers.size()); ++n) {
            const QString field = controlName(r.group, ControlKind::Field, n);
            // There are three outcomes: a mark is drawn, a flow without a mark clears the old
            // arrow, and a chamber with neither leaves the drawing untouched.
            if (r.chambers[n].mark)
                markChamber(field, *r.chambers[n].mark);
            else if (r.chambers[n].flow)
                clearChamberMark(field); // closed, or nothing through its pipe
        }
        // The group's messages, each seal's under its name, after its results are on the scheme.
        while (message < run.messages.size() && run.messages[message].group == r.group) {
            const Seal seal = run.messages[message].seal;
            // The scope supplies the group and seal that messageContext reports, and covers the
            // consecutive messages of one seal.
            const MessageScope scope(groupTitle(r.group) + QStringLiteral(", ") + sealTitle(seal));
            for (; message < run.messages.size() && run.messages[message].group == r.group &&
                   run.messages[message].seal == seal;
                 ++message) {
                // The pointer is valid for just this call. It is set back to null right after, so
                // that a later message without a place is not listed under this one's.
                m_showing = &run.messages[message];
                ::showMessage(run.messages[message].text);
                m_showing = nullptr;
            }
        }
    }
}

QString Form2::messagePlace(const ResultMessage& m) const {
    return ::messagePlace(m_document->project(), m);
}

// The counterpart of the places put into the message list. A negative number means "not given",
// and a chamber is preferred to a section when both are present; with neither, nothing moves.
void Form2::goToPlace(int group, int chamber, int section) {
    const Group g = Group(group);
    if (chamber >= 0) {
        if (QLineEdit* field = chamberField(controlName(g, ControlKind::Field, chamber))) {
            m_scroll->ensureWidgetVisible(field);
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    } else if (section >= 0) {
        if (auto* button = m_picture->findChild<QPushButton*>(controlName(g, ControlKind::Button, section))) {
            m_scroll->ensureWidgetVisible(button);
            button->setFocus(Qt::OtherFocusReason);
            // Goes through the ordinary click handler, so whatever the panels held is stored
            // before the new section appears.
            OnBtnClick(button); // the section's geometry in its panel
        }
    }
}

void Form2::updatePanelStrip() {
    // isHidden() tells whether the panel itself was hidden, while isVisible() would also be false
    // inside a hidden strip. With the latter, a hidden strip could not come back when one of its
    // panels is shown.
    const bool shown = !m_geometry->isHidden() || !m_inlet->isHidden();
    m_panelStrip->setVisible(shown);
    const bool narrow = width() < kPanelStripWidth;
    m_panelStrip->setHorizontalScrollBarPolicy(narrow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The bar takes its height from the strip, so the strip grows by as much: with a bar 15 pixels
    // high it becomes 105 instead of 90. The bar is forced on or off rather than left to Qt, which
    // keeps it in step with this sum.
    const int bar = narrow ? m_panelStrip->horizontalScrollBar()->sizeHint().height() : 0;
    m_panelStrip->setFixedHeight(90 + bar);
}

void Form2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePanelStrip();
}

// Brings the first group's body to the middle of the view. A turbine without groups or a scheme
// without that button leaves the scroll position as it is.
void Form2::scrollToFirstBody() {
    const std::vector<Group> groups = presentGroups(Turbine.get());
    if (groups.empty()) return;
    const auto* body = m_picture->findChild<QPushButton*>(controlName(groups.front(), ControlKind::Button));
    if (!body) return;
    const QPoint centre = body->geometry().center();
    // With the body's centre at 700 and a view 1000 wide the bar goes to 200. A centre at 300
    // would give -200, which the scroll bar limits to its minimum.
    m_scroll->horizontalScrollBar()->setValue(centre.x() - m_scroll->viewport()->width() / 2);
}

// "stored" is set as the last guarded step. If something before it throws, the flag stays false
// and the window goes on counting the panel's contents as unsaved.
void Form2::OnInsideBtnClick(QPushButton* sender) {
    bool stored = false;
    runGuarded([&] {
        m_inlet->OnInsideBtnClick(sender->objectName());
        m_geometry->hide();
        m_inlet->show();
        stored = true;
    });
    // What the panels held is stored, or was left behind with the hidden geometry panel.
    if (stored) m_panelEdited = false;
    commitEdits();
}

// Stores the inlet panel before hiding it, then asks the geometry panel to change sections. The
// panel may stay on its former section, so success is judged by the button it names afterwards,
// not by the call having returned.
void Form2::OnBtnClick(QPushButton* sender) {
    bool stored = false;
    runGuarded([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        m_inlet->hide();
        m_geometry->OnBtnClick(sender->objectName());
        stored = m_geometry->CurBtnName() == sender->objectName();
    });
    if (stored) m_panelEdited = false;
    commitEdits();
}

// Gathers what the views and shared globals hold into the document. The calculation,
// documentProject and the panel clicks pass through it, so an edit made outside the document's own
// setters is recorded here. A window whose scheme is not built has no fields to read and just
// refreshes its title.
void Form2::commitEdits() {
    if (!m_built) {
        updateProjectState();
        return;
    }
    // Whatever the action changed (fields, a panel's store, the model) is one step.
    m_document->beginAction(QStringLiteral("правка схемы"));
    const Project& document = m_document->project();
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = document.group(g);
        for (int n = 0; n < int(group.chambers.size()); ++n)
            if (const QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n)))
                // A solved state's field shows it rounded: only typing changes it.
                if (field->text() != shownChamberText(group.chambers[n]))
                    m_document->setChamberText(g, n, field->text());
        const std::vector<TSealGeometry>& seals = groupSeals(g);
        const std::vector<bool>& stored = SectionStored[int(g)];
        // The document's list and the shared list may differ in length, and the shorter one bounds
        // the loop. A section beyond the end of the stored flags counts as not stored.
        for (int n = 0; n < int(group.sections.size()) && n < int(seals.size()); ++n)
            m_document->setSection(g, n, seals[n], n < int(stored.size()) && stored[n]);
        m_document->setInlet(g, Seal::Front, inletState(FrontInlet[int(g)]));
        m_document->setInlet(g, Seal::Back, inletState(BackInlet[int(g)]));
    }
    m_document->setLeakageModel(LeakageModelChoice);
    // Everything set since beginAction becomes one entry in the undo history, so a single Ctrl+Z
    // takes back a field and a panel changed together.
    m_document->endAction();
    updateChamberLooks();
    updateProjectState();
}

// Compares texts and does not watch for key presses: a value typed over and then typed back counts
// as unchanged, and the project is not reported as modified for it.
bool Form2::chamberTyped() const {
    for (auto it = m_chamberOfField.constBegin(); it != m_chamberOfField.constEnd(); ++it)
        if (it.key()->text() != shownText(it->first, it->second)) return true;
    return false;
}

// A chamber number outside the group gives an empty text, so callers may ask without checking the
// range first.
QString Form2::shownText(Group group, int chamber) const {
    const ProjectGroup& g = m_document->project().group(group);
    return chamber >= 0 && chamber < int(g.chambers.size()) ? shownChamberText(g.chambers[chamber]) : QString();
}

// The text is set just when it differs. QLineEdit::setText drops the field's own undo history and
// moves the cursor, which would disturb someone typing if it happened for an unchanged value.
void Form2::showDocumentChamber(Group group, int chamber) {
    QLineEdit* field = chamberField(controlName(group, ControlKind::Field, chamber));
    const QString text = shownText(group, chamber);
    if (field && field->text() != text) {
        field->setText(text);
        field->setCursorPosition(0);
    }
    if (field) {
        // The whole solved state, to every digit, where the field shows it rounded.
        const QString exact = m_document->project().group(group).chamberText(chamber);
        if (exact != text)
            field->setToolTip(QStringLiteral("%1: рассчитано системой уплотнений\n«%2»\n%3")
                                  .arg(field->accessibleName(), exact, describeChamberText(exact)));
    }
    updateProjectState();
}

// Copies one section from the document into the shared geometry, the fin count cell and, if it is
// open, the geometry panel. The shared copy must follow the document, because commitEdits reads
// it: a stale one would put an undone geometry back.
void Form2::showDocumentSection(Group group, int section) {
    const ProjectGroup& g = m_document->project().group(group);
    std::vector<TSealGeometry>& seals = groupSeals(group);
    std::vector<bool>& stored = SectionStored[int(group)];
    if (section >= int(seals.size())) return;
    seals[section] = g.sections[section];
    // The flags may be shorter than the geometry list. They grow up to this section, and the new
    // places count as not stored.
    if (int(stored.size()) <= section) stored.resize(section + 1, false);
    stored[section] = section < int(g.stored.size()) && g.stored[section];
    // The fin count under a stored section, nothing under one never stored.
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int gridIndex = groupPosition(Turbine.get(), group) - 1;
    if (stored[section]) {
        WriteResultCell(*this, section, gridIndex, cylinder, seals[section].FinCount, 0, 0);
    } else {
        const Seal seal = section < g.front ? Seal::Front : Seal::Back;
        setCellText(seal, gridIndex, GridLayout::of(seal, g.front, g.back).sectionColumn(section), 0,
                    QString());
    }
    const QString button = controlName(group, ControlKind::Button, section);
    // Just the panel showing this very section is reloaded; a panel open on another section keeps
    // what is typed in it.
    if (!m_geometry->isHidden() && m_geometry->CurBtnName() == button) m_geometry->LoadGeometry(button);
    updateProjectState();
}

// Follows the same path as showDocumentSection: the shared inlet states are brought in line with
// the document, and the panel is refreshed just when it shows this group.
void Form2::showDocumentInlet(Group group) {
    const ProjectGroup& g = m_document->project().group(group);
    FrontInlet[int(group)] = steamState(g.frontInlet);
    BackInlet[int(group)] = steamState(g.backInlet);
    const QString button = controlName(group, ControlKind::Button);
    if (!m_inlet->isHidden() && m_inlet->currentGroupButton() == button) m_inlet->ShowInletStates(button);
    updateProjectState();
}

// Decides whether Ctrl+Z or a redo key belongs to the text field or to the document. eventFilter
// asks it on the shortcut override, before either has acted.
bool Form2::fieldTakesUndo(QLineEdit* field, bool redo) const {
    if (redo) return field->isRedoAvailable();
    // A chamber field's typing is its own until the document has it; any other field's while
    // it has typing to undo.
    const auto place = m_chamberOfField.constFind(field);
    // A field keeps its own history after a commit, so isUndoAvailable() is not enough here. While
    // typing is uncommitted the field's text differs from the document's and the key undoes
    // typing; after F5 the two agree and the key undoes the document's step.
    if (place != m_chamberOfField.constEnd())
        return field->isUndoAvailable() && field->text() != shownText(place->first, place->second);
    return field->isUndoAvailable();
}

// Starts in the project's folder, or in the last one used while the project has no file. A
// cancelled dialog gives an empty path, which the callers take as "do nothing", and the remembered
// folder is then unchanged.
QString Form2::askForFile(const QString& title, const QString& filter, const QString& suffix, bool save) {
    const QString folder = m_projectPath.isEmpty() ? lastFolder() : QFileInfo(m_projectPath).absolutePath();
    QString path = save ? QFileDialog::getSaveFileName(this, title, folder, filter)
                        : QFileDialog::getOpenFileName(this, title, folder, filter);
    if (path.isEmpty()) return path;
    // The suffix is added just to a name without one: "unit" becomes "unit.json", while "unit.old"
    // stays as typed.
    if (save && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
    setLastFolderOf(path);
    return path;
}

void Form2::saveProjectAs() {
    const QString path =
        askForFile(QStringLiteral("Сохранить проект"), QStringLiteral("Проекты sealcalc (*.json)"),
                   QStringLiteral("json"), true);
    if (!path.isEmpty()) saveProject(path);
}

// saveProjectAs returns nothing, so the result is read from isModified: a modified project stays
// modified when its dialog is cancelled or its file cannot be written. maybeSave depends on that
// answer before it lets the window go.
bool Form2::saveToProjectFile() {
    if (m_projectPath.isEmpty()) {
        saveProjectAs();
        return !isModified();
    }
    return saveProject(m_projectPath);
}

// Builds a project from the shared model and the fields, not from the document. The study's
// settings are taken from the document, and showProject adds the other parts that the views do not
// show.
Project Form2::projectInWindow() const {
    Project project =
        projectFromModel([this](Group g, int n) { return fieldText(controlName(g, ControlKind::Field, n)); });
    if (m_document) project.study = m_document->project().study;
    return project;
}

// Commits before reading, so asking for the project can itself change the document and its undo
// history. Callers that need other state in step with the project should ask for this first.
Project Form2::documentProject() {
    commitEdits();
    return m_document->project();
}

// The order guards both the file and the window's state: the panels are stored first, the file is
// written next, and the path, the saved mark and the recent list change after the write has
// succeeded.
bool Form2::saveProject(const QString& path) {
    bool saved = false;
    runGuarded([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        // Geometry the panel refuses ends the save before the file is touched. The return leaves
        // just the lambda; "saved" is still false, and the title is refreshed below.
        if (!m_geometry->isHidden() && !m_geometry->ApplyGeometry(m_geometry->CurBtnName())) return;
        if (!saveFile(path, writeProject(documentProject()), QStringLiteral("проект"))) return;
        m_projectPath = QFileInfo(path).absoluteFilePath();
        m_document->markSaved();
        m_panelEdited = false;
        addRecentProject(path);
        saved = true;
    });
    updateProjectState();
    return saved;
}

// Unsaved work can sit in three places: typed in a panel, in the document since its saved mark, or
// typed in a chamber field and not yet committed.
bool Form2::isModified() const {
    if (!m_built) return false;
    // A study's settings go into the file but are no change to ask about on closing.
    return m_panelEdited || !m_document->isClean() || chamberTyped();
}

void Form2::panelEdited() {
    m_panelEdited = true;
    updateProjectState();
}

void Form2::updateProjectState() {
    // The desktop's convention: the document's name, the modified mark, then the program's name.
    const QString name =
        m_projectPath.isEmpty() ? QStringLiteral("Новый проект") : QFileInfo(m_projectPath).fileName();
    // The pointer is tested because isModified reads the document without testing it.
    const bool modified = m_document && isModified();
    setWindowTitle(name + QStringLiteral("[*]"));
    setWindowModified(modified);
    setWindowFilePath(m_projectPath);
    emit projectTitleChanged(name, modified);
}

// Also serves a project that has no file yet: an empty path leaves it without a name, and the
// title falls back to "Новый проект".
void Form2::projectSaved(const QString& path) {
    m_projectPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // A new turbine or an opened file: the document starts over, with no history.
    if (m_built) m_document->reset(projectInWindow());
    m_panelEdited = false;
    updateProjectState();
}

// True means the caller may go on: nothing was modified, the changes were saved, or they were
// given up. A save that fails or is cancelled gives false, like the cancel button.
bool Form2::maybeSave() {
    if (!isModified()) return true;
    QMessageBox box(QMessageBox::Question, kApplicationTitle, QStringLiteral("Сохранить изменения?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("AskSaveChanges"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveToProjectFile();
    case QMessageBox::Discard:
        return true;
    // Closing the box with Escape counts as cancel and comes here too.
    default:
        return false;
    }
}

void Form2::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList recent = recentProjects();
    if (recent.isEmpty()) m_recentMenu->addAction(QStringLiteral("(нет)"))->setEnabled(false);
    // The path is captured by value, because the local list is gone by the time an entry is
    // chosen.
    for (const QString& path : recent)
        connect(m_recentMenu->addAction(path), &QAction::triggered, this, [this, path] { openInNewWindow({path}); });
}

// The file is read here just to learn whether it can be opened; the new window gets its path and
// not the project read. A file that fails does not enter the recent list.
void Form2::openProjectDialog() {
    const QString path = askForFile(QStringLiteral("Открыть проект"),
                                    QStringLiteral("Проекты sealcalc (*.json);;Все файлы (*)"), QStringLiteral("json"),
                                    false);
    if (path.isEmpty()) return;
    // Said here, not in a window that would only show the error.
    const ProjectReadResult read = readProjectFile(path);
    if (!read.project) {
        ::showMessage(read.error);
        return;
    }
    addRecentProject(path);
    openInNewWindow({path});
}

// Empty arguments ask for a new project, and a path asks for that file. If m_openInNewWindow is
// set it does the opening; otherwise a second, independent process of the program is started,
// which outlives this one.
void Form2::openInNewWindow(const QStringList& arguments) {
    // The scheme of this window is built: another turbine is described or opened in a window of its own.
    if (m_openInNewWindow) {
        m_openInNewWindow(arguments);
        return;
    }
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        ::showMessage(QStringLiteral("Не удалось запустить ещё одно окно программы"));
}

// Puts the document's present geometry together with the last run's flows. Before the first run it
// makes up a result with default entries for each present group, so the tables have their rows
// without any flows.
RunResults Form2::lastResults() const {
    // The fin counts as stored now, the flows and marks of the last run (none before the first).
    const Project& project = m_document->project();
    TurbineResult run = m_lastRun.value_or(TurbineResult{});
    if (!m_lastRun)
        for (Group g : kGroups)
            if (project.group(g).present) {
                const ProjectGroup& group = project.group(g);
                // Sections and chambers are counted alike: a group with 3 in front and 2 at the
                // back gets five entries of both kinds.
                const int items = group.front + group.back;
                run.groups.push_back({g, group.front, group.back, std::vector<SectionResult>(items),
                                      std::vector<ChamberResult>(items)});
            }
    RunResults results = turbineResults(project, run);
    results.model = LeakageModelChoice;
    results.messages = m_lastMessages;
    return results;
}

bool Form2::exportResults(const QString& path) {
    QByteArray csv = resultsCsv(lastResults());
    // The gland system's table follows after a blank line. An edit resets m_lastGland, so the
    // table appears just while the solve still describes the document.
    if (m_lastGland) csv += (QStringLiteral("\r\n") + glandCsv(*m_lastGland)).toUtf8();
    return saveFile(path, csv, QStringLiteral("результаты"));
}

void Form2::exportResultsDialog() {
    const QString path = askForFile(QStringLiteral("Экспорт результатов"),
                                    QStringLiteral("Таблицы CSV (*.csv)"), QStringLiteral("csv"), true);
    if (!path.isEmpty()) exportResults(path);
}

ReportInput Form2::reportInput() {
    // A braced list is evaluated from left to right, so documentProject() commits the edits before
    // the scheme, the results and m_lastGland are read. If that commit changes the document, the
    // outdated gland solve is dropped before it could be copied into the report.
    ReportInput input{m_projectPath.isEmpty() ? QString() : QFileInfo(m_projectPath).fileName(),
                      documentProject(), reportScheme(), lastResults(), m_lastGland};
    // A tolerance run or a diagnosis goes into the report just when its dialog has been opened and
    // holds a result.
    if (m_tolerance && m_tolerance->result()) {
        input.tolerance = m_tolerance->result();
        input.tornadoQuantity = m_tolerance->tornadoQuantity();
    }
    if (m_diagnosis && m_diagnosis->result()) input.diagnosis = m_diagnosis->result();
    return input;
}

// Gives the area to print and a function that paints it. That function keeps a pointer to this
// window, so it must be used while the window exists. With nothing drawn the result is empty.
ReportScheme Form2::reportScheme() const {
    // What the controls cover as well as the drawing.
    QRect drawn = m_canvas.drawnRect();
    for (const QLineEdit* field : m_chamberFields)
        if (field) drawn |= field->geometry();
    for (const auto* grids : {&FrontGrids, &BackGrids})
        for (const QTableWidget* grid : *grids)
            if (grid && grid->parentWidget() == m_picture) drawn |= grid->geometry();
    if (drawn.isEmpty()) return {};
    // The headers' labels stack above the first row.
    const int labels = 12 * int(m_document->project().headers.size());
    // Three headers need 36 pixels of labels, which with the margin of 8 moves the top edge up by
    // 44; the other edges move by 8.
    return {drawn.adjusted(-8, -8 - labels, 8, 8), [this](QPainter& painter) { paintReportScheme(painter); }};
}

// Repeats in drawing commands what the window shows with live controls, which the canvas does not
// contain. The painter's state is saved and restored, so the caller's fonts and pens are
// unchanged.
void Form2::paintReportScheme(QPainter& painter) const {
    painter.save();
    m_canvas.replay(painter);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The canvas holds the drawing only: each group's name stands where its body's button does.
    for (Group g : presentGroups(Turbine.get()))
        if (const auto* body = m_picture->findChild<QPushButton*>(controlName(g, ControlKind::Button)))
            painter.drawText(body->geometry(), Qt::AlignCenter, groupTitle(g));
    paintGland(painter);
    // What the controls show, as text the page keeps: each chamber's state, p over t (or x), and
    // every cell of the result grids.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    painter.setFont(small);
    painter.setBrush(Qt::NoBrush);
    const QPen frame(QColor(0x90, 0x90, 0x90), 0.5);
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = m_document->project().group(g);
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            const QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n));
            if (!field) continue;
            const QStringList parts = shownText(g, n).split(QLatin1Char(';'));
            // A part counts as given when it is neither blank nor exactly "0". For "12.5;350;0"
            // the second line is "350 °C"; for "0.5;0;0.98" the temperature is passed over and the
            // line is "x 0.98".
            const auto given = [&](int k) {
                return parts.size() > k && !parts[k].trimmed().isEmpty() && parts[k].trimmed() != QLatin1String("0");
            };
            const QString second = given(1)   ? parts[1].trimmed() + QStringLiteral(" °C")
                                   : given(2) ? QStringLiteral("x ") + parts[2].trimmed()
                                              : QString();
            painter.setPen(frame);
            painter.drawRect(field->geometry());
            painter.setPen(Qt::black);
            // The text's box is 4 pixels wider than the field on both sides, which gives a long
            // value more room than its frame.
            painter.drawText(field->geometry().adjusted(-4, 0, 4, 0), Qt::AlignCenter,
                             parts.value(0).trimmed() + QLatin1Char('\n') + second);
        }
    }
    for (const auto* grids : {&FrontGrids, &BackGrids})
        for (const QTableWidget* grid : *grids) {
            if (!grid || grid->parentWidget() != m_picture) continue;
            // Column and row positions are measured from the grid's viewport, which sits inside
            // the grid's frame. Both offsets are needed to place a cell in the picture's
            // coordinates.
            const QPoint origin = grid->geometry().topLeft() + grid->viewport()->geometry().topLeft();
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column) {
                    const QRect cell(origin + QPoint(grid->columnViewportPosition(column), grid->rowViewportPosition(row)),
                                     QSize(grid->columnWidth(column), grid->rowHeight(row)));
                    painter.setPen(frame);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    if (const QTableWidgetItem* item = grid->item(row, column))
                        painter.drawText(cell.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, item->text());
                }
        }
    painter.restore();
}

// Uses the same painting as the report on a white image of the canvas's size, so the picture and
// the page show the same content.
QImage Form2::reportPicture() const {
    QImage image(m_canvas.image().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportScheme(painter);
    return image;
}

// writeReportPdf returns a reason just when it fails; it is shown with the path, and the caller
// gets false.
bool Form2::writeReport(const QString& path) {
    if (const auto failure = writeReportPdf(reportInput(), path)) {
        ::showMessage(QStringLiteral("Не удалось сохранить отчёт в файл «%1»: %2").arg(path, *failure));
        return false;
    }
    return true;
}

void Form2::reportDialog() {
    const QString path = askForFile(QStringLiteral("Отчёт PDF"), QStringLiteral("Документы PDF (*.pdf)"),
                                    QStringLiteral("pdf"), true);
    if (!path.isEmpty()) writeReport(path);
}

void Form2::printReport() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    if (dialog.exec() != QDialog::Accepted) return;
    // The report's input is gathered after the dialog is accepted, so a cancelled print commits
    // nothing.
    paintReport(printer, reportInput());
}

void Form2::showAbout() {
    QMessageBox::about(
        this, QStringLiteral("О программе"),
        QStringLiteral("<h3>Концевые уплотнения (sealcalc) %1</h3>"
                       "<p>Расчёт утечек пара через лабиринтовые концевые уплотнения паровой турбины.</p>"
                       "<p>Свойства воды и пара: IAPWS-IF97, собственная реализация. Графики µy и ky "
                       "построены по формулам.</p><p>Лицензия MIT.</p>")
            .arg(QStringLiteral(SEALCALC_VERSION)));
}

// Fills the window from a project. Turbine and the shared geometry must already describe that same
// project, because the loops follow Turbine's groups and projectInWindow reads the geometry back
// from the model.
void Form2::showProject(const Project& project, const QString& path) {
    showLeakageModel();
    if (m_study && project.study) m_study->showSettings(*project.study);
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.groups[int(g)];
        for (int n = 0; n < int(group.chambers.size()); ++n)
            if (QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n))) {
                field->setText(group.chambers[n].text);
                field->setCursorPosition(0); // the start of the text, the pressure, in view
            }
        for (int n = 0; n < int(group.stored.size()); ++n)
            if (group.stored[n])
                WriteResultCell(*this, n, groupPosition(Turbine.get(), g) - 1,
                                groupCylinder(Turbine.get(), g), group.sections[n].FinCount, 0, 0);
    }
    // Sets the path and clears the panel's mark. It also resets the document from the window, but
    // that version lacks the parts copied below, so a second reset with the complete project
    // follows.
    projectSaved(path);
    // What the views do not show comes from the file: the gland system's headers and connections.
    Project opened = projectInWindow();
    // The parts are copied one by one. A new member of Project that the views do not show needs a
    // line here too, or the opened document would lack it.
    opened.headers = project.headers;
    opened.hall = project.hall;
    opened.outerSections = project.outerSections;
    opened.properties = project.properties;
    opened.tolerances = project.tolerances;
    opened.study = project.study;
    opened.measurements = project.measurements;
    opened.fit = project.fit;
    opened.cases = project.cases;
    opened.loadUnit = project.loadUnit;
    for (Group g : kGroups)
        for (int n = 0; n < int(opened.group(g).chambers.size()) && n < int(project.group(g).chambers.size());
             ++n) {
            // The text comes from the window and just the gland data from the file. "solved" must
            // be in place before the reset, since it bears on how the field's text is shown.
            ChamberNode& node = opened.group(g).chambers[n];
            const ChamberNode& read = project.group(g).chambers[n];
            node.connection = read.connection;
            node.header = read.header;
            node.solved = read.solved;
        }
    m_document->reset(opened);
    // A solve left from the previous contents does not describe the opened project.
    m_lastGland.reset();
    // Solved states show rounded, as after a solve.
    for (Group g : kGroups)
        for (int n = 0; n < int(opened.group(g).chambers.size()); ++n)
            showDocumentChamber(g, n);
    // A file opens whatever its geometry; what the formula cannot take is said at once.
    m_messageList->clear();
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (int n = 0; n < int(group.sections.size()) && n < group.front + group.back; ++n)
            if (const auto fault = formulaFault(group.sections[n])) {
                const Seal seal = n < group.front ? Seal::Front : Seal::Back;
                m_messageList->add(QStringLiteral("Открытие проекта"), geometryMessage(g, seal, n, *fault),
                                   QString(), int(g), -1, n);
            }
    }
    for (const QString& warning : caseWarnings(project))
        m_messageList->add(QStringLiteral("Открытие проекта"), warning);
    if (m_messageList->count() > 0) m_messageList->show();
    updateChamberLooks();
    m_picture->update();
    if (!path.isEmpty()) addRecentProject(path);
}

// An index outside the list gives null, and the methods below turn that into no columns, an empty
// text or no action. The shared lists are typed as plain table widgets, so the cast holds just as
// long as StringGrid objects are put into them.
StringGrid* Form2::grid(Seal seal, int gridIndex) const {
    const auto& grids = seal == Seal::Front ? FrontGrids : BackGrids;
    if (gridIndex < 0 || gridIndex >= int(grids.size())) return nullptr;
    return static_cast<StringGrid*>(grids[gridIndex]);
}

// The result is meant for the project, not for display. Text that the user has changed is returned
// as typed; otherwise the document's own value is.
QString Form2::fieldText(const QString& name) const {
    const QLineEdit* field = chamberField(name);
    if (!field) return QString();
    // A field showing a solved state rounded stands for the state to every digit.
    const auto place = m_chamberOfField.constFind(field);
    if (place != m_chamberOfField.constEnd() &&
        field->text() == shownText(place->first, place->second))
        return m_document->project().group(place->first).chamberText(place->second);
    return field->text();
}

int Form2::gridColumnCount(Seal seal, int gridIndex) const {
    const StringGrid* g = grid(seal, gridIndex);
    return g ? g->columnCount() : 0;
}

QString Form2::cellText(Seal seal, int gridIndex, int column, int row) const {
    StringGrid* g = grid(seal, gridIndex);
    return g ? g->cell(column, row) : QString();
}

// The column comes before the row here, the reverse of QTableWidget::item, which paintReportScheme
// uses.
void Form2::setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) {
    if (StringGrid* g = grid(seal, gridIndex)) g->setCell(column, row, text);
}

// Marks are placed relative to the chamber's field: over the section to its right in the front
// seal, and to the left in the back one. They are drawn on the canvas, so they last until
// something is painted over them, and the report shows them too.
void Form2::markSection(Seal seal, const QString& chamberField, FlowMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int L = field->x(), T = field->y();
    if (seal == Seal::Front) {
        if (mark == FlowMark::Right)
            DrawArrowRight(L + 30, T - 30);
        else if (mark == FlowMark::Left)
            DrawArrowLeft(L + 70, T - 30);
        else {
            // The right and bottom edges are not filled. For a field at (100, 200) this clears
            // columns 130 to 170 and rows 165 to 179, which takes in the starting points of both
            // arrows, 130 and 170.
            m_canvas.brushColor = Qt::white;
            m_canvas.fillRect(L + 30, T - 35, L + 71, T - 20);
        }
    } else {
        if (mark == FlowMark::Left)
            DrawArrowLeft(L, T - 30);
        else if (mark == FlowMark::Right)
            DrawArrowRight(L - 40, T - 30);
        else {
            m_canvas.brushColor = Qt::white;
            m_canvas.fillRect(L - 39, T - 35, L + 10, T - 20);
        }
    }
    m_picture->update();
}

void Form2::markChamber(const QString& chamberField, ChamberMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    // The arrow is centred on the field: one 50 wide at x = 100 gets its arrow at 125.
    const int x = field->x() + field->width() / 2, y = field->y();
    if (mark == ChamberMark::Down)
        DrawArrowDown(x, y - 75);
    else
        DrawArrowUp(x, y - 60);
    m_picture->update();
}

void Form2::clearChamberMark(const QString& chamberField) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int x = field->x() + field->width() / 2, y = field->y();
    // Where either arrow is drawn (from y - 75 to y - 60).
    m_canvas.brushColor = Qt::white;
    // Five columns on either side of the centre are cleared: with x = 125 that is 120 to 130,
    // since the right edge is not filled.
    m_canvas.fillRect(x - 5, y - 75, x + 6, y - 59);
    m_picture->update();
}

// For a front field at (100, 200) the mark takes columns 136 to 174 and rows 152 to 163, just
// above the arrow's box at 165; for a back field the columns are 56 to 94. A field that does not
// exist gives an empty rectangle, which markChoked tests for.
QRect Form2::chokedMarkRect(Seal seal, const QString& chamberField) const {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return {};
    const int L = field->x(), T = field->y();
    // Between the casing line (T - 49) and the arrow's box (from T - 35), across the section.
    const int left = seal == Seal::Front ? L + 36 : L - 44;
    return QRect(QPoint(left, T - 48), QPoint(left + 38, T - 37));
}

void Form2::markChoked(Seal seal, const QString& chamberField, bool choked) {
    const QRect r = chokedMarkRect(seal, chamberField);
    if (r.isEmpty()) return;
    m_canvas.brushColor = Qt::white;
    // QRect's right() and bottom() are the last pixels inside, while the canvas leaves its end
    // edges out, hence the added ones. The area is cleared whether or not the section is choked,
    // so a mark from an earlier run disappears.
    m_canvas.fillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (choked)
        m_canvas.text(r.left(), r.top(), r.right() + 1, r.bottom() + 1, QStringLiteral("кр"), Qt::red);
    m_picture->update();
}

void Form2::showLeakageModel() {
    // The action group is exclusive, so checking one model clears the former one.
    m_modelActions[int(LeakageModelChoice)]->setChecked(true);
}

// The dialog is made at the first call and kept, so later calls bring back the same one. It gets a
// function and not a copy of the project, so its requests commit the window's edits and see the
// present state.
CasesDialog* Form2::openCases() {
    if (!m_cases) {
        m_cases = new CasesDialog([this] { return documentProject(); }, this);
        // A tolerance run made before this dialog existed has already sent its signal, so its
        // bands are fetched here; later runs arrive through the connection in openTolerance.
        if (m_tolerance) m_cases->setBands(m_tolerance->result());
        connect(m_cases, &CasesDialog::casesEdited, this,
                [this](const std::vector<LoadCase>& cases, const QString& unit) { m_document->setCases(cases, unit); });
    }
    m_cases->refresh();
    m_cases->show();
    m_cases->raise();
    return m_cases;
}

ToleranceDialog* Form2::openTolerance() {
    if (!m_tolerance) {
        m_tolerance = new ToleranceDialog([this] { return documentProject(); }, this);
        connect(m_tolerance, &ToleranceDialog::tolerancesEdited, this,
                [this](const Tolerances& t) { m_document->setTolerances(t); });
        // The case plot draws the run's bands.
        connect(m_tolerance, &ToleranceDialog::ran, this, [this] {
            if (m_cases) m_cases->setBands(m_tolerance->result());
        });
    }
    m_tolerance->refresh();
    m_tolerance->show();
    m_tolerance->raise();
    return m_tolerance;
}

// The dialog changes the document in two ways: edited measurements and fit settings are stored as
// they are, and applying a diagnosis writes its worn sections under their own name in the undo
// history.
DiagnosisDialog* Form2::openDiagnosis() {
    if (!m_diagnosis) {
        m_diagnosis = new DiagnosisDialog([this] { return documentProject(); }, this);
        connect(m_diagnosis, &DiagnosisDialog::diagnosisEdited, this,
                [this](const std::vector<Measurement>& m, const FitSettings& fit) {
                    m_document->setDiagnosis(m, fit);
                });
        connect(m_diagnosis, &DiagnosisDialog::applied, this, [this](const Project& worn) {
            m_document->applySections(worn, QStringLiteral("износ по измерениям"));
        });
    }
    m_diagnosis->refresh();
    m_diagnosis->show();
    m_diagnosis->raise();
    return m_diagnosis;
}

// Unlike the other tool dialogs this one is not refreshed when it is opened again. It gets the
// stored settings when it is made and when showProject opens a file; in between it keeps what the
// user has set.
StudyDialog* Form2::openStudy() {
    if (!m_study) {
        m_study = new StudyDialog([this] { return documentProject(); }, this);
        if (const auto& settings = m_document->project().study) m_study->showSettings(*settings);
        connect(m_study, &StudyDialog::studyRan, this,
                [this](const StudySettings& settings) { m_document->setStudy(settings); });
    }
    m_study->show();
    m_study->raise();
    return m_study;
}

// An unknown name gives a null pointer, not an error. Names built for chambers without a field
// come here routinely, so callers must test the result.
QLineEdit* Form2::chamberField(const QString& name) const {
    return m_chamberFields.value(name);
}
