/*
 * Puts a project's gland headers, chamber connections, hall air and outer seal sections into
 * editable tables, then reads them back, checking as it goes. Reading runs headers, then
 * connections, then the air side, because each step builds on what the earlier ones accepted; the
 * first fault puts a message in m_error, moves the focus to the cell or field to correct and
 * stops. m_rows and m_outerRows tie table rows to their chamber or seal, so they are rebuilt
 * together with their tables. Connection and source cells keep their real value as a key under
 * Qt::UserRole, and their text is only a title that refreshChoices rewrites.
 */
#include "dialogs/gland_dialog.h"
#include "dialogs/gland_dialog_parts.h"

#include "calc/geometry_rules.h"
#include "calc/gland.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "analyses/gland_layout.h"
#include "format/project_file.h"
#include "routines/control_names.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace gland_dialog;

// Rebuilds the header and connection tables from scratch, so it can run again after the typical
// layout is applied. The outer table and the hall are left alone; fillOuter does those.
void GlandDialog::fill(const Project& project) {
    m_headerTable->setRowCount(0);
    for (const GlandHeader& h : project.headers)
        addHeader(h);
    m_connectionTable->setRowCount(0);
    // Row r of the table is m_rows[r], so the two are emptied together and grow by one together
    // below.
    m_rows.clear();
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            const int row = m_connectionTable->rowCount();
            m_connectionTable->insertRow(row);
            // The front seal's chambers come first in the group. With front = 2 and five chambers,
            // n = 0 and 1 are the front seal's and n = 2 to 4 the back seal's, while the number
            // shown runs on from 1 to 5.
            const bool front = n < group.front;
            const QString cells[4] = {groupTitle(g), sealTitle(front ? Seal::Front : Seal::Back),
                                      QString::number(n + 1), group.chambers[n].text};
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                m_connectionTable->setItem(row, c, item);
            }
            m_connectionTable->item(row, 2)->setToolTip(
                QStringLiteral("Камера %1 поля %2 на схеме; камеры считаются от корпуса наружу")
                    .arg(n + 1)
                    .arg(controlName(g, ControlKind::Field, n)));
            const ChamberNode& c = group.chambers[n];
            auto* connection = new QTableWidgetItem;
            // The cell gets its key here and no text; refreshChoices at the end looks the title
            // up.
            connection->setData(Qt::UserRole, c.connection == ChamberConnection::Closed   ? kClosedKey
                                              : c.connection == ChamberConnection::Header ? c.header
                                                                                          : kTypedKey);
            m_connectionTable->setItem(row, kConnection, connection);
            // The area and cd show only for a chamber piped to a header. The other chambers get
            // empty cells, which readOrifice takes as no orifice.
            const bool piped = c.connection == ChamberConnection::Header && c.orifice;
            m_connectionTable->setItem(row, kOrificeArea, numberItem(piped ? std::optional(c.orifice->area) : std::nullopt));
            m_connectionTable->setItem(row, kOrificeCd, numberItem(piped ? std::optional(c.orifice->cd) : std::nullopt));
            m_rows.push_back({g, n});
        }
    }
    refreshChoices();
}

// Appends one row with an item in each column that readHeaders and readSource later read. The
// header table's signals stay blocked until the end, so no handler sees a half-filled row.
void GlandDialog::addHeader(const GlandHeader& h) {
    const QSignalBlocker quiet(m_headerTable);
    const int row = m_headerTable->rowCount();
    m_headerTable->insertRow(row);
    auto* id = new QTableWidgetItem(h.id);
    // The id is held as text and under the role. Typing in the cell changes the text, so the role
    // still holds the id the row was given until something rewrites it.
    id->setData(Qt::UserRole, h.id);
    m_headerTable->setItem(row, Id, id);
    m_headerTable->setItem(row, Name, new QTableWidgetItem(h.name));
    auto* free = new QTableWidgetItem;
    // Checkable but not editable: the tick can be changed, and no text editor opens on the cell.
    free->setFlags((free->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    free->setCheckState(h.free ? Qt::Checked : Qt::Unchecked);
    m_headerTable->setItem(row, Free, free);
    m_headerTable->setItem(row, P, numberItem(h.p));
    m_headerTable->setItem(row, T, numberItem(h.t));
    m_headerTable->setItem(row, X, numberItem(h.x));
    auto* from = new QTableWidgetItem;
    // Only the key is stored, since the source may be a header whose row is yet to be added; its
    // title appears once refreshChoices finds it.
    from->setData(Qt::UserRole, h.from);
    m_headerTable->setItem(row, From, from);
    // The setpoint and the water temperature are shown both or neither, the same pairing
    // readSource demands when it reads them back.
    const std::optional<Desuperheater>& d = h.desuperheater;
    m_headerTable->setItem(row, CoolerT, numberItem(d ? std::optional(d->t) : std::nullopt));
    m_headerTable->setItem(row, WaterT, numberItem(d ? std::optional(d->waterT) : std::nullopt));
    m_headerTable->setItem(row, TMin, numberItem(h.limits.tMin));
    m_headerTable->setItem(row, TMax, numberItem(h.limits.tMax));
    m_headerTable->setItem(row, SuperheatMin, numberItem(h.limits.superheatMin));
    m_headerTable->setItem(row, CondenserT, numberItem(h.condenserT));
    refreshChoices();
}

// Rebuilds both lists from the header rows as they now stand, then rewrites the titles in the
// source and connection cells. Keys are not touched, so a cell goes on pointing at the same id
// whatever its title becomes.
void GlandDialog::refreshChoices() {
    m_choices = {{QStringLiteral("задана"), kTypedKey}, {QStringLiteral("закрыта"), kClosedKey}};
    for (int r = 0; r < m_headerTable->rowCount(); ++r) {
        const QTableWidgetItem* id = m_headerTable->item(r, Id);
        const QTableWidgetItem* name = m_headerTable->item(r, Name);
        if (!id) continue;
        m_choices.push_back({headerTitle(id->text(), name ? name->text().trimmed() : QString()), id->text()});
    }
    m_sources = {{QStringLiteral("—"), QString()}};
    // Skips the first two choices, typed and closed, which are no source for a header. With two
    // headers m_choices holds four entries and m_sources three. Another fixed choice put in front
    // must change this offset.
    m_sources.insert(m_sources.end(), m_choices.begin() + 2, m_choices.end());
    for (int r = 0; r < m_headerTable->rowCount(); ++r) {
        QTableWidgetItem* item = m_headerTable->item(r, From);
        if (!item) continue;
        const QString key = item->data(Qt::UserRole).toString();
        const auto it = std::find_if(m_sources.begin(), m_sources.end(), [&](const Choice& c) { return c.key == key; });
        // setText makes the table emit itemChanged; blocked, this pass cannot set off a handler
        // for its own writes.
        const QSignalBlocker quiet(m_headerTable);
        // No source reads as a blank cell, not as the dash of the list. A key that matches no
        // header is shown as it is, so the broken link stays visible.
        item->setText(key.isEmpty() ? QString() : it != m_sources.end() ? it->title : key);
    }
    // Every connection reads as the list names it.
    for (int r = 0; r < m_connectionTable->rowCount(); ++r) {
        QTableWidgetItem* item = m_connectionTable->item(r, kConnection);
        if (!item) continue;
        const QString key = item->data(Qt::UserRole).toString();
        const auto it = std::find_if(m_choices.begin(), m_choices.end(), [&](const Choice& c) { return c.key == key; });
        item->setText(it != m_choices.end() ? it->title : key);
    }
}

// Opens the list editor from the keyboard in the one list column of each table: the connection in
// one, the source header in the other. Other keys and columns go on to the base class.
bool GlandDialog::eventFilter(QObject* watched, QEvent* event) {
    // While a list is open its keys go to it, not to the table.
    const bool connections = watched == m_connectionTable, headers = watched == m_headerTable;
    if ((connections || headers) && event->type() == QEvent::KeyPress) {
        auto* table = static_cast<QTableWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        const QModelIndex current = table->currentIndex();
        if ((enter || altDown) && current.isValid() && current.column() == (connections ? kConnection : int(From))) {
            // edit() creates the cell's editor, which indexWidget then returns. Alt+Down also
            // drops its list here; Enter just starts the edit.
            table->edit(current);
            if (auto* box = qobject_cast<QComboBox*>(table->indexWidget(current)))
                if (altDown) box->showPopup();
            // The key is used up here, so the table does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Flattens the three tables and the hall fields into one list, so that two states can be compared
// with a plain inequality. The role is included because a key can differ where the titles read
// alike.
QStringList GlandDialog::snapshot() const {
    QStringList cells;
    for (const QTableWidget* t : {m_headerTable, m_connectionTable, m_outerTable})
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* item = t->item(r, c))
                    cells << item->text() + QChar(0x1f) + item->data(Qt::UserRole).toString() + QChar(0x1f) +
                                 QString::number(item->checkState());
    // The hall's two fields lie outside the tables and are added by hand; a new input outside them
    // needs the same, or reject would not notice its change.
    cells << QString::number(m_headerTable->rowCount()) << m_hallP->text() << m_hallT->text();
    return cells;
}

// Making the cell current as well as focusing the table lets the engineer correct the value at
// once. complainConnection and complainOuter do the same for their tables.
void GlandDialog::complain(int row, int column, const QString& text) {
    m_error->setText(text);
    m_headerTable->setCurrentCell(row, column);
    m_headerTable->setFocus();
}

// Reads the rows top to bottom and returns at the first fault, so the result is either the whole
// table or nothing. Sources are checked after the loop, because a header may take its steam from
// one further down.
std::optional<std::vector<GlandHeader>> GlandDialog::readHeaders() {
    std::vector<GlandHeader> headers;
    for (int r = 0; r < m_headerTable->rowCount(); ++r) {
        GlandHeader h;
        // item() is used without a null check, relying on addHeader having filled the row; a row
        // made any other way must have the same items.
        h.id = m_headerTable->item(r, Id)->text().trimmed();
        h.name = m_headerTable->item(r, Name)->text().trimmed();
        h.free = m_headerTable->item(r, Free)->checkState() == Qt::Checked;
        if (!isHeaderId(h.id)) {
            complain(r, Id,
                     QStringLiteral("Обозначение коллектора %1 должно состоять из 1-32 латинских букв, цифр, «_» или "
                                    "«-» и не быть «typed» или «closed»")
                         .arg(r + 1));
            return std::nullopt;
        }
        // Ids are compared after trimming, so "A" and "A " clash. Only the rows above are
        // searched, so the message lands on the later of the two.
        if (std::any_of(headers.begin(), headers.end(), [&](const GlandHeader& o) { return o.id == h.id; })) {
            complain(r, Id, QStringLiteral("Коллектор «%1» задан дважды").arg(h.id));
            return std::nullopt;
        }
        const std::pair<int, std::optional<double>*> numbers[] = {{P, &h.p}, {T, &h.t}, {X, &h.x}};
        for (const auto& [column, target] : numbers) {
            // The result has two levels: an empty outer optional means the text is not a number,
            // an empty inner one means the cell is blank. A blank passes here as a value not
            // given.
            const auto v = cellNumber(m_headerTable->item(r, column));
            if (!v) {
                complain(r, column, QStringLiteral("Коллектор «%1»: «%2» — не число")
                                        .arg(h.id, m_headerTable->item(r, column)->text()));
                return std::nullopt;
            }
            *target = *v;
        }
        // A header that is not free must have a pressure above zero. readSource depends on this
        // when it dereferences h.p for the desuperheater and the condenser.
        if (!h.free && !(h.p && *h.p > 0)) {
            complain(r, P, QStringLiteral("Коллектор «%1»: задайте давление больше нуля или отметьте «Свободный»")
                               .arg(h.id));
            return std::nullopt;
        }
        // A free header is checked without its typed pressure, which is dropped just below. The
        // fault is shown at X if a value was typed there, otherwise at T.
        if (const auto fault = headerSteamFault(h.free ? std::nullopt : h.p, h.t, h.x)) {
            complain(r, h.x ? X : T, QStringLiteral("Коллектор «%1»: %2").arg(h.id, *fault));
            return std::nullopt;
        }
        if (h.free) h.p.reset(); // a free header's pressure is the solve's
        if (!readSource(r, h)) return std::nullopt;
        headers.push_back(h);
    }
    // The fault's header index serves as the table row too, since each row has either been added
    // to the list in order or ended the read.
    if (const auto fault = sourceFault(headers)) {
        complain(fault->header, From, QStringLiteral("Коллектор «%1»: %2").arg(headers[fault->header].id, fault->text));
        return std::nullopt;
    }
    return headers;
}

// Needs h.id, h.free and h.p already read and checked. For a free header the source is dropped
// without a word, while a desuperheater or a condenser temperature is refused with a message.
bool GlandDialog::readSource(int r, GlandHeader& h) {
    h.from = h.free ? QString() : m_headerTable->item(r, From)->data(Qt::UserRole).toString();
    std::optional<double> cooler, water;
    const std::pair<int, std::optional<double>*> numbers[] = {{CoolerT, &cooler},
                                                              {WaterT, &water},
                                                              {TMin, &h.limits.tMin},
                                                              {TMax, &h.limits.tMax},
                                                              {SuperheatMin, &h.limits.superheatMin},
                                                              {CondenserT, &h.condenserT}};
    for (const auto& [column, target] : numbers) {
        const auto v = cellNumber(m_headerTable->item(r, column));
        if (!v) {
            complain(r, column,
                     QStringLiteral("Коллектор «%1»: «%2» — не число").arg(h.id, m_headerTable->item(r, column)->text()));
            return false;
        }
        *target = *v;
    }
    // One without the other is refused, and the blank cell gets the focus: a setpoint typed
    // without a water temperature leads to WaterT.
    if (bool(cooler) != bool(water)) {
        complain(r, cooler ? WaterT : CoolerT,
                 QStringLiteral("Коллектор «%1»: у охладителя задайте и уставку, и температуру воды впрыска").arg(h.id));
        return false;
    }
    if (cooler && h.free) {
        complain(r, CoolerT, QStringLiteral("Коллектор «%1»: у свободного коллектора нет охладителя").arg(h.id));
        return false;
    }
    if (cooler) {
        h.desuperheater = Desuperheater{*cooler, *water};
        // h.p is certain to hold a value: free headers with a cooler were turned away just above,
        // and readHeaders has required a pressure of the rest.
        if (const auto fault = desuperheaterFault(*h.p, *h.desuperheater)) {
            complain(r, fault->water ? WaterT : CoolerT, QStringLiteral("Коллектор «%1»: %2").arg(h.id, fault->text));
            return false;
        }
    }
    if (h.condenserT && h.free) {
        complain(r, CondenserT,
                 QStringLiteral("Коллектор «%1»: у свободного коллектора нет конденсатора").arg(h.id));
        return false;
    }
    if (h.condenserT)
        if (const auto fault = condenserFault(*h.p, *h.condenserT)) {
            complain(r, CondenserT, QStringLiteral("Коллектор «%1»: %2").arg(h.id, *fault));
            return false;
        }
    // Compared only where both limits are typed, so either may stand alone. Equal limits pass: 150
    // and 150 is accepted, a minimum of 150 with a maximum of 140 is not.
    if (h.limits.tMin && h.limits.tMax && *h.limits.tMin > *h.limits.tMax) {
        complain(r, TMax, QStringLiteral("Коллектор «%1»: t макс меньше t мин").arg(h.id));
        return false;
    }
    return true;
}

void GlandDialog::complainConnection(int row, int column, const QString& text) {
    m_error->setText(text);
    m_connectionTable->setCurrentCell(row, column);
    m_connectionTable->setFocus();
}

// Chambers are stored from 0 and named from 1, matching the number in the row's third column.
QString GlandDialog::rowTitle(int r) const {
    return QStringLiteral("%1, камера %2").arg(groupTitle(m_rows[r].group)).arg(m_rows[r].chamber + 1);
}

// The orifice typed on row r: none where both cells are empty; false after saying what is wrong.
bool GlandDialog::readOrifice(int r, std::optional<Orifice>& orifice) {
    const QString what = rowTitle(r);
    const auto area = cellNumber(m_connectionTable->item(r, kOrificeArea));
    const auto cd = cellNumber(m_connectionTable->item(r, kOrificeCd));
    // Both cells must parse before either is judged, the area first; blank counts as parsed.
    for (const auto& [column, value] : {std::pair{kOrificeArea, area}, std::pair{kOrificeCd, cd}})
        if (!value) {
            complainConnection(r, column, QStringLiteral("%1: «%2» — не число").arg(what, m_connectionTable->item(r, column)->text()));
            return false;
        }
    orifice.reset();
    // These test for a blank cell, not for zero. A typed 0 counts as given and goes on to
    // orificeFault.
    if (!*area && !*cd) return true;
    if (!*area || !*cd) {
        complainConnection(r, *area ? kOrificeCd : kOrificeArea,
                           QStringLiteral("%1: у дросселя задайте и площадь, и cd").arg(what));
        return false;
    }
    const Orifice o{**area, **cd};
    if (const auto fault = orificeFault(o)) {
        // The cell to focus is picked by looking for the word for area in the fault's text, so the
        // wording of orificeFault's messages matters here.
        complainConnection(r, fault->contains(QStringLiteral("площадь")) ? kOrificeArea : kOrificeCd,
                           QStringLiteral("%1: %2").arg(what, *fault));
        return false;
    }
    orifice = o;
    return true;
}

// Writes each row straight into m_chambers. On false the rows above the fault are already written;
// the next call reads the table again from the top, so they are simply overwritten.
bool GlandDialog::readConnections() {
    for (int r = 0; r < int(m_rows.size()); ++r) {
        ChamberNode& c = m_chambers[int(m_rows[r].group)][m_rows[r].chamber];
        std::optional<Orifice> orifice;
        if (!readOrifice(r, orifice)) return false;
        const QString key = m_connectionTable->item(r, kConnection)->data(Qt::UserRole).toString();
        // An orifice typed where there is no pipe would be lost: said, not dropped.
        if (orifice && (key == kTypedKey || key == kClosedKey)) {
            complainConnection(r, kOrificeArea,
                               QStringLiteral("%1: дроссель стоит только на трубе к коллектору — выберите коллектор "
                                              "или очистите площадь и cd")
                                   .arg(rowTitle(r)));
            return false;
        }
        // The old connection and header are kept before the overwrite, to tell below whether the
        // chamber's solved state still belongs to it.
        const ChamberConnection before = c.connection;
        const QString beforeHeader = c.header;
        if (key == kTypedKey) {
            c.connection = ChamberConnection::Typed;
            c.header.clear();
        } else if (key == kClosedKey) {
            c.connection = ChamberConnection::Closed;
            c.header.clear();
        } else {
            // Whatever is neither reserved key is a header's id. readHeaders refuses ids equal to
            // those keys, so the two cannot be mixed up.
            c.connection = ChamberConnection::Header;
            c.header = key;
        }
        // A change of orifice alone also drops the solved state, even with the same header; a
        // chamber with all three equal keeps it.
        const std::optional<Orifice> beforeOrifice = c.orifice;
        c.orifice = orifice;
        // A state solved for another connection is not this one's.
        if (c.connection != before || c.header != beforeHeader || c.orifice != beforeOrifice) c.solved.reset();
    }
    return true;
}

// Fills the hall fields and one row for each seal of the groups present, front then back.
// m_outerRows records the group and seal of each row in the same order.
void GlandDialog::fillOuter(const Project& project) {
    m_hallP->setText(formatEditor(project.hall.p));
    m_hallT->setText(formatEditor(project.hall.t));
    // Taken after setText, so that it holds exactly the text the field shows; readAirSide compares
    // against it to tell whether the engineer typed anything.
    m_hallShown = {std::pair{m_hallP->text(), project.hall.p}, std::pair{m_hallT->text(), project.hall.t}};
    // Keeps itemChanged from firing while a row is incomplete; the faults are marked by a direct
    // call once its seven values are in.
    const QSignalBlocker quiet(m_outerTable);
    m_outerTable->setRowCount(0);
    m_outerRows.clear();
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (const Seal seal : {Seal::Front, Seal::Back}) {
            const int row = m_outerTable->rowCount();
            m_outerTable->insertRow(row);
            m_outerRows.push_back({g, seal});
            // Null where the seal has no outer section; both ticks then start off, though the
            // numbers are still prefilled.
            const OuterSection* outer = project.outerSection(g, seal);
            const QString cells[3] = {groupTitle(g), sealTitle(seal),
                                      QString::number(outermostChamber(group, seal) + 1)};
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                m_outerTable->setItem(row, c, item);
            }
            for (const int c : {int(OuterPresent), int(OuterStepped)}) {
                auto* tick = new QTableWidgetItem;
                tick->setFlags((tick->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
                const bool on = c == OuterPresent ? outer != nullptr : outer && outer->geometry.Stepped;
                tick->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                m_outerTable->setItem(row, c, tick);
            }
            // A new one starts from the seal's outermost section, the nearest the engineer has.
            const int n = outermostChamber(group, seal);
            // The seal's own outer section comes first, then the section at its outermost chamber
            // if that index exists, and otherwise a default geometry.
            const TSealGeometry start = outer                                      ? outer->geometry
                                        : n >= 0 && n < int(group.sections.size()) ? group.sections[n]
                                                                                   : TSealGeometry{};
            // Geometry fields are numbered from 1, columns from OuterFirstValue: field 1 is the
            // first value column and field 7 lies six further on.
            for (int k = 1; k <= 7; ++k)
                m_outerTable->setItem(row, OuterFirstValue + k - 1,
                                      numberItem(start.value(k)));
            markOuterFaults(row);
        }
    }
}

// Recolours the seven value cells of one row by the geometry rules. It only shows faults and
// refuses nothing; readAirSide does that on accept.
void GlandDialog::markOuterFaults(int row) {
    TSealGeometry typed;
    bool numbers[7] = {};
    for (int k = 1; k <= 7; ++k) {
        const auto v = cellNumber(m_outerTable->item(row, OuterFirstValue + k - 1));
        // True only for a cell holding a number. A blank or unreadable cell leaves its field at
        // the default, and the rule that default may break is not marked against it.
        numbers[k - 1] = v && *v;
        if (v && *v) typed.value(k) = **v;
    }
    QString rules[7];
    for (const GeometryFault& f : outerGeometryFaults(typed))
        if (numbers[f.field - 1]) rules[f.field - 1] = f.rule;
    // Colours and tooltips are item data too, so setting them would emit itemChanged from inside
    // the marking.
    const QSignalBlocker quiet(m_outerTable);
    for (int k = 0; k < 7; ++k) {
        QTableWidgetItem* item = m_outerTable->item(row, OuterFirstValue + k);
        if (!item) continue;
        // An empty brush gives the cell its normal look back, which is how a corrected value loses
        // its red.
        item->setBackground(rules[k].isEmpty() ? QBrush() : QBrush(QColor(0xff, 0xc8, 0xc8)));
        item->setForeground(rules[k].isEmpty() ? QBrush() : QBrush(QColor(0xb0, 0x00, 0x00)));
        item->setToolTip(rules[k].isEmpty() ? QString() : QStringLiteral("Недопустимо: ") + rules[k]);
    }
}

void GlandDialog::complainOuter(int row, int column, const QString& text) {
    m_error->setText(text);
    m_outerTable->setCurrentCell(row, column);
    m_outerTable->setFocus();
}

// Must follow readHeaders and readConnections: it takes their headers as an argument and their
// chambers from m_chambers. m_hall and m_outer are set only at the end, so a refusal leaves them
// as they were.
bool GlandDialog::readAirSide(const std::vector<GlandHeader>& headers) {
    Hall hall;
    for (const auto& [edit, target, shown] : {std::tuple{m_hallP, &hall.p, m_hallShown[0]}, std::tuple{m_hallT, &hall.t, m_hallShown[1]}}) {
        // Untouched, the hall keeps its own values to every digit.
        const auto v = edit->text() == shown.first ? std::optional(std::optional(shown.second))
                                                   : parseOptionalNumber(edit->text());
        // Unlike a header's numbers, the hall's may not be blank, so an empty inner value is
        // refused together with text that is not a number.
        if (!v || !*v) {
            m_error->setText(QStringLiteral("Машинный зал: «%1» — не число").arg(edit->text()));
            edit->setFocus();
            return false;
        }
        *target = **v;
    }
    // The focus goes to the pressure if it is not above zero, otherwise to the temperature.
    if (const auto fault = hallFault(hall)) {
        m_error->setText(QStringLiteral("Машинный зал: %1").arg(*fault));
        (hall.p > 0 ? m_hallT : m_hallP)->setFocus();
        return false;
    }
    // A copy carrying the headers and chambers as typed, so outerSectionFault judges a section
    // against the edited system and not the one the dialog opened with.
    Project project = m_project;
    project.headers = headers;
    for (Group g : kGroups)
        project.group(g).chambers = m_chambers[int(g)];
    std::vector<OuterSection> outer;
    for (int r = 0; r < int(m_outerRows.size()); ++r) {
        // A seal without the tick is skipped before its numbers are parsed, so leftovers in its
        // cells cannot block accepting, and it gets no entry in the result.
        if (m_outerTable->item(r, OuterPresent)->checkState() != Qt::Checked) continue;
        OuterSection o{m_outerRows[r].first, m_outerRows[r].second, {}};
        const QString what =
            QStringLiteral("%1, %2, концевой отсек").arg(groupTitle(o.group), sealTitle(o.seal));
        o.geometry.Stepped = m_outerTable->item(r, OuterStepped)->checkState() == Qt::Checked;
        for (int k = 1; k <= 7; ++k) {
            const int column = OuterFirstValue + k - 1;
            const auto v = cellNumber(m_outerTable->item(r, column));
            if (!v) {
                complainOuter(
                    r, column,
                    QStringLiteral("%1: «%2» — не число").arg(what, m_outerTable->item(r, column)->text()));
                return false;
            }
            // A blank cell is read as 0; outerGeometryFaults then decides whether 0 will do for
            // that field.
            o.geometry.value(k) = v->value_or(0);
        }
        // Returns on the first pass, so one fault is reported at a time, at the cell of its field.
        for (const GeometryFault& f : outerGeometryFaults(o.geometry)) {
            complainOuter(r, OuterFirstValue + f.field - 1, QStringLiteral("%1: %2").arg(what, f.rule));
            return false;
        }
        // This fault concerns the section as a whole and has no field of its own, so it is shown
        // at the tick that asks for the section.
        if (const auto fault = outerSectionFault(project, o)) {
            complainOuter(r, OuterPresent, QStringLiteral("%1: %2").arg(what, *fault));
            return false;
        }
        outer.push_back(o);
    }
    m_hall = hall;
    m_outer = outer;
    return true;
}

// Lays the usual scheme over what is typed, not over the project as opened, so headers and
// connections must read as valid first. The hall and the outer sections are neither read nor
// refilled. m_project stays as it was, and the changes reach the caller only through accept.
bool GlandDialog::applyTypicalLayout() {
    if (QWidget* editing = QApplication::focusWidget()) editing->clearFocus();
    const auto headers = readHeaders();
    if (!headers || !readConnections()) return false;
    Project project = m_project;
    project.headers = *headers;
    for (Group g : kGroups)
        project.group(g).chambers = m_chambers[int(g)];
    applyTypicalGlandLayout(project);
    // The layout's chambers go back into m_chambers because fill writes only the tables, and
    // readConnections later compares against m_chambers to decide which solved states to keep.
    for (Group g : kGroups)
        m_chambers[int(g)] = project.group(g).chambers;
    fill(project);
    m_error->clear();
    return true;
}

// The checks run in order and stop at the first that fails, leaving the dialog open with its
// message. m_result is set once all three have passed.
void GlandDialog::accept() {
    // A cell still being edited keeps its text: leaving it commits it.
    if (QWidget* editing = QApplication::focusWidget()) editing->clearFocus();
    const auto headers = readHeaders();
    if (!headers || !readConnections() || !readAirSide(*headers)) return;
    m_result = *headers;
    QDialog::accept();
}

void GlandDialog::reject() {
    // An editor still open keeps what was typed until the engineer says to drop it.
    if (QWidget* editing = QApplication::focusWidget()) editing->clearFocus();
    // Compares contents rather than noting edits, so a change typed and then put back closes
    // without a question.
    if (snapshot() != m_opened) {
        QMessageBox box(QMessageBox::Question, kApplicationTitle,
                        QStringLiteral("Отменить изменения системы уплотнений?"),
                        QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("AskDiscardGland"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Отменить изменения"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Продолжить правку"));
        // Pressing Enter in the question goes back to editing; throwing the changes away takes a
        // deliberate choice.
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Discard) return;
    }
    QDialog::reject();
}
