// The gland dialog's controls, built part by part, and what its buttons do.
#include "dialogs/gland_dialog.h"
#include "dialogs/gland_dialog_parts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace gland_dialog;

// The order here matters. The build steps come first because the fills need the tables they
// create. The snapshot is taken after both fills, so it holds the dialog's state as loaded. The
// header table's change handler is connected last, so rows loaded by fill do not pass through the
// rename logic.
GlandDialog::GlandDialog(const Project& project, QWidget* parent) : QDialog(parent), m_project(project) {
    setObjectName(QStringLiteral("GlandDialog"));
    setWindowTitle(QStringLiteral("Система уплотнений"));
    auto* layout = new QVBoxLayout(this);
    const HeaderButtons headerButtons = buildHeaders(layout);
    buildConnections(layout);
    buildAirSide(layout);
    buildButtons(layout);
    // The chamber lists are copied per group, at the group's own number, before the tables are
    // filled.
    for (Group g : kGroups)
        m_chambers[int(g)] = project.group(g).chambers;
    fill(project);
    fillOuter(project);
    m_opened = snapshot();

    connectHeaderButtons(headerButtons);
    resize(1100, 760);
}

// Returns the three buttons instead of connecting them: their slots also work on the connection
// table, which does not exist until buildConnections has run.
GlandDialog::HeaderButtons GlandDialog::buildHeaders(QVBoxLayout* layout) {
    auto* headersLabel =
        new QLabel(QStringLiteral("&Коллекторы: фиксированный задаёт давление p; его пар — смесь "
                                  "принятого из камер и взятого из источника (пар t, x или другой "
                                  "коллектор), избыток сбрасывается; охладитель впрыском держит "
                                  "подаваемый пар при уставке. У свободного давление рассчитывается"),
                   this);
    headersLabel->setWordWrap(true);
    layout->addWidget(headersLabel);
    m_headerTable = new QTableWidget(0, HeaderColumns, this);
    m_headerTable->setObjectName(QStringLiteral("tblHeaders"));
    m_headerTable->setAccessibleName(QStringLiteral("Коллекторы системы уплотнений"));
    // The labels are given by position and must follow HeaderColumn: thirteen labels for Id to
    // CondenserT. A column added to the enum needs its label and its tip at the same place.
    m_headerTable->setHorizontalHeaderLabels(
        {QStringLiteral("Обозначение"), QStringLiteral("Название"), QStringLiteral("Свободный"),
         QStringLiteral("p, бар"), QStringLiteral("t источника, °C"), QStringLiteral("x источника"),
         QStringLiteral("Из коллектора"), QStringLiteral("Уставка охладителя, °C"),
         QStringLiteral("Вода впрыска, °C"), QStringLiteral("t мин, °C"), QStringLiteral("t макс, °C"),
         QStringLiteral("Перегрев мин, K"), QStringLiteral("Конденсатор: t выхода, °C")});
    // Indexed by HeaderColumn as well. The first four columns, Id to P, have empty tips, which the
    // loop below skips, so T is the first column with a tooltip.
    const QString tips[HeaderColumns] = {
        {},
        {},
        {},
        {},
        QStringLiteral(
            "Температура пара источника (РОУ, деаэратор), из которого коллектор берёт недостающее"),
        QStringLiteral("Степень сухости пара источника"),
        QStringLiteral("Коллектор, из которого этот берёт пар вместо своего источника (F2 — список)"),
        QStringLiteral(
            "Охладитель на подаче: до какой температуры впрыск охлаждает пар; пусто — охладителя нет"),
        QStringLiteral("Температура воды впрыска охладителя"),
        QStringLiteral("Подаваемый пар холоднее — предупреждение"),
        QStringLiteral("Подаваемый пар горячее — предупреждение"),
        QStringLiteral("Перегрев подаваемого пара над насыщением меньше — предупреждение"),
        QStringLiteral(
            "Охладитель пара уплотнений на этом коллекторе: температура паровоздушной смеси на выходе; "
            "пусто — конденсатора нет")};
    // The header items exist only because setHorizontalHeaderLabels has created them; before that
    // call horizontalHeaderItem would return null.
    for (int c = 0; c < HeaderColumns; ++c)
        if (!tips[c].isEmpty()) m_headerTable->horizontalHeaderItem(c)->setToolTip(tips[c]);
    m_headerTable->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    // The delegate keeps a reference to m_sources, not a copy, so each editor it opens lists what
    // the vector holds at that moment. The table does not own its delegate; the dialog does, as
    // its parent.
    m_headerTable->setItemDelegateForColumn(
        From, new ChoiceDelegate(m_sources, QStringLiteral("Коллектор-источник"), this));
    m_headerTable->installEventFilter(this);
    // Moving onto a cell only moves: typing, F2 or a double click edits it.
    m_headerTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    // The label's & shortcut moves the focus only through a buddy, so it can be set no earlier
    // than the table's creation.
    headersLabel->setBuddy(m_headerTable);
    // Added without a stretch factor, while the connection table and the outer sections' table get
    // 1 each: spare height goes to those two.
    layout->addWidget(m_headerTable);
    auto* headerButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Добавить коллектор"), this);
    add->setObjectName(QStringLiteral("btAddHeader"));
    auto* remove = new QPushButton(QStringLiteral("&Удалить коллектор"), this);
    remove->setObjectName(QStringLiteral("btRemoveHeader"));
    auto* typical = new QPushButton(QStringLiteral("&Типовая схема"), this);
    typical->setObjectName(QStringLiteral("btTypicalLayout"));
    typical->setToolTip(QStringLiteral("Крайняя камера каждого уплотнения — к отсосу, соседняя с ней — к "
                                       "уплотняющему пару, остальные закрыты; недостающие коллекторы "
                                       "добавляются"));
    headerButtons->addWidget(add);
    headerButtons->addWidget(remove);
    headerButtons->addStretch();
    headerButtons->addWidget(typical);
    layout->addLayout(headerButtons);
    return {add, remove, typical};
}

void GlandDialog::buildConnections(QVBoxLayout* layout) {
    auto* connectionsLabel =
        new QLabel(QStringLiteral("&Подключение камер: «задана» — состояние из поля камеры, "
                                  "«закрыта» — без трубы (рассчитывается), или коллектор. "
                                  "Камеры считаются от корпуса наружу; список открывают F2, "
                                  "Enter или Alt+↓"),
                   this);
    connectionsLabel->setWordWrap(true);
    layout->addWidget(connectionsLabel);
    // Seven columns, numbered 0 to 6: kConnection is 4 and the orifice pair kOrificeArea and
    // kOrificeCd are 5 and 6. The labels below must keep that order.
    m_connectionTable = new QTableWidget(0, 7, this);
    m_connectionTable->setObjectName(QStringLiteral("tblConnections"));
    m_connectionTable->setAccessibleName(QStringLiteral("Подключение камер"));
    m_connectionTable->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Уплотнение"),
                                                  QStringLiteral("Камера"), QStringLiteral("Поле камеры"),
                                                  QStringLiteral("Подключение"), QStringLiteral("Дроссель, мм²"),
                                                  QStringLiteral("cd дросселя")});
    m_connectionTable->horizontalHeaderItem(kOrificeArea)
        ->setToolTip(QStringLiteral("Площадь дросселя на трубе от камеры к коллектору; пусто — без дросселя"));
    m_connectionTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // A list opens only when asked for (F2, Enter, Alt+Down, a double click): arrows move.
    m_connectionTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The same list editor as for a header's source, but over m_choices, which also offers the
    // typed and closed states. It writes the key under Qt::UserRole and the title as the text; the
    // code below compares keys, never titles.
    m_connectionTable->setItemDelegateForColumn(
        kConnection, new ChoiceDelegate(m_choices, QStringLiteral("Подключение камеры"), this));
    // The dialog's event filter gets the table's events before the table does. The edit triggers
    // above cover only F2 and the double click of the ways to open the list.
    m_connectionTable->installEventFilter(this);
    connectionsLabel->setBuddy(m_connectionTable);
    layout->addWidget(m_connectionTable, 1);
}

void GlandDialog::buildAirSide(QVBoxLayout* layout) {
    auto* outerLabel =
        new QLabel(QStringLiteral("&Концевые отсеки в машинный зал: от крайней камеры уплотнения "
                                  "наружу. Ниже давления зала через них входит воздух, выше — "
                                  "пар выходит в зал. Пробел отмечает отсек"),
                   this);
    outerLabel->setWordWrap(true);
    layout->addWidget(outerLabel);
    auto* hallRow = new QHBoxLayout;
    // Makes one captioned field in the hall row and returns the edit for a member to keep. The
    // object name is for lookup, the accessible name for assistive technology, and the caption's
    // buddy makes its & shortcut work.
    const auto hallField = [&](const char* name, const QString& label, const QString& accessible) {
        auto* caption = new QLabel(label, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(accessible);
        edit->setMaximumWidth(90);
        caption->setBuddy(edit);
        hallRow->addWidget(caption);
        hallRow->addWidget(edit);
        return edit;
    };
    m_hallP = hallField("edHallP", QStringLiteral("Давление в &зале, бар:"),
                        QStringLiteral("Давление в машинном зале, бар"));
    m_hallT = hallField("edHallT", QStringLiteral("Т&емпература в зале, °C:"),
                        QStringLiteral("Температура в машинном зале, °C"));
    hallRow->addStretch();
    layout->addLayout(hallRow);
    m_outerTable = new QTableWidget(0, OuterColumns, this);
    m_outerTable->setObjectName(QStringLiteral("tblOuterSections"));
    m_outerTable->setAccessibleName(QStringLiteral("Концевые отсеки в машинный зал"));
    // Twelve labels in the order of OuterColumn: four for the seal and its section, seven for the
    // geometry, in columns 4 to 10, and the stepped mark in column 11.
    m_outerTable->setHorizontalHeaderLabels(
        {QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("Крайняя камера"),
         QStringLiteral("Отсек в зал"), QStringLiteral("Зазор, мм"), QStringLiteral("Диаметр вала, мм"),
         QStringLiteral("Толщина гребня, мм"), QStringLiteral("Шаг гребней, мм"), QStringLiteral("µy"),
         QStringLiteral("ky"), QStringLiteral("Число гребней"), QStringLiteral("Ступенчатый")});
    m_outerTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    outerLabel->setBuddy(m_outerTable);
    layout->addWidget(m_outerTable, 1);
    // Connected before the constructor calls fillOuter, unlike the header table's handler, which
    // waits until the filling is done.
    connect(m_outerTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only the seven geometry columns lead to a check, from OuterFirstValue up to but not
        // including OuterStepped: 4 to 10. The whole row is checked again, whichever of its cells
        // changed.
        if (item->column() >= OuterFirstValue && item->column() < OuterStepped) markOuterFaults(item->row());
    });
}

void GlandDialog::buildButtons(QVBoxLayout* layout) {
    // The error line starts empty and sits just above the buttons; word wrap lets a long message
    // grow downwards instead of widening the dialog.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblGlandError"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GlandDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GlandDialog::reject);
}

// Connects what changes the set of headers. A header's id is the key that connection cells and
// From cells store, so removing or renaming a header has to update both tables, and refreshChoices
// runs after the keys are settled.
void GlandDialog::connectHeaderButtons(const HeaderButtons& buttons) {
    connect(buttons.add, &QPushButton::clicked, this, [this] {
        // A free id: "h1", "h2", ...
        QString id;
        // Takes the lowest number not in use: with h1 and h3 in the table, k = 1 is taken and k =
        // 2 gives h2. The search ends because the table has finitely many rows. A row without an
        // Id item counts as not using the name.
        for (int k = 1;; ++k) {
            id = QStringLiteral("h%1").arg(k);
            bool used = false;
            for (int r = 0; r < m_headerTable->rowCount(); ++r)
                used = used || (m_headerTable->item(r, Id) && m_headerTable->item(r, Id)->text() == id);
            if (!used) break;
        }
        addHeader(GlandHeader{.id = id, .p = 1.0});
        // Puts the cursor on the new header's name, ready for typing. This counts on addHeader
        // placing the new row last.
        m_headerTable->setCurrentCell(m_headerTable->rowCount() - 1, Name);
        m_headerTable->setFocus();
    });
    connect(buttons.remove, &QPushButton::clicked, this, [this] {
        const int row = m_headerTable->currentRow();
        // With no current cell currentRow is -1, and there is nothing to remove.
        if (row < 0) return;
        // The id is read before removeRow, which deletes the row's items; the two loops below need
        // it to find the cells that refer to this header.
        const QString id = m_headerTable->item(row, Id)->text();
        m_headerTable->removeRow(row);
        // The headers drawing on it are left without a source; its chambers lose their pipe: they
        // are closed.
        for (int r = 0; r < m_headerTable->rowCount(); ++r)
            if (QTableWidgetItem* from = m_headerTable->item(r, From);
                from && from->data(Qt::UserRole).toString() == id)
                from->setData(Qt::UserRole, QString());
        // Every row is expected to have an item in the connection column; unlike the From cells
        // above, it is not tested for null.
        for (int r = 0; r < m_connectionTable->rowCount(); ++r)
            if (m_connectionTable->item(r, kConnection)->data(Qt::UserRole).toString() == id)
                m_connectionTable->item(r, kConnection)->setData(Qt::UserRole, kClosedKey);
        // Called last, once no cell refers to the removed header any longer.
        refreshChoices();
    });
    connect(buttons.typical, &QPushButton::clicked, this, [this] { applyTypicalLayout(); });
    // Runs for each changed cell of the header table, whether changed by the user or by code,
    // including the setData calls made inside this very slot.
    connect(m_headerTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == Id) {
            // A renamed header keeps its chambers.
            const QString before = item->data(Qt::UserRole).toString(), after = item->text();
            // Also ends the nested call: the setData on the next line changes the item and emits
            // itemChanged again, and by then both values are equal.
            if (before == after) return;
            item->setData(Qt::UserRole, after);
            for (int r = 0; r < m_connectionTable->rowCount(); ++r)
                if (m_connectionTable->item(r, kConnection)->data(Qt::UserRole).toString() == before)
                    m_connectionTable->item(r, kConnection)->setData(Qt::UserRole, after);
            // And the headers drawing on it keep drawing on it.
            for (int r = 0; r < m_headerTable->rowCount(); ++r)
                if (QTableWidgetItem* from = m_headerTable->item(r, From);
                    from && from->data(Qt::UserRole).toString() == before)
                    from->setData(Qt::UserRole, after);
        }
        // Reached after the references have moved to the new id. Changes to From cells made above
        // come back to this slot too, but match neither column and do nothing.
        if (item->column() == Id || item->column() == Name) refreshChoices();
    });
}
