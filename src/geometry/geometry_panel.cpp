/*
 * Edits one seal section at a time in row 1 of a seven-column grid, with two radio buttons for the
 * seal type. A button's name selects the record: the group is found in the name and the section
 * index is its trailing digits. A click first stores the section on show, then loads the next one
 * and keeps a snapshot of the texts and type it displayed. Storing compares the cells with that
 * snapshot, so rounded display text never replaces an untouched value. The panel changes only
 * copies of records and hands them out through sectionStored.
 */
#include "geometry/geometry_panel.h"

#include "calc/geometry_rules.h"
#include "routines/control_names.h"
#include "routines/group_run.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "geometry/fit_text.h"
#include "geometry/string_grid.h"
#include "model/turbine.h"

#include <QAbstractItemDelegate>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {
// The section record a button name stands for, or null when there is none.
const TSealGeometry* sectionRecord(const QString& buttonName) {
    const auto group = findGroupInName(buttonName);
    if (!group) return nullptr;
    const auto& seals = groupSeals(*group);
    const int n = GeometryPanel::SectionNumber(buttonName);
    // Names without trailing digits give -1 and end here too. The pointer returned leads into the
    // group's own list, so use it or copy it before that list can change.
    if (n < 0 || n >= int(seals.size())) return nullptr;
    return &seals[n];
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int left, int top,
                        int width) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, top, width, 25);
    return b;
}
} // namespace

GeometryPanel::GeometryPanel(SchemePort& scheme, QWidget* parent) : QFrame(parent), m_scheme(scheme) {
    setObjectName(QStringLiteral("Panel1"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedHeight(90);

    StringGrid1 = new StringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(2, 2, 879, 79);
    StringGrid1->setColumnCount(7);
    StringGrid1->setRowCount(2);
    StringGrid1->setFixedRow(true);
    const int widths[7] = {127, 198, 117, 175, 48, 45, 112};
    for (int c = 0; c < 7; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->setRowHeight(0, 24);
    StringGrid1->setRowHeight(1, 24);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setWordWrap(true);
    StringGrid1->setColumnSizing(true);
    StringGrid1->viewport()->setMouseTracking(true);
    // A value the formula cannot take shows in red, its rule in the tooltip.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Row 0 holds the headings, so writing titles starts no check.
        if (item->row() == 1) markFaults();
    });

    auto* frame = new QGroupBox(QStringLiteral("Выбор уплотнения"), this);
    frame->setObjectName(QStringLiteral("RadioGroup1"));
    frame->setGeometry(888, 0, 145, 81);
    // The frame line runs through the middle of the caption, as in the old panel: drawn below
    // the caption it would cross the first radio button, which stands 16 pixels down.
    frame->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
        " top: -1px; padding: 0px 2px; }"));
    // The radio buttons are children of the panel, not of the group box, so their positions are
    // panel coordinates. Sharing one parent is also what makes them exclude each other. They are
    // created after the box and therefore lie above it.
    RadioButton1 = new QRadioButton(QStringLiteral("Ступенчатое"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(904, 16, 113, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("Прямоточное"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(904, 40, 113, 17);
    RadioButton1->setChecked(true);
    fitTextToWidth(RadioButton1);
    fitTextToWidth(RadioButton2);

    auto* b1 = makeButton(this, "Button1", QStringLiteral("Сохранить шаблон"), 1040, 0, 105);
    auto* b2 = makeButton(this, "Button2", QStringLiteral("Загрузить шаблон"), 1040, 32, 105);
    auto* b3 = makeButton(this, "Button3", QStringLiteral("График µy"), 1152, 0, 121);
    auto* b4 = makeButton(this, "Button4", QStringLiteral("График ky"), 1152, 32, 121);
    connect(b1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(b2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });
    connect(b3, &QPushButton::clicked, this, [this] { runGuarded([this] { Button3Click(); }); });
    connect(b4, &QPushButton::clicked, this, [this] { runGuarded([this] { Button4Click(); }); });
    // Below the buttons, in space the panel leaves free.
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("GeometryTitle"));
    m_title->setGeometry(1040, 64, 400, 17);
    // The delegate emits commitData when a cell editor hands over its text, so cells filled by
    // setCell do not count as edits. The connection is to the delegate in place now; one set later
    // would need its own.
    connect(StringGrid1->itemDelegate(), &QAbstractItemDelegate::commitData, this, &GeometryPanel::edited);
    StringGrid1->installEventFilter(this);
    // clicked comes from the user and not from setChecked, so LoadGeometry can set the seal type
    // without reporting an edit.
    connect(RadioButton1, &QRadioButton::clicked, this, &GeometryPanel::edited);
    connect(RadioButton2, &QRadioButton::clicked, this, &GeometryPanel::edited);
    auto* kyButton = makeButton(this, "btKyFromChart", QStringLiteral("ky по графику"), 1280, 32, 121);
    connect(kyButton, &QPushButton::clicked, this, [this] { runGuarded([this] { kyFromChart(); }); });
}

void GeometryPanel::markFaults() {
    TSealGeometry typed;
    bool numbers[7] = {};
    for (int c = 0; c < 7; ++c) {
        const QTableWidgetItem* item = StringGrid1->item(1, c);
        // Columns count from 0 and record fields from 1. A cell that is no number leaves its field
        // at the default, and numbers[c] keeps any rule broken by that default from being shown.
        const auto value = parseFloat(item ? item->text() : QString(), decimalSeparator());
        numbers[c] = value.has_value();
        if (value) typed.value(c + 1) = *value;
    }
    QString rules[7];
    for (const GeometryFault& f : geometryFaults(typed))
        if (numbers[f.field - 1]) rules[f.field - 1] = f.rule;
    // Colouring an item raises itemChanged, which is connected to this method; without the blocker
    // it would call itself again.
    const QSignalBlocker quiet(StringGrid1);
    for (int c = 0; c < 7; ++c) {
        QTableWidgetItem* item = StringGrid1->item(1, c);
        if (!item) continue;
        // An empty brush gives the cell back its normal colours once the value is corrected.
        item->setBackground(rules[c].isEmpty() ? QBrush() : QBrush(QColor(0xff, 0xc8, 0xc8)));
        item->setForeground(rules[c].isEmpty() ? QBrush() : QBrush(QColor(0xb0, 0x00, 0x00)));
        item->setToolTip(rules[c].isEmpty() ? QString() : QStringLiteral("Недопустимо: ") + rules[c]);
    }
}

void GeometryPanel::setChartWindows(QDialog* uy, QDialog* ky) {
    // The windows are only borrowed. A null one leaves its chart button without effect.
    m_uyChart = uy;
    m_kyChart = ky;
}

void GeometryPanel::writeTitles() {
    // Column c shows field c + 1 of the record. ApplyGeometry and kyFromChart rely on this order
    // through fixed column numbers, so moving a title means changing them as well.
    const QString titles[7] = {QStringLiteral("Радиальный зазор,мм"),
                               QStringLiteral("Диаметр вала под уплотнением,мм"),
                               QStringLiteral("Толщина гребня,мм"),
                               QStringLiteral("Расстояние между гребнями,мм"),
                               QStringLiteral("µy"),
                               QStringLiteral("ky"),
                               QStringLiteral("Число гребней,шт")};
    for (int c = 0; c < 7; ++c)
        StringGrid1->setCell(c, 0, titles[c]);
}

int GeometryPanel::SectionNumber(const QString& buttonName) {
    // Every trailing digit counts, so that seals of many chambers keep their numbers apart.
    qsizetype start = buttonName.size();
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to 0-9. A name ending
    // in "n12" gives 12, not 2.
    while (start > 0 && buttonName.at(start - 1).isDigit() && buttonName.at(start - 1).unicode() < 128)
        --start;
    const QString digits = buttonName.mid(start);
    if (digits.isEmpty()) return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // A number too large for int gives -1, the same answer as no digits at all.
    return ok ? n : -1;
}

void GeometryPanel::OnBtnClick(const QString& buttonName) {
    // The panel's own state, not whether the window happens to be on the screen.
    if (!isHidden() && !ApplyGeometry(m_curBtnName)) return;
    // Changed only after the store has succeeded: on a bad cell the panel stays with the old
    // section and its typing.
    m_curBtnName = buttonName;
    if (const auto group = findGroupInName(buttonName))
        m_title->setText(controlTitle(*group, ControlKind::Button, SectionNumber(buttonName),
                                      frontCount(groupCylinder(Turbine.get(), *group))));
    show();
    LoadGeometry(m_curBtnName);
}

bool GeometryPanel::ApplyGeometry(const QString& buttonName) {
    const TSealGeometry* shown = sectionRecord(buttonName);
    // Nothing to store counts as success, so an empty name does not hold up the caller.
    if (!shown) return true;
    const Group group = *findGroupInName(buttonName);
    const int n = SectionNumber(buttonName);
    // Text in an open editor must reach its cell before the cells are compared and read.
    StringGrid1->commitEditor();
    // The snapshot is usable only if it was taken from this same section. Otherwise every cell is
    // parsed and stored.
    const bool known = buttonName == m_shownButton;
    if (known && !typed()) return true; // nobody typed: no edit
    // A cell that is no number stops the store where it stands, as it always has: the values
    // before it are stored.
    TSealGeometry record = *shown;
    record.Stepped = !RadioButton2->isChecked();
    // Both ways out of the loop below store the type, so the snapshot can follow it already here.
    if (known) m_shownStepped = record.Stepped;
    for (int k = 1; k <= 7; ++k) {
        // Field 6 is ky, which is 1 for a stepped seal. It is written before the cell is read, so
        // the usual comparison and parsing apply to it.
        if (k == 6 && record.Stepped) StringGrid1->setCell(5, 1, QStringLiteral("1"));
        const QString text = StringGrid1->cell(k - 1, 1);
        if (known && text == m_shownCells[k - 1]) continue; // the stored value, every digit of it
        const auto value = parseFloat(text, decimalSeparator());
        if (!value) {
            emit sectionStored(group, n, record);
            showMessage(QStringLiteral("Ошибка ввода данных: ") + text);
            return false;
        }
        record.value(k) = *value;
        // The snapshot advances cell by cell. If cell 4 is no number, changes in cells 1 to 3 are
        // stored and no longer count as typing, while cell 4 still does.
        if (known) m_shownCells[k - 1] = text;
    }
    emit sectionStored(group, n, record);
    WriteResultCell(m_scheme, n, groupPosition(Turbine.get(), group) - 1, groupCylinder(Turbine.get(), group),
                    record.FinCount, 0, 0);
    return true;
}

bool GeometryPanel::typed() const {
    // The snapshot says something about typing only while the panel is shown and still holds the
    // section it was taken from.
    if (isHidden() || m_shownButton.isEmpty() || m_shownButton != m_curBtnName) return false;
    if (RadioButton1->isChecked() != m_shownStepped) return true;
    for (int c = 0; c < 7; ++c) {
        const QTableWidgetItem* item = StringGrid1->item(1, c);
        if ((item ? item->text() : QString()) != m_shownCells[c]) return true;
    }
    // A cell editor still open holds typing too.
    return StringGrid1->editing();
}

void GeometryPanel::LoadGeometry(const QString& buttonName) {
    const TSealGeometry* record = sectionRecord(buttonName);
    if (!record) return;
    (record->Stepped ? RadioButton1 : RadioButton2)->setChecked(true);
    for (int k = 1; k <= 7; ++k) {
        StringGrid1->setCell(k - 1, 1, formatEditor(record->value(k)));
        // Read back from the item, so later comparisons are with exactly the text the cell holds.
        m_shownCells[k - 1] = StringGrid1->item(1, k - 1)->text();
    }
    m_shownStepped = record->Stepped;
    m_shownButton = buttonName;
    // Puts the cursor on the values if it was elsewhere; a column already chosen in that row is
    // kept.
    if (StringGrid1->currentRow() != 1) StringGrid1->setCurrentCell(1, 0);
}

bool GeometryPanel::eventFilter(QObject* watched, QEvent* event) {
    // Tab goes along the row of values, then on to the seal type; Shift+Tab back the same way.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (key->key() != Qt::Key_Tab && !back) return false;
        // -1 means the cursor is not in the row of values; Tab in either direction then enters at
        // column 0. From column 6 Tab gives 7, and from column 0 Shift+Tab gives -1, and both
        // leave the grid.
        const int column = StringGrid1->currentRow() == 1 ? StringGrid1->currentColumn() : -1;
        const int next = column < 0 ? 0 : column + (back ? -1 : 1);
        if (next < 0 || next > 6) {
            // Out of the grid to the control beside it in the focus chain.
            QWidget* w = StringGrid1;
            // The focus chain is a ring, so the search ends at the grid itself if no other control
            // can take the focus.
            do
                w = back ? w->previousInFocusChain() : w->nextInFocusChain();
            while (w != StringGrid1 && !(w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(this) && w->isEnabled()));
            w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        StringGrid1->setCurrentCell(1, next);
        // True keeps the key from the grid, which would otherwise handle Tab as well.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void GeometryPanel::Button1Click() {
    // The template belongs to the panel and not to a section, so it can be loaded into another
    // section later.
    TemplateStepped = !RadioButton2->isChecked();
    for (int i = 0; i < 7; ++i) {
        const auto value = parseFloat(StringGrid1->cell(i, 1), decimalSeparator());
        if (!value) {
            showMessage(QStringLiteral("Вместо точки используйте запятую"));
            return;
        }
        GeometryTemplate[i] = *value;
    }
}

void GeometryPanel::Button2Click() {
    (TemplateStepped ? RadioButton1 : RadioButton2)->setChecked(true);
    // Only the cells change here. The snapshot stays, so cells that differ from it count as typed
    // and the next ApplyGeometry stores them.
    for (int i = 0; i < 7; ++i)
        StringGrid1->setCell(i, 1, formatEditor(GeometryTemplate[i]));
}

void GeometryPanel::Button3Click() {
    if (m_uyChart) m_uyChart->exec();
}

void GeometryPanel::Button4Click() {
    if (m_kyChart) m_kyChart->exec();
}

double kyOfStraightThroughSeal(double clearance, double finPitch, double finCount) {
    // With clearance 0.5, pitch 8 and 10 fins, k is 2, kappa is 0.75 and ky is sqrt(10 / 3.25),
    // about 1.75. A single fin or zero clearance gives 1. The pitch must not be zero.
    const double k = 1 + 16 * clearance / finPitch;
    const double kappa = 1 - 1 / (k * k);
    return std::sqrt(finCount / (finCount - (finCount - 1) * kappa));
}

void GeometryPanel::kyFromChart() {
    if (!RadioButton2->isChecked()) {
        StringGrid1->setCell(5, 1, QStringLiteral("1")); // a stepped seal carries nothing over
        emit edited();
        return;
    }
    // Clearance, fin pitch and fin count, in the panel's own columns.
    double values[3];
    const int columns[3] = {0, 3, 6};
    for (int i = 0; i < 3; ++i) {
        const QString text = StringGrid1->cell(columns[i], 1);
        const auto value = parseFloat(text, decimalSeparator());
        // Written as a negated comparison so that NaN is refused too. A fin count below 1 would
        // bring ky under 1.
        if (!value || !(*value > 0) || (i == 2 && *value < 1)) {
            showMessage(QStringLiteral("Ошибка ввода данных: ") + text);
            return;
        }
        values[i] = *value;
    }
    const double ky = kyOfStraightThroughSeal(values[0], values[1], values[2]);
    // With an enormous fin count the denominator can round to zero; the ky cell then keeps its
    // text.
    if (!std::isfinite(ky)) return;
    StringGrid1->setCell(5, 1, formatEditor(std::round(ky * 100) / 100));
    // setCell bypasses the delegate, so the edit has to be announced here.
    emit edited();
}
