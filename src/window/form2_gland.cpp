// The scheme window's part of the gland steam system: the panel of headers and connections, the
// solve (Ctrl+F5), the solved chambers' look, the headers drawn over the scheme and the totals.
#include "calc/messages.h"
#include "calc/number_text.h"
#include "model/turbine.h"
#include "analyses/gland_output.h"
#include "routines/control_names.h"
#include "document/document.h"
#include "window/form2.h"
#include "dialogs/gland_dialog.h"
#include "window/message_list.h"
#include "scheme/result_grids.h"
#include "steam/wsp.h"
#include "network/gland_solve.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
// One colour per header, in the project's order; readable on white and on each other.
const QColor kHeaderColours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0x2e, 0x8b, 0x3a), QColor(0xc0, 0x5a, 0x00),
                                 QColor(0x7a, 0x3f, 0xb0), QColor(0xa0, 0x20, 0x5a), QColor(0x00, 0x80, 0x80)};

QString flowText(double v) {
    return formatResult(v);
}
} // namespace

bool Form2::openGlandDialog() {
    commitEdits();
    GlandDialog dialog(m_document->project(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    return m_document->setGland(dialog.headers(), dialog.chambers(), dialog.hall(), dialog.outerSections());
}

void Form2::addConnectionMenu(QMenu& menu, Group group, int chamber) {
    const Project& project = m_document->project();
    const ProjectGroup& g = project.group(group);
    if (chamber < 0 || chamber >= int(g.chambers.size())) return;
    menu.addSeparator();
    QMenu* connection = menu.addMenu(QStringLiteral("&Подключение камеры"));
    connection->setObjectName(QStringLiteral("menuChamberConnection"));
    auto* choices = new QActionGroup(connection);
    const ChamberNode& now = g.chambers[chamber];
    const auto add = [&](const QString& title, ChamberConnection kind, const QString& header) {
        QAction* a = connection->addAction(title);
        a->setCheckable(true);
        a->setChecked(now.connection == kind && now.header == header);
        a->setData(header);
        choices->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, group, chamber, kind, header] { setChamberConnection(group, chamber, kind, header); });
    };
    add(QStringLiteral("&задана (состояние из поля)"), ChamberConnection::Typed, QString());
    add(QStringLiteral("за&крыта (без трубы)"), ChamberConnection::Closed, QString());
    for (const GlandHeader& h : project.headers)
        add(QStringLiteral("коллектор «%1»").arg(headerTitle(h)), ChamberConnection::Header, h.id);
}

bool Form2::setChamberConnection(Group group, int chamber, ChamberConnection connection, const QString& header) {
    commitEdits();
    const Project& project = m_document->project();
    std::array<std::vector<ChamberNode>, 3> chambers;
    for (Group g : kGroups)
        chambers[int(g)] = project.group(g).chambers;
    std::vector<ChamberNode>& mine = chambers[int(group)];
    if (chamber < 0 || chamber >= int(mine.size())) return false;
    ChamberNode& c = mine[chamber];
    if (c.connection == connection && c.header == header) return false;
    c.connection = connection;
    c.header = header;
    if (connection != ChamberConnection::Header) c.orifice.reset(); // no pipe, no orifice on it
    c.solved.reset(); // a state solved for another connection is not this one's
    return m_document->setGland(project.headers, chambers);
}

void Form2::solveGlandSystem() {
    commitEdits();
    const Project& project = m_document->project();
    // Nothing to solve: the typed states are computed as they stand.
    if (!hasGlandSystem(project)) {
        Calculate();
        return;
    }
    const GlandSolution solution = solveGland(project);
    m_lastGland = solution;
    if (!solution.converged) {
        // Nothing changes; the list says why, each message leading to its chamber.
        m_messageList->clear();
        QStringList texts;
        for (const GlandMessage& m : solution.messages) {
            const QString where = m.group ? QStringLiteral("%1, %2").arg(groupTitle(*m.group), sealTitle(m.seal))
                                          : QStringLiteral("Система уплотнений");
            const QString detail =
                m.group && m.chamber >= 0 ? controlTitle(*m.group, ControlKind::Field, m.chamber, 0) : QString();
            m_messageList->add(where, m.text, detail, m.group ? int(*m.group) : -1, m.chamber);
            texts << m.text;
        }
        m_messageList->show();
        if (!m_messageList->listOnly())
            ::showMessage(QStringLiteral("Система уплотнений не рассчитана:\n") + texts.join(QLatin1Char('\n')));
        showGlandTotals();
        m_picture->update();
        return;
    }
    Project solved = project;
    applyGlandSolution(solved, solution);
    std::array<std::vector<ChamberNode>, 3> chambers;
    for (Group g : kGroups)
        chambers[int(g)] = solved.group(g).chambers;
    m_document->applySolvedChambers(chambers);
    Calculate();
    // The solve still describes the document: the F5 after it changed nothing.
    m_lastGland = solution;
    // Limits the fed steam breaks join F5's messages: the solve stands, the engineer is told.
    // A seal's warning leads to its outermost chamber, the one that lets steam into the hall.
    for (const GlandWarning& w : solution.warnings)
        m_messageList->add(QStringLiteral("Система уплотнений"), w.text, QString(),
                           w.group ? int(*w.group) : -1,
                           w.group ? outermostChamber(m_document->project().group(*w.group), w.seal) : -1);
    if (!solution.warnings.empty()) m_messageList->show();
    showGlandTotals();
    m_picture->update();
}

void Form2::showRestoredSolve() {
    computeDocument();
    m_lastGland.reset();
    const Project& project = m_document->project();
    if (hasGlandSystem(project)) {
        // The solve of these states still holds when writing it in changes nothing.
        GlandSolution solution = solveGland(project);
        Project solved = project;
        applyGlandSolution(solved, solution);
        bool same = solution.converged;
        for (Group g : kGroups)
            same = same && solved.group(g).chambers == project.group(g).chambers;
        if (same) m_lastGland = std::move(solution);
    }
    if (m_glandDock && m_glandDock->isVisible()) showGlandTotals();
    m_picture->update();
}

void Form2::updateChamberLooks() {
    if (!m_built) return;
    const Project& project = m_document->project();
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.group(g);
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n));
            if (!field) continue;
            const ChamberNode& c = group.chambers[n];
            const bool solved = c.connection != ChamberConnection::Typed || c.solved.has_value();
            if (field->property("solvedLook").toBool() == solved) continue;
            field->setProperty("solvedLook", solved);
            QFont font = field->font();
            font.setItalic(solved);
            field->setFont(font);
            QPalette palette = field->palette();
            palette.setColor(QPalette::Base, solved ? QColor(0xe4, 0xee, 0xff) : QApplication::palette().color(QPalette::Base));
            field->setPalette(palette);
            const QString how = c.connection == ChamberConnection::Closed ? QStringLiteral("камера закрыта")
                                : c.connection == ChamberConnection::Header
                                    ? QStringLiteral("подключена к коллектору «%1»").arg(c.header)
                                    : QStringLiteral("t рассчитана по смешению");
            field->setAccessibleDescription(
                solved ? QStringLiteral("Состояние рассчитано системой уплотнений (%1); ввод делает его заданным")
                             .arg(how)
                       : QString());
        }
    }
}

namespace {
// Each chamber's number under its field, as the panel, the tables and the studies count them.
void paintChamberNumbers(QPainter& painter, const Form2& form, const Project& project) {
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    painter.setFont(small);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    for (Group g : presentGroups(Turbine.get()))
        for (int n = 0; n < int(project.group(g).chambers.size()); ++n)
            if (const QLineEdit* field = form.chamberField(controlName(g, ControlKind::Field, n))) {
                const QRect r = field->geometry();
                painter.drawText(QRect(r.left() - 5, r.bottom() + 1, r.width() + 10, 9), Qt::AlignCenter,
                                 QString::number(n + 1));
            }
}
} // namespace

void Form2::paintGland(QPainter& painter) const {
    if (!m_built) return;
    const Project& project = m_document->project();
    if (!hasGlandSystem(project)) return;
    painter.save();
    paintChamberNumbers(painter, *this, project);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int headers = int(project.headers.size());
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.group(g);
        int slot = 0;
        for (int k = 0; k < headers; ++k) {
            const GlandHeader& h = project.headers[k];
            std::vector<int> members;
            for (int n = 0; n < int(group.chambers.size()); ++n)
                if (group.chambers[n].connection == ChamberConnection::Header && group.chambers[n].header == h.id)
                    members.push_back(n);
            if (members.empty()) continue;
            const QColor colour = kHeaderColours[k % std::size(kHeaderColours)];
            // Pipes drawn bold, each ending in a dot on its chamber: seen at a glance.
            painter.setPen(QPen(colour, 2));
            painter.setBrush(colour);
            const int top = chamberPipePoint(g, members.front()).y();
            const int y = top - 4 - 7 * slot;
            int x1 = INT_MAX, x2 = INT_MIN;
            double supply = 0, intake = 0;
            for (int n : members) {
                const QPoint pipe = chamberPipePoint(g, n);
                painter.drawLine(pipe.x(), y, pipe.x(), top - 1);
                painter.drawEllipse(QPoint(pipe.x(), top), 2, 2);
                if (group.chambers[n].orifice) {
                    // An orifice plate across the pipe, its hole in the middle.
                    const int ym = (y + top) / 2;
                    painter.drawLine(pipe.x() - 5, ym, pipe.x() - 2, ym);
                    painter.drawLine(pipe.x() + 2, ym, pipe.x() + 5, ym);
                }
                x1 = std::min(x1, pipe.x() - 12);
                x2 = std::max(x2, pipe.x() + 12);
                if (m_lastGland && m_lastGland->converged)
                    for (const GlandChamberState& c : m_lastGland->chambers)
                        if (c.group == g && c.chamber == n) (c.fromHeader > 0 ? supply : intake) += std::fabs(c.fromHeader);
            }
            painter.drawLine(x1, y, x2, y);
            painter.setPen(QPen(colour, 1));
            if (h.desuperheater) {
                // The desuperheater at the header's end: a ring with the spray's nozzle in it.
                painter.setBrush(Qt::white);
                const QPoint centre(x2 + 6, y);
                painter.drawEllipse(centre, 5, 5);
                painter.setBrush(colour);
                painter.drawPolygon(QPolygon({centre + QPoint(-3, -2), centre + QPoint(3, -2), centre + QPoint(0, 3)}));
            }
            // Labels stack up to the left of the row, clear of the result grids of the row above,
            // each tied to its line by a short leader. Where there is no room for the flows (the
            // totals give them), the name alone, shortened if need be.
            const int position = groupPosition(Turbine.get(), g);
            const QTableWidget* above = position >= 2 && position - 2 < int(FrontGrids.size()) ? FrontGrids[position - 2] : nullptr;
            const int leftEnd = std::min(x1 - 6, above ? above->x() - 4 : INT_MAX);
            QString label = headerTitle(h);
            if (h.desuperheater)
                label += QStringLiteral(" (охладитель %1 °C)").arg(formatReading(h.desuperheater->t));
            if (m_lastGland && m_lastGland->converged) {
                const QString withFlows =
                    label + QStringLiteral(": подача %1, приём %2 кг/с").arg(flowText(supply), flowText(intake));
                if (metrics.horizontalAdvance(withFlows) <= leftEnd) label = withFlows;
            }
            label = metrics.elidedText(label, Qt::ElideRight, std::max(leftEnd, 24));
            const int width = metrics.horizontalAdvance(label);
            const int yText = top - 6 - (metrics.height() + 1) * slot;
            const QRect box(std::max(0, leftEnd - width), yText - metrics.height() / 2, width, metrics.height());
            painter.fillRect(box.adjusted(-1, 0, 1, 0), Qt::white); // readable over whatever it crosses
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
            painter.drawLine(box.right() + 2, yText, x1, y);
            ++slot;
        }
    }
    paintOuterSections(painter);
    painter.restore();
}

// Each outer section beyond its seal's outermost chamber: three fins, and once solved an arrow of
// the air coming in (light blue) or the steam going out into the hall (red).
void Form2::paintOuterSections(QPainter& painter) const {
    const Project& project = m_document->project();
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    painter.setFont(small);
    for (const OuterSection& o : project.outerSections) {
        const ProjectGroup& group = project.group(o.group);
        const int n = outermostChamber(group, o.seal);
        const QLineEdit* field = chamberField(controlName(o.group, ControlKind::Field, n));
        if (!field) continue;
        // Outward is away from the seal's next chamber in; a seal of one chamber: the front seal's
        // outer end is on the left, the back seal's on the right.
        const int first = o.seal == Seal::Front ? 0 : group.front;
        const QLineEdit* inner =
            n > first ? chamberField(controlName(o.group, ControlKind::Field, n - 1)) : nullptr;
        const int direction = inner ? (inner->x() < field->x() ? 1 : -1) : (o.seal == Seal::Front ? -1 : 1);
        const QRect r = field->geometry();
        const int x0 = direction > 0 ? r.right() + 4 : r.left() - 4;
        const int y = r.center().y();
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        for (int k = 0; k < 3; ++k)
            painter.drawLine(x0 + direction * 3 * k, y - 5, x0 + direction * 3 * k, y + 5);
        if (!m_lastGland || !m_lastGland->converged) continue;
        const auto seal =
            std::find_if(m_lastGland->seals.begin(), m_lastGland->seals.end(), [&](const GlandSealFlows& f) {
                return f.group == o.group && f.seal == o.seal && f.hasOuter;
            });
        if (seal == m_lastGland->seals.end() || (seal->air <= 0 && seal->toHall <= 0)) continue;
        const bool out = seal->toHall > 0;
        const QColor colour = out ? QColor(0xc0, 0x10, 0x10) : QColor(0x60, 0xa8, 0xe0);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(colour);
        const int a = x0 + direction * 10, b = x0 + direction * 24;
        // The head at the chamber's side for air coming in, at the hall's side for steam out.
        const int from = out ? a : b, to = out ? b : a;
        painter.drawLine(from, y, to, y);
        const int back = to - (to > from ? 4 : -4);
        painter.drawPolygon(QPolygon({QPoint(to, y), QPoint(back, y - 3), QPoint(back, y + 3)}));
        painter.setPen(colour.darker(130));
        const QString text = (out ? QStringLiteral("пар ") : QStringLiteral("воздух ")) +
                             flowText(out ? seal->toHall : seal->air);
        const int width = painter.fontMetrics().horizontalAdvance(text);
        const int left = direction > 0 ? a : a - width;
        painter.drawText(QRect(left, y + 6, width, 10), Qt::AlignCenter, text);
    }
}

void Form2::createGlandDock() {
    m_glandDock = new QDockWidget(QStringLiteral("Итоги системы уплотнений"), m_main);
    m_glandDock->setObjectName(QStringLiteral("GlandTotals"));
    auto* body = new QWidget(m_glandDock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    const auto addTable = [&](const char* name, const QString& accessible) {
        auto* t = new QTableWidget(0, 0, body);
        t->setObjectName(QLatin1String(name));
        t->setAccessibleName(accessible);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        t->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(t);
        return t;
    };
    m_sealTotals = addTable("tblGlandSeals", QStringLiteral("Итоги по уплотнениям"));
    m_headerTotals = addTable("tblGlandHeaders", QStringLiteral("Итоги по коллекторам"));
    m_condenserTotals = addTable("tblGlandCondensers", QStringLiteral("Конденсаторы уплотнений"));
    m_turbineTotals = addTable("tblGlandTurbine", QStringLiteral("Итоги по турбине"));
    m_glandWarnings = new QLabel(body);
    m_glandWarnings->setObjectName(QStringLiteral("lblGlandWarnings"));
    m_glandWarnings->setAccessibleName(QStringLiteral("Предупреждения системы уплотнений"));
    m_glandWarnings->setStyleSheet(QStringLiteral("color: #b00000"));
    m_glandWarnings->setWordWrap(true);
    m_glandWarnings->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_glandWarnings);
    m_glandDock->setWidget(body);
    // The tables scroll: the dock never takes the scheme's room.
    m_glandDock->setMinimumWidth(160);
    m_main->addDockWidget(Qt::RightDockWidgetArea, m_glandDock);
    // What the scheme leaves of the window, within reason: the scheme stays whole where it fits.
    const int scheme = m_picture->childrenRect().right() + 24;
    const int room = m_main->width() - scheme - m_scroll->verticalScrollBar()->sizeHint().width();
    m_main->resizeDocks({m_glandDock}, {std::clamp(room, 160, 480)}, Qt::Horizontal);
}

void Form2::showGlandTotals() {
    if (!m_glandDock) createGlandDock();
    // Each table's first row is its header; no cell of another state stays behind.
    const auto fill = [](QTableWidget* t, const QList<QStringList>& rows) {
        t->clearContents();
        t->setRowCount(0);
        t->setColumnCount(rows.isEmpty() ? 1 : int(rows.first().size()));
        if (!rows.isEmpty()) t->setHorizontalHeaderLabels(rows.first());
        t->setRowCount(std::max(0, int(rows.size()) - 1));
        for (int r = 1; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                t->setItem(r - 1, c, new QTableWidgetItem(rows[r][c]));
    };
    if (m_lastGland && m_lastGland->converged) {
        const GlandTables t = glandTables(*m_lastGland);
        fill(m_sealTotals, t.seals);
        fill(m_headerTotals, t.headers);
        fill(m_turbineTotals, t.turbine);
        fill(m_condenserTotals, t.condensers);
        m_condenserTotals->setVisible(!t.condensers.isEmpty());
        // A header whose fed steam breaks a limit: its fed temperature in red, the warning on it.
        // Every warning, a seal's steam into the hall too, is said below the tables.
        QStringList said;
        for (const GlandWarning& w : m_lastGland->warnings)
            said << w.text;
        for (int k = 0; k < int(m_lastGland->headers.size()); ++k) {
            QStringList texts;
            for (const GlandWarning& w : m_lastGland->warnings)
                if (w.header == m_lastGland->headers[k].id) texts << w.text;
            if (texts.isEmpty()) continue;
            if (QTableWidgetItem* fed = m_headerTotals->item(k, kHeaderTFed)) {
                fed->setForeground(QColor(0xb0, 0, 0));
                fed->setToolTip(texts.join(QLatin1Char('\n')));
            }
        }
        m_glandWarnings->setText(said.join(QLatin1Char('\n')));
        m_glandWarnings->setVisible(!said.isEmpty());
    } else {
        fill(m_sealTotals, {{QStringLiteral("Уплотнение")}, {QStringLiteral("Система уплотнений не рассчитана")}});
        fill(m_headerTotals, {});
        fill(m_turbineTotals, {});
        fill(m_condenserTotals, {});
        m_condenserTotals->hide();
        m_glandWarnings->clear();
        m_glandWarnings->hide();
    }
    m_glandDock->show();
}
