#include "scheme/form2.h"

#include "calc/control_names.h"
#include "calc/group_run.h"
#include "calc/messages.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "geometry/virtual_keys.h"
#include "model/turbine.h"
#include "project/file_io.h"
#include "project/project_file.h"
#include "scheme/message_list.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

SchemePicture::SchemePicture(Canvas& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas) {
    setObjectName(QStringLiteral("Image1"));
    setAutoFillBackground(false);
}

void SchemePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (devicePixelRatioF() > 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas.replay(painter);
    } else {
        painter.drawImage(0, 0, m_canvas.image());
    }
}

Form2::Form2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("1"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    QAction* save = menu->addMenu(QStringLiteral("Проект"))->addAction(QStringLiteral("Сохранить проект…"));
    save->setObjectName(QStringLiteral("actSaveProject"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { saveProjectAs(); });
    QMenu* calculation = menu->addMenu(QStringLiteral("Расчёт"));
    // F5 stays the window's key (it goes on to the focused control); the menu only names it.
    QAction* calculate = calculation->addAction(QStringLiteral("Рассчитать\tF5"));
    calculate->setObjectName(QStringLiteral("actCalculate"));
    connect(calculate, &QAction::triggered, this, [this] { Calculate(); });
    QMenu* models = calculation->addMenu(QStringLiteral("Модель утечки"));
    auto* modelGroup = new QActionGroup(this);
    m_modelMethod = models->addAction(QStringLiteral("по методике"));
    m_modelCritical = models->addAction(QStringLiteral("с учётом критического режима"));
    m_modelMethod->setObjectName(QStringLiteral("actModelMethod"));
    m_modelCritical->setObjectName(QStringLiteral("actModelCritical"));
    for (QAction* a : {m_modelMethod, m_modelCritical}) {
        a->setCheckable(true);
        modelGroup->addAction(a);
    }
    connect(m_modelMethod, &QAction::triggered, this, [] { LeakageModelChoice = LeakageModel::Method; });
    connect(m_modelCritical, &QAction::triggered, this, [] { LeakageModelChoice = LeakageModel::Critical; });
    showLeakageModel();
    layout->setMenuBar(menu);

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
    m_messageList->hide();
    QAction* showMessages = m_messageList->toggleViewAction();
    showMessages->setText(QStringLiteral("Сообщения расчёта"));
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
    m_panelStrip->setWidget(panels);
    layout->addWidget(m_panelStrip);
    m_geometry->hide();
    m_inlet->hide();
    updatePanelStrip();

    // Key preview: F5 reaches the window wherever the focus is.
    qApp->installEventFilter(this);
}

Form2::~Form2() {
    qApp->removeEventFilter(this);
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

bool Form2::eventFilter(QObject* watched, QEvent* event) {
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
    // Every message of the run goes to the list too; the boxes only when the engineer has them.
    m_messageList->clear();
    const bool boxes = !m_messageList->listOnly();
    MessageHandler shown;
    shown = setMessageHandler([this, boxes, &shown](MessageKind kind, const QString& text) {
        m_messageList->add(messageContext(), text);
        if (boxes && shown) shown(kind, text);
    });
    runGuarded([this] { RecalculateAll(*this); });
    setMessageHandler(shown);
    if (m_messageList->count() > 0) m_messageList->show();
    m_picture->update();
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

void Form2::OnInsideBtnClick(QPushButton* sender) {
    runGuarded([&] {
        m_inlet->OnInsideBtnClick(sender->objectName());
        m_geometry->hide();
        m_inlet->show();
    });
}

void Form2::OnBtnClick(QPushButton* sender) {
    runGuarded([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        m_inlet->hide();
        m_geometry->OnBtnClick(sender->objectName());
    });
}

void Form2::saveProjectAs() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить проект"), QString(),
                                                QStringLiteral("Проекты sealcalc (*.json)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    saveProject(path);
}

bool Form2::saveProject(const QString& path) {
    bool saved = false;
    runGuarded([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        if (!m_geometry->isHidden() && !m_geometry->ApplyGeometry(m_geometry->CurBtnName())) return;
        const Project project = projectFromModel(
            [this](Group g, int n) { return fieldText(controlName(g, ControlKind::Field, n)); });
        if (const auto failure = writeFileAtomically(path, writeProject(project))) {
            ::showMessage(QStringLiteral("Не удалось сохранить проект в файл «%1»: %2").arg(path, *failure));
            return;
        }
        saved = true;
    });
    return saved;
}

void Form2::showProject(const Project& project) {
    showLeakageModel();
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.groups[int(g)];
        for (int n = 0; n < group.chambers.size(); ++n)
            if (auto* field = m_picture->findChild<QLineEdit*>(controlName(g, ControlKind::Field, n)))
                field->setText(group.chambers[n]);
        for (int n = 0; n < int(group.stored.size()); ++n)
            if (group.stored[n])
                WriteResultCell(*this, n, groupPosition(Turbine.get(), g) - 1,
                                groupCylinder(Turbine.get(), g), group.sections[n].FinCount, 0, 0);
    }
}

StringGrid* Form2::grid(Seal seal, int gridIndex) const {
    const auto& grids = seal == Seal::Front ? FrontGrids : BackGrids;
    if (gridIndex < 0 || gridIndex >= int(grids.size())) return nullptr;
    return static_cast<StringGrid*>(grids[gridIndex]);
}

QString Form2::fieldText(const QString& name) const {
    const auto* field = m_picture->findChild<QLineEdit*>(name);
    return field ? field->text() : QString();
}

int Form2::gridColumnCount(Seal seal, int gridIndex) const {
    const StringGrid* g = grid(seal, gridIndex);
    return g ? g->columnCount() : 0;
}

QString Form2::cellText(Seal seal, int gridIndex, int column, int row) const {
    StringGrid* g = grid(seal, gridIndex);
    return g ? g->cell(column, row) : QString();
}

void Form2::setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) {
    if (StringGrid* g = grid(seal, gridIndex)) g->setCell(column, row, text);
}

void Form2::markSection(Seal seal, const QString& chamberField, FlowMark mark) {
    const auto* field = m_picture->findChild<QLineEdit*>(chamberField);
    if (!field) return;
    const int L = field->x(), T = field->y();
    if (seal == Seal::Front) {
        if (mark == FlowMark::Right)
            DrawArrowRight(L + 30, T - 30);
        else if (mark == FlowMark::Left)
            DrawArrowLeft(L + 70, T - 30);
        else {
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
    const auto* field = m_picture->findChild<QLineEdit*>(chamberField);
    if (!field) return;
    const int x = field->x() + field->width() / 2, y = field->y();
    if (mark == ChamberMark::Down)
        DrawArrowDown(x, y - 75);
    else
        DrawArrowUp(x, y - 60);
    m_picture->update();
}

QRect Form2::chokedMarkRect(Seal seal, const QString& chamberField) const {
    const auto* field = m_picture->findChild<QLineEdit*>(chamberField);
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
    m_canvas.fillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (choked)
        m_canvas.text(r.left(), r.top(), r.right() + 1, r.bottom() + 1, QStringLiteral("кр"), Qt::red);
    m_picture->update();
}

void Form2::showLeakageModel() {
    (LeakageModelChoice == LeakageModel::Critical ? m_modelCritical : m_modelMethod)->setChecked(true);
}
