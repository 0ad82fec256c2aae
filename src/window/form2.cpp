#include "window/form2.h"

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
#include "format/file_io.h"
#include "analyses/gland_output.h"
#include "format/project_file.h"
#include "window/settings.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"
#include "routines/group_run.h"
#include "dialogs/cases_dialog.h"
#include "dialogs/diagnosis_dialog.h"
#include "document/document.h"
#include "window/manual.h"
#include "window/message_list.h"
#include "document/project_lock.h"
#include "dialogs/properties_dialog.h"
#include "report/report.h"
#include "scheme/result_grids.h"
#include "dialogs/study_dialog.h"
#include "dialogs/tolerance_dialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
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
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

Form2::Form2(QWidget* parent) : SchemeView(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Новый проект[*]"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    buildProjectMenu(menu);
    m_document = new Document(this);
    buildEditMenu(menu);
    followDocument();
    QMenu* calculation = buildCalculationMenu(menu);
    buildHelpMenu(menu);
    layout->setMenuBar(menu);
    buildSchemeArea(layout, calculation);
    buildPanels(layout);

    // Another start of the program asked for this window's file: the window comes forward.
    m_projectLock = new ProjectLock(this);
    connect(m_projectLock, &ProjectLock::raiseRequested, this, [this] {
        if (isBuilt()) showScheme();
    });
    // Key preview: F5 reaches the window wherever the focus is.
    qApp->installEventFilter(this);
}

void Form2::buildProjectMenu(QMenuBar* menu) {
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
}

void Form2::buildEditMenu(QMenuBar* menu) {
    QMenu* editMenu = menu->addMenu(QStringLiteral("Пр&авка"));
    editMenu->setObjectName(QStringLiteral("menuEdit"));
    QAction* undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    // "Отменить: система уплотнений", as Russian reads it, not the stack's "Отменить система уплотнений".
    for (const auto& [action, verb, changed] :
         {std::tuple{undo, QStringLiteral("Отменить"), &QUndoStack::undoTextChanged},
          std::tuple{redo, QStringLiteral("Повторить"), &QUndoStack::redoTextChanged}})
        connect(m_document->undoStack(), changed, action, [action = action, verb = verb](const QString& text) {
            action->setText(text.isEmpty() ? verb : QStringLiteral("%1: %2").arg(verb, text));
        });
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editMenu->addAction(undo);
    editMenu->addAction(redo);
}

void Form2::followDocument() {
    connect(m_document, &Document::solveRestored, this, [this] { m_solveRestored = true; });
    connect(m_document->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (std::exchange(m_solveRestored, false)) {
            // Undoing or redoing a solve shows what the states it restores give, as Ctrl+F5 did.
            showRestoredSolve();
        } else if (m_lastGland) {
            // A solve describes the document it was made for, not an edited one.
            m_lastGland.reset();
            if (m_glandDock && m_glandDock->isVisible()) showGlandTotals();
            m_picture->update();
        }
        m_changesGivenUp = false;
        updateProjectState();
    });
    connect(m_document, &Document::chamberChanged, this, &Form2::showDocumentChamber);
    connect(m_document, &Document::sectionChanged, this, &Form2::showDocumentSection);
    connect(m_document, &Document::inletChanged, this, &Form2::showDocumentInlet);
    connect(m_document, &Document::glandChanged, this, [this] {
        // A connection changed can change what a field shows (a solved state dropped with it).
        showDocumentChambers();
        updateChamberLooks();
        m_picture->update();
        if (m_cases) m_cases->refresh(); // a header gone or added: the case table's columns
    });
    connect(m_document, &Document::casesChanged, this, [this] {
        if (m_cases) m_cases->refresh();
    });
    connect(m_document, &Document::leakageModelChanged, this, [this] { showLeakageModel(); });
}

QMenu* Form2::buildCalculationMenu(QMenuBar* menu) {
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
        m_modelActions[int(model)] = a;
        connect(a, &QAction::triggered, this, [this, model = model] {
            // What is typed goes with the choice, as one step.
            m_document->beginAction(QStringLiteral("правка схемы"));
            commitEdits();
            m_document->setLeakageModel(model);
            m_document->endAction();
            updateProjectState();
        });
    }
    showLeakageModel();
    return calculation;
}

void Form2::buildHelpMenu(QMenuBar* menu) {
    QMenu* help = menu->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* manual = help->addAction(QStringLiteral("&Руководство"));
    manual->setObjectName(QStringLiteral("actManual"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, [this] { showManual(this); });
    QAction* about = help->addAction(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
}

void Form2::buildSchemeArea(QVBoxLayout* layout, QMenu* calculation) {
    // The scheme, with the message list docked beside it.
    m_main = new QMainWindow(this);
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
    QAction* showMessages = m_messageList->toggleViewAction();
    showMessages->setText(QStringLiteral("Сооб&щения расчёта"));
    showMessages->setObjectName(QStringLiteral("actShowMessages"));
    calculation->addSeparator();
    calculation->addAction(showMessages);
    layout->addWidget(m_main, 1);
}

void Form2::buildPanels(QVBoxLayout* layout) {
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
    connect(m_geometry, &GeometryPanel::edited, this, [this] { panelEdited(); });
    connect(m_inlet, &InletPanel::edited, this, [this] { panelEdited(); });
    connect(
        m_geometry, &GeometryPanel::sectionStored, this,
        [this](Group g, int n, const TSealGeometry& record) { m_document->setSection(g, n, record, true); });
    connect(m_inlet, &InletPanel::inletStored, this, [this](Group g, Seal seal, const TSteamState& state) {
        m_document->setInlet(g, seal, inletState(state));
    });
    m_panelStrip->setWidget(panels);
    layout->addWidget(m_panelStrip);
    m_geometry->hide();
    m_inlet->hide();
    updatePanelStrip();
}

Form2::~Form2() {
    qApp->removeEventFilter(this);
    // The document goes after this window's part of the object: it must not call back.
    m_document->undoStack()->disconnect(this);
    m_document->disconnect(this);
    // Fields losing their focus as they go must not call back into a window half gone.
    for (QLineEdit* field : chamberFieldList())
        field->disconnect(this);
    // The grids go with the window.
    if (isBuilt()) {
        FrontGrids.clear();
        BackGrids.clear();
    }
}

void Form2::setChartWindows(QDialog* uy, QDialog* ky) {
    m_geometry->setChartWindows(uy, ky);
}

void Form2::showScheme() {
    if (!isVisible()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        showMaximized();
    }
    raise();
    activateWindow();
}

bool Form2::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

void Form2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Some platforms (the offscreen one among them) may not activate a window that is shown.
    FormActivate();
}

void Form2::takeBackFocus() {
    // Another dialog still open keeps the keyboard.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || !isVisible()) return;
    if (QWidget* active = QApplication::activeWindow(); active && active != this && active->isVisible() &&
                                                        active->parentWidget() && active->parentWidget()->window() == this)
        return;
    activateWindow();
    QWidget* last = focusWidget();
    if (last && last->isVisible() && last->isEnabled())
        last->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_scroll->setFocus(Qt::ActiveWindowFocusReason);
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // A dialog opened from this window (its own, or a message box while it was active) gives
        // the keyboard back when it closes, so that the window's shortcuts work again.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        const bool ours = dialog->parentWidget() ? dialog->parentWidget()->window() == this
                                                 : QApplication::activeWindow() == this;
        if (event->type() == QEvent::Show && ours) dialog->setProperty("sealcalcReturnsFocus", true);
        if (event->type() == QEvent::Hide && dialog->property("sealcalcReturnsFocus").toBool())
            QTimer::singleShot(0, this, [this] { takeBackFocus(); });
        return false;
    }
    if ((watched == m_geometry || watched == m_inlet) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updatePanelStrip();
        return false;
    }
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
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
    if (!m_f5Announced) return false;
    m_f5Announced = false;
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

void Form2::FormKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != kVirtualKeyF5) return;
    Calculate();
}

void Form2::Calculate() {
    // What is typed in a chamber field is the document's before it is computed.
    commitEdits();
    computeDocument();
}

void Form2::computeDocument() {
    // Every message of the run goes to the list too; the boxes only when the engineer has them.
    m_messageList->clear();
    m_lastMessages.clear();
    const bool boxes = !m_messageList->listOnly();
    MessageHandler shown;
    shown = setMessageHandler([this, boxes, &shown](MessageKind kind, const QString& text) {
        if (const ResultMessage* m = m_showing)
            m_messageList->add(messageContext(), text, messagePlace(*m), int(m->group), m->chamber,
                               m->section);
        else
            m_messageList->add(messageContext(), text);
        m_lastMessages.append({messageContext(), text});
        if (boxes && shown) shown(kind, text);
    });
    runGuarded([this] {
        m_lastRun = runProject(m_document->project());
        showRun(*m_lastRun);
    });
    setMessageHandler(shown);
    if (m_messageList->count() > 0) m_messageList->show();
    m_picture->update();
}

void Form2::showRun(const TurbineResult& run) {
    size_t message = 0;
    for (const GroupResult& r : run.groups) {
        const int gridIndex = groupPosition(Turbine.get(), r.group) - 1;
        for (Seal seal : {Seal::Front, Seal::Back}) {
            const GridLayout grid = GridLayout::of(seal, r.front, r.back);
            for (int n = grid.first(); n < grid.first() + grid.count; ++n) {
                if (r.sections[n].computed)
                    setCellText(seal, gridIndex, grid.sectionColumn(n), 1, formatResult(r.sections[n].g));
                if (r.chambers[n].flow)
                    setCellText(seal, gridIndex, grid.chamberColumn(n), 1, formatResult(*r.chambers[n].flow));
            }
        }
        for (int n = 0; n < int(r.sections.size()); ++n) {
            if (!r.sections[n].computed) continue;
            const Seal seal = n < r.front ? Seal::Front : Seal::Back;
            const QString field = controlName(r.group, ControlKind::Field, n);
            markSection(seal, field, r.sections[n].mark);
            markChoked(seal, field, r.sections[n].choked);
        }
        for (int n = 0; n < int(r.chambers.size()); ++n) {
            const QString field = controlName(r.group, ControlKind::Field, n);
            if (r.chambers[n].mark)
                markChamber(field, *r.chambers[n].mark);
            else if (r.chambers[n].flow)
                clearChamberMark(field); // closed, or nothing through its pipe
        }
        // The group's messages, each seal's under its name, after its results are on the scheme.
        while (message < run.messages.size() && run.messages[message].group == r.group) {
            const Seal seal = run.messages[message].seal;
            const MessageScope scope(groupTitle(r.group) + QStringLiteral(", ") + sealTitle(seal));
            for (; message < run.messages.size() && run.messages[message].group == r.group &&
                   run.messages[message].seal == seal;
                 ++message) {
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
            OnBtnClick(button); // the section's geometry in its panel
        }
    }
}

void Form2::updatePanelStrip() {
    const bool shown = !m_geometry->isHidden() || !m_inlet->isHidden();
    m_panelStrip->setVisible(shown);
    const bool narrow = width() < kPanelStripWidth;
    m_panelStrip->setHorizontalScrollBarPolicy(narrow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = narrow ? m_panelStrip->horizontalScrollBar()->sizeHint().height() : 0;
    m_panelStrip->setFixedHeight(90 + bar);
}

void Form2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePanelStrip();
}

void Form2::scrollToFirstBody() {
    const std::vector<Group> groups = presentGroups(Turbine.get());
    if (groups.empty()) return;
    const auto* body = m_picture->findChild<QPushButton*>(controlName(groups.front(), ControlKind::Button));
    if (!body) return;
    const QPoint centre = body->geometry().center();
    m_scroll->horizontalScrollBar()->setValue(centre.x() - m_scroll->viewport()->width() / 2);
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

void Form2::showLeakageModel() {
    m_modelActions[int(m_document->project().leakageModel)]->setChecked(true);
}

void Form2::FormActivate() {
    // Only a window that has been handed a turbine builds; it builds once.
    if (m_built || !Turbine) return;
    BuildScheme();
    m_geometry->writeTitles();
    showDocument();
    updateProjectState();
    // The first group's body in view, once the window has its size.
    scrollToFirstBody();
    QTimer::singleShot(0, this, [this] { scrollToFirstBody(); });
}
