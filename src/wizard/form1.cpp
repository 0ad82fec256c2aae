/*
 * Runs a two-page wizard that describes a turbine and hands it to the scheme window. The first
 * page takes the turbine type, the groups and their flow types; btForwardClick turns them into a
 * new m_draft and shows one tab for each chosen group. btFinishClick then reads the counts into
 * that draft and passes the description to m_scheme. openProject fills the same pages from a file
 * by calling the same handlers, then shows the project itself. The scheme window comes from
 * setSchemeWindow, and its title changes are mirrored here.
 */
#include "wizard/form1.h"

#include "document/project_lock.h"

#include "calc/messages.h"
#include "calc/number_text.h"
#include "geometry/fit_text.h"
#include "model/shared_view.h"
#include "format/project_file.h"
#include "window/settings.h"
#include "routines/control_names.h"
#include "window/form2.h"
#include "window/manual.h"
#include "wizard/updown.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {
// Indexed by the same group number as kGroups, m_checkBoxes, m_types, m_pages and a project's
// groups, so all of them must keep one order.
const QString kGroupNames[3] = {QStringLiteral("ЦНД"), QStringLiteral("ЦСД"), QStringLiteral("ЦВД")};
// The limits storeChamberCount enforces; its message spells them out as 1 to 100 and must change
// with them.
constexpr int kMinChambers = 1;
constexpr int kMaxChambers = 100;

// The parent owns the widget and deletes it, so callers may keep a plain pointer. The position is
// relative to that parent.
template <class W> W* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}
} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    // "[*]" is where Qt shows the mark of unsaved changes; setWindowModified needs it in the
    // title.
    setWindowTitle(QStringLiteral("Новый проект[*]"));
    // F1 opens the manual here too, before there is a scheme with its Справка menu.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { showManual(this); });
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(376, 272);

    PageControl1 = make<QTabWidget>(this, "PageControl1", 0, 0, 376, 272);
    auto* sheet1 = new QWidget;
    sheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* sheet2 = new QWidget;
    sheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(sheet1, QStringLiteral("TabSheet1"));
    PageControl1->addTab(sheet2, QStringLiteral("TabSheet2"));
    // The pages are reached only through "Вперед", never by a tab.
    PageControl1->tabBar()->hide();
    PageControl1->setCurrentIndex(0);

    buildPage1(sheet1);
    buildPage2(sheet2);
    // Captions are fitted last, when the controls have their texts, sizes and font.
    for (QWidget* control : std::initializer_list<QWidget*>{RadioButton1, RadioButton2})
        fitTextToWidth(control);
    for (int g = 0; g < 3; ++g) {
        fitTextToWidth(m_checkBoxes[g]);
        fitTextToWidth(m_types[g]);
    }
}

void Form1::buildPage1(QWidget* page) {
    auto* frame = make<QGroupBox>(page, "RadioGroup1", 8, 16, 161, 89);
    frame->setTitle(QStringLiteral("Тип Турбины"));
    RadioButton1 = make<QRadioButton>(page, "RadioButton1", 16, 40, 113, 17);
    RadioButton1->setText(QStringLiteral("Одноцилиндровая"));
    RadioButton2 = make<QRadioButton>(page, "RadioButton2", 16, 72, 121, 17);
    RadioButton2->setText(QStringLiteral("Многоцилиндровая"));
    // clicked comes from the user only; setChecked does not emit it. Code that selects a radio
    // button must therefore call the Click method itself, as openProject does.
    connect(RadioButton1, &QRadioButton::clicked, this,
            [this] { runGuarded([this] { RadioButton1Click(); }); });
    connect(RadioButton2, &QRadioButton::clicked, this,
            [this] { runGuarded([this] { RadioButton2Click(); }); });

    Panel1 = make<QFrame>(page, "Panel1", 8, 112, 161, 89);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->hide();
    const char* boxNames[3] = {"CheckBox1", "CheckBox2", "CheckBox3"};
    const char* typeNames[3] = {"CNDType", "CSDType", "CVDType"};
    for (int g = 0; g < 3; ++g) {
        // The three rows start at 16, 40 and 64.
        const int top = 16 + 24 * g;
        auto* box = make<QCheckBox>(Panel1, boxNames[g], 8, top, 49, 17);
        box->setText(kGroupNames[g]);
        auto* type = make<QComboBox>(Panel1, typeNames[g], 56, top, 97, 21);
        type->addItems({QStringLiteral("Однопоточный"), QStringLiteral("Двухпоточный"),
                        QStringLiteral("Петлеобразный")});
        type->setCurrentIndex(0);
        // The flow type can be chosen only while its group is ticked; checkBoxClick follows the
        // tick.
        type->setEnabled(false);
        // Runs also when the program changes the check state.
        connect(box, &QCheckBox::toggled, this, [this, g](bool checked) { checkBoxClick(g, checked); });
        m_checkBoxes[g] = box;
        m_types[g] = type;
    }

    btForward = make<QPushButton>(page, "btForward", 24, 216, 75, 25);
    btForward->setText(QStringLiteral("Вперед"));
    btForward->setEnabled(false);
    connect(btForward, &QPushButton::clicked, this, [this] { runGuarded([this] { btForwardClick(); }); });

    // The projects opened or saved last, beside the choices: a double click opens one.
    auto* recentTitle = make<QLabel>(page, "RecentTitle", 184, 16, 177, 15);
    recentTitle->setText(QStringLiteral("Недавние проекты"));
    m_recent = make<QListWidget>(page, "RecentProjects", 184, 34, 177, 171);
    m_recent->setAccessibleName(QStringLiteral("Недавние проекты"));
    recentTitle->setBuddy(m_recent);
    connect(m_recent, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openProject(item->data(Qt::UserRole).toString()); });
    auto* open = make<QPushButton>(page, "btOpenProject", 184, 216, 121, 25);
    open->setText(QStringLiteral("Открыть проект…"));
    connect(open, &QPushButton::clicked, this, [this] { openProjectDialog(); });
    auto* shortcut = new QShortcut(QKeySequence::Open, this);
    // The shortcut belongs to the whole form and would also fire on the second page, where
    // openProject refuses to work; the test limits it to the page with the open button.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (PageControl1->currentIndex() == 0) openProjectDialog();
    });
}

void Form1::openProjectDialog() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Открыть проект"), lastFolder(),
                                     QStringLiteral("Проекты sealcalc (*.json);;Все файлы (*)"));
    if (path.isEmpty()) return;
    // Remembered before the file is read, so the next dialog starts in this folder even if opening
    // fails.
    setLastFolderOf(path);
    openProject(path);
}

void Form1::showRecentProjects() {
    m_recent->clear();
    for (const QString& path : recentProjects()) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_recent);
        // The row shows the file name alone, so the full path travels in the item's data, where
        // the activation handler picks it up.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
}

// Works in a fixed order: refuse if the first page is left or a scheme is built, take the file's
// lock, read the file, replay its choices through the page handlers, then show it. A false return
// happens before the replay, so the pages keep what the user had set.
bool Form1::openProject(const QString& path) {
    if (PageControl1->currentIndex() != 0 || (m_scheme && m_scheme->isBuilt())) {
        showMessage(QStringLiteral("Проект открывается только до построения схемы"));
        return false;
    }
    // A file open in another window is that window's: it comes to the front instead.
    m_openedElsewhere = false;
    if (m_scheme) {
        // The lock is taken before reading. Any answer but Yes ends the attempt without a message
        // from here; m_openedElsewhere records whether another window was raised.
        const ProjectLock::Taken taken = m_scheme->projectLock()->take(path);
        m_openedElsewhere = taken == ProjectLock::Taken::Raised;
        if (taken != ProjectLock::Taken::Yes) return false;
    }
    const ProjectReadResult read = readProjectFile(path);
    if (!read.project) {
        // The project is not going to be shown, so its file must not stay locked by this window.
        if (m_scheme) m_scheme->projectLock()->release();
        showMessage(read.error);
        return false;
    }
    const Project& project = *read.project;
    // The wizard shows the project's turbine, as if it had been described here.
    if (project.singleCylinder) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    } else {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
    for (int g = 0; g < 3; ++g) {
        const ProjectGroup& group = project.groups[g];
        // With a single cylinder RadioButton1Click has already ticked and locked the first box,
        // and btForwardClick ignores the others. Setting a box here also enables its flow type
        // through toggled.
        if (!project.singleCylinder) m_checkBoxes[g]->setChecked(group.present);
        // Relies on the numeric values of FlowType matching the order of the list items, which
        // btForwardClick reads as 0 Single, 1 Double, 2 Loop.
        m_types[g]->setCurrentIndex(int(group.flow));
    }
    // Shows the second page with the tabs and fields that fit these choices. The draft it makes is
    // replaced by makeTurbine below.
    btForwardClick();
    for (int g = 0; g < 3; ++g) {
        const ProjectGroup& group = project.groups[g];
        if (!group.present) continue;
        m_pages[g].count->setText(QString::number(group.cylinders));
        m_pages[g].front->setText(QString::number(group.front));
        m_pages[g].back->setText(QString::number(group.back));
        // A double-flow group has one count for both seals, and btFinishClick reads it from this
        // field; for the other flow types the field is disabled and not read.
        m_pages[g].end->setText(QString::number(group.front));
    }
    // Going on from here describes the opened turbine: its counts, as the pages show them.
    m_draft = makeTurbine(project);
    if (m_scheme) {
        m_scheme->showProject(project, path);
        m_scheme->showScheme();
    }
    return true;
}

// Builds one group's tab with four rows, at 8, 48, 88 and 128. A field's object name is its base
// name plus the prefix, as in "EditCylindCountCND". The tab has no parent until buildPage2 adds it
// to PageControl2.
Form1::GroupPage Form1::buildGroupPage(const QString& prefix) {
    GroupPage page;
    page.tab = new QWidget;
    page.tab->setObjectName(prefix + QStringLiteral("Tab"));
    const QString labels[4] = {QStringLiteral("Число цилиндров"),
                               QStringLiteral("Количество камер переднего концевого уплотнения"),
                               QStringLiteral("Количество камер заднего концевого уплотнения"),
                               QStringLiteral("Количество камер конечного концевого уплотнения")};
    const QString fields[4] = {QStringLiteral("EditCylindCount"), QStringLiteral("EditCamerFront"),
                               QStringLiteral("EditCamerBack"), QStringLiteral("EditCamerEnd")};
    QLineEdit* edits[4];
    for (int row = 0; row < 4; ++row) {
        const int top = 8 + 40 * row;
        auto* label = new QLabel(labels[row], page.tab);
        label->setGeometry(8, top + 3, 284, 15);
        auto* edit = new QLineEdit(page.tab);
        edit->setObjectName(fields[row] + prefix);
        edit->setGeometry(296, top, 40, 21);
        edit->setText(row == 0 ? QStringLiteral("1") : QStringLiteral("2"));
        edits[row] = edit;
        new UpDown(edit, row == 0 ? 1 : 2, row == 0 ? 100 : 15, page.tab);
    }
    page.count = edits[0];
    page.front = edits[1];
    page.back = edits[2];
    page.end = edits[3];
    // Only the fields that "Вперед" enables matter; these are the states of pages never shown.
    const bool isCnd = prefix == QLatin1String("CND");
    for (QLineEdit* e : edits)
        e->setEnabled(!isCnd);
    page.front->setEnabled(false);
    return page;
}

// The scheme window is not owned here. Its title arrives without the "[*]" placeholder, which is
// added before the modified state is set.
void Form1::setSchemeWindow(Form2* scheme) {
    m_scheme = scheme;
    connect(scheme, &Form2::projectTitleChanged, this, [this](const QString& name, bool modified) {
        setWindowTitle(name + QStringLiteral("[*]"));
        setWindowModified(modified);
    });
}

void Form1::buildPage2(QWidget* page) {
    auto* panel = make<QFrame>(page, "Panel2", 0, 8, 361, 201);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PageControl2 = make<QTabWidget>(panel, "PageControl2", 2, 2, 359, 197);
    for (int g = 0; g < 3; ++g) {
        m_pages[g] = buildGroupPage(QLatin1String(groupPrefix(kGroups[g])));
        PageControl2->addTab(m_pages[g].tab, kGroupNames[g]);
    }
    btFinish = make<QPushButton>(page, "btFinish", 24, 216, 75, 25);
    btFinish->setText(QStringLiteral("Готово"));
    connect(btFinish, &QPushButton::clicked, this, [this] { runGuarded([this] { btFinishClick(); }); });
    btBack = make<QPushButton>(page, "btBack", 112, 216, 75, 25);
    btBack->setText(QStringLiteral("Назад"));
    // Going back leaves the entered counts in their fields; the next "Вперед" starts a new draft
    // from the choices made by then.
    connect(btBack, &QPushButton::clicked, this, [this] {
        PageControl1->setCurrentIndex(0);
        btForward->setFocus(Qt::OtherFocusReason);
    });
}

// The recent list is refilled on each show, so projects opened or saved meanwhile appear in it.
void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showRecentProjects();
    // Only the first show centres the window; later ones leave it where the user moved it. The
    // frame is measured, title bar included, so the whole window is centred and not just its
    // contents.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // The keyboard starts on the first choice of the first page.
        RadioButton1->setFocus(Qt::OtherFocusReason);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the wizard ends the program: changes to the project are saved or given up first.
    if (m_scheme && !m_scheme->maybeSave()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // The base class has the last word on the event, so closed() is sent only when the window
    // really closes.
    if (event->isAccepted()) emit closed();
}

void Form1::checkBoxClick(int group, bool checked) {
    m_types[group]->setEnabled(checked);
}

// The single cylinder is described by the first group: its box is ticked and locked. The other
// groups are only hidden and keep their ticks, so btForwardClick must not look at them in this
// mode.
void Form1::RadioButton1Click() {
    Panel1->show();
    btForward->setEnabled(true);
    m_checkBoxes[0]->setChecked(true);
    m_checkBoxes[0]->setEnabled(false);
    m_checkBoxes[0]->show();
    m_checkBoxes[1]->hide();
    m_checkBoxes[2]->hide();
    m_types[1]->hide();
    m_types[2]->hide();
}

// Undoes the lock left by RadioButton1Click and clears the forced tick, so the first group is a
// free choice again. Ticks in the other two boxes stay as they were.
void Form1::RadioButton2Click() {
    Panel1->show();
    btForward->setEnabled(true);
    m_checkBoxes[0]->setChecked(false);
    m_checkBoxes[0]->setEnabled(true);
    for (int g = 0; g < 3; ++g)
        m_checkBoxes[g]->show();
    m_types[1]->show();
    m_types[2]->show();
}

void Form1::btForwardClick() {
    // Starts all false, and stays so if neither radio button is checked, which the test below then
    // refuses.
    std::array<bool, 3> chosen{};
    if (RadioButton1->isChecked()) {
        chosen[0] = m_checkBoxes[0]->isChecked();
    } else if (RadioButton2->isChecked()) {
        for (int g = 0; g < 3; ++g)
            chosen[g] = m_checkBoxes[g]->isChecked();
    }
    // A turbine without groups has nothing to draw or compute.
    if (std::none_of(chosen.begin(), chosen.end(), [](bool c) { return c; })) {
        showMessage(QStringLiteral("Не выбрана ни одна группа цилиндров: отметьте ЦНД, ЦСД или ЦВД"));
        return;
    }
    // A new turbine each time, so groups chosen on an earlier pass do not linger. Groups not
    // chosen now stay empty, and btFinishClick skips them.
    m_draft = std::make_shared<TTurbine>();
    // All tabs are hidden first, so only those of the groups chosen this time come back.
    for (int g = 0; g < 3; ++g)
        PageControl2->setTabVisible(g, false);

    int firstShown = -1;
    for (int g = 0; g < 3; ++g) {
        if (!chosen[g]) continue;
        const int item = m_types[g]->currentIndex();
        // A double-flow cylinder has equal seals at both ends and takes one count from the end
        // field. Item 1 enables end and disables front and back; items 0 and 2 do the opposite.
        const bool two = item == 1;
        groupCylinder(*m_draft, kGroups[g]) = makeCylinder(item == 1   ? FlowType::Double
                                                           : item == 2 ? FlowType::Loop
                                                                       : FlowType::Single);
        const GroupPage& page = m_pages[g];
        page.count->setEnabled(true);
        page.front->setEnabled(!two);
        page.back->setEnabled(!two);
        page.end->setEnabled(two);
        PageControl2->setTabVisible(g, true);
        if (firstShown < 0) firstShown = g;
    }
    if (firstShown >= 0) PageControl2->setCurrentIndex(firstShown);
    PageControl1->setCurrentIndex(1);
}

// Writes target only after both checks pass, so a refused entry leaves the draft's old count in
// place. False tells btFinishClick to stop.
bool Form1::storeChamberCount(QLineEdit* field, std::int32_t& target, const QString& fieldTitle) {
    const std::int32_t value = textToInteger(field->text());
    // Once the scheme is built a count may only be repeated: with 4 stored, 4 passes and 6 is
    // refused. This check comes first, so a changed count gets this message even if it is also out
    // of range.
    if (m_scheme && m_scheme->isBuilt() && value != target) {
        showMessage(QStringLiteral("Схема уже построена: число камер изменить нельзя"));
        m_scheme->showScheme();
        return false;
    }
    if (value < kMinChambers || value > kMaxChambers) {
        showMessage(fieldTitle + QStringLiteral(": число камер должно быть от 1 до 100"));
        return false;
    }
    target = value;
    return true;
}

// Copies the fields into the draft group by group and stops at the first refused count. Values
// stored before that remain in the draft, but the scheme window is not told; it receives the
// description only when all groups have passed.
void Form1::btFinishClick() {
    if (!m_draft) return;
    for (int g = 0; g < 3; ++g) {
        TCylinder* cylinder = groupCylinder(*m_draft, kGroups[g]).get();
        if (!cylinder) continue;
        const GroupPage& page = m_pages[g];
        cylinder->CylindCount = textToInteger(page.count->text());
        const QString group = groupTitle(kGroups[g]) + QStringLiteral(", ");
        // The class made by makeCylinder decides which fields count: one shared number for two
        // flows, separate back and front numbers otherwise.
        if (auto* two = dynamic_cast<TTwoFlowCylinder*>(cylinder)) {
            if (!storeChamberCount(page.end, two->CamerEnd, group + QStringLiteral("оба уплотнения"))) return;
        } else if (auto* one = dynamic_cast<TOneFlowCylinder*>(cylinder)) {
            if (!storeChamberCount(page.back, one->CamerBack, group + sealTitle(Seal::Back))) return;
            if (!storeChamberCount(page.front, one->CamerFront, group + sealTitle(Seal::Front))) return;
        }
    }
    // The draft holds the groups but not the wizard's choice of turbine type, so the radio
    // button's state is passed along with it.
    if (m_scheme) m_scheme->describeTurbine(describedProject(m_draft.get(), RadioButton1->isChecked()));
}
