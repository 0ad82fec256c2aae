/*
 * Edits the load cases as a table over the project, runs them and shows the outcome as a table, a
 * chart and a line of text. The project lives outside: m_project fetches it, and an edit goes back
 * through commit, which reads the cells with casesInTable and emits casesEdited. Entry k of
 * m_columns is table column k + 2, after the name and the load, when the table is titled, filled
 * and read. m_filling mutes commit while code writes cells, and m_shown holds what the table
 * stands for, so that refresh refills it only on a difference. A run leaves its outcome in
 * m_result, from which showResult and exportCsv work.
 */
#include "dialogs/cases_dialog.h"

#include "calc/messages.h"
#include "calc/number_text.h"
#include "format/file_io.h"
#include "analyses/gland_output.h"
#include "dialogs/chart_file.h"
#include "dialogs/table_paste.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Indexed by Column::value; projectValue and valueOf map 0, 1 and 2 to p, t and x in the same
// order, so the three must change together.
const char* const kValueNames[3] = {"p", "t", "x"};

// No value gives a blank cell, which casesInTable reads back as no override.
QString cellText(std::optional<double> v) {
    return v ? formatEditor(*v) : QString();
}

// A number as a spreadsheet or the engineer writes it: a comma or a point before the fraction.
std::optional<double> cellNumber(QString text) {
    // The comma becomes a point before parsing, so "12,5" and "12.5" are the same number; a comma
    // between thousands is taken for the fraction too, "1,234" being read as 1.234.
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    return parseFloat(text, QLatin1Char('.'));
}

// A cell that is not a number is shown red, with why; it keeps the project from changing.
void markCell(QTableWidgetItem* item) {
    // Column 0 holds the case's name, which may be any text.
    if (!item || item->column() == 0) return;
    const QString text = item->text().trimmed();
    // Blank is a valid entry, since it stands for the project's value.
    const bool bad = !text.isEmpty() && !cellNumber(text);
    // The default brush takes the red off again once the cell is corrected. Setting colour or
    // tooltip makes the table emit itemChanged, so a caller has to hold m_filling.
    item->setForeground(bad ? QBrush(Qt::red) : QBrush());
    item->setToolTip(bad ? QStringLiteral("«%1» — не число").arg(text) : QString());
}

// The project's value a blank case cell inherits, kept on the cell and painted in grey.
constexpr int kInheritedRole = Qt::UserRole + 1;

// Paints the inherited value over a blank cell instead of putting it into the cell's text, so that
// casesInTable still finds the cell empty and makes no override of it.
class InheritedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base draws background, selection and the cell's own text first; the grey value then
        // goes on top of them.
        QStyledItemDelegate::paint(painter, option, index);
        const QString inherited = index.data(kInheritedRole).toString();
        if (inherited.isEmpty() || !index.data().toString().trimmed().isEmpty()) return;
        // The view paints its other cells with the same painter, so the pen and the italic font
        // must not outlast this cell.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        QFont font = option.font;
        font.setItalic(true);
        painter->setFont(font);
        painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, inherited);
        painter->restore();
    }
};

// What a column's blank cell means: the project's inlet or header value.
std::optional<double> projectValue(const Project& project, const CasesDialog::Column& col) {
    // Gives nothing where the project has no such value or no header of that id; fillTable then
    // leaves the cell without a grey value.
    if (col.kind == CasesDialog::Column::Inlet) {
        const ProjectGroup& g = project.group(col.group);
        const InletState& s = col.seal == Seal::Front ? g.frontInlet : g.backInlet;
        return col.value == 0 ? std::optional(s.p) : col.value == 1 ? s.t : s.x;
    }
    for (const GlandHeader& h : project.headers)
        if (h.id == col.header) return col.value == 0 ? h.p : col.value == 1 ? h.t : h.x;
    return std::nullopt;
}

// Titles wrap in the header; each is whole in its tooltip.
void setColumnTitles(QTableWidget* table, const QStringList& titles) {
    // The order matters: the labels create the header items that the loop then asks for, and those
    // would be null without them.
    table->setColumnCount(int(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < titles.size(); ++c)
        table->horizontalHeaderItem(c)->setToolTip(titles[c]);
}

// Returns a reference, so that fillTable reads and casesInTable writes through one mapping. It is
// valid as long as `s` stays where it is.
std::optional<double>& valueOf(StateOverride& s, int value) {
    return value == 0 ? s.p : value == 1 ? s.t : s.x;
}
} // namespace

// `project` must be ready to call at construction, because the first fill asks it for the cases.
CasesDialog::CasesDialog(std::function<Project()> project, QWidget* parent)
    : QDialog(parent), m_project(std::move(project)) {
    setObjectName(QStringLiteral("CasesDialog"));
    setWindowTitle(QStringLiteral("Режимы"));
    resize(1200, 760);
    auto* hint = new QLabel(QStringLiteral("&Режимы: пустая ячейка — значение проекта. Строки можно вставить из "
                                           "электронной таблицы (Ctrl+V), с десятичной запятой."),
                            this);
    hint->setWordWrap(true);
    m_cases = new QTableWidget(this);
    m_cases->setObjectName(QStringLiteral("tblCases"));
    m_cases->setAccessibleName(QStringLiteral("Таблица режимов"));
    m_cases->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // A view does not take ownership of its delegate, so the table is made its parent to delete
    // it.
    m_cases->setItemDelegate(new InheritedDelegate(m_cases));
    // The table's key events pass through eventFilter first, which picks out the paste key.
    m_cases->installEventFilter(this);
    hint->setBuddy(m_cases);
    m_loadUnit = new QLineEdit(this);
    m_loadUnit->setObjectName(QStringLiteral("edLoadUnit"));
    m_loadUnit->setAccessibleName(QStringLiteral("Единица нагрузки"));
    m_loadUnit->setMaxLength(16);
    m_loadUnit->setMaximumWidth(120);
    m_loadUnit->setToolTip(QStringLiteral("В чём считается нагрузка режимов: %, МВт…"));
    auto* unitLabel = new QLabel(QStringLiteral("&Единица нагрузки:"), this);
    unitLabel->setBuddy(m_loadUnit);
    auto* add = new QPushButton(QStringLiteral("&Добавить режим"), this);
    add->setObjectName(QStringLiteral("btAddCase"));
    auto* remove = new QPushButton(QStringLiteral("&Удалить режим"), this);
    remove->setObjectName(QStringLiteral("btRemoveCase"));
    auto* run = new QPushButton(QStringLiteral("Рассчи&тать режимы"), this);
    run->setObjectName(QStringLiteral("btRunCases"));
    auto* csv = new QPushButton(QStringLiteral("Экспорт &CSV…"), this);
    csv->setObjectName(QStringLiteral("btCasesCsv"));
    auto* plot = new QPushButton(QStringLiteral("Сохранить &график…"), this);
    plot->setObjectName(QStringLiteral("btCasesPlot"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    m_results = new QTableWidget(this);
    m_results->setObjectName(QStringLiteral("tblCaseResults"));
    m_results->setAccessibleName(QStringLiteral("Результаты режимов"));
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("chartCases"));
    m_chart->setAccessibleName(QStringLiteral("График режимов"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_selfSealing = new QLabel(this);
    m_selfSealing->setObjectName(QStringLiteral("lblSelfSealing"));
    m_selfSealing->setAccessibleName(QStringLiteral("Самоуплотнение"));
    m_selfSealing->setWordWrap(true);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* lower = new QSplitter(split);
    split->addWidget(m_cases);
    lower->addWidget(m_results);
    lower->addWidget(m_chart);
    // lower has been a child of split since it was made; adding it after m_cases puts it below the
    // case table.
    split->addWidget(lower);
    split->setSizes({200, 480});
    lower->setSizes({560, 620});
    // Long column titles wrap over three lines; whole in their tooltips.
    for (QTableWidget* t : {m_cases, m_results}) {
        t->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
        // Three lines of text and 10 pixels of margin: with a font 16 pixels high the header is 3
        // * 16 + 10 = 58 pixels.
        t->horizontalHeader()->setFixedHeight(3 * t->fontMetrics().height() + 10);
        t->horizontalHeader()->setDefaultSectionSize(110);
    }
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, run, csv, plot})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* top = new QHBoxLayout;
    top->addWidget(hint, 1);
    top->addWidget(unitLabel);
    top->addWidget(m_loadUnit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_selfSealing);
    layout->addLayout(buttons);
    connectControls(add, remove, run, csv, plot, close);
    // The signals are already connected here; fillTable holds m_filling, so the cells it writes
    // are not sent back as edits.
    fillTable(m_project());
}

// Splits the reactions into those that change the cases and end in commit, and those that run,
// export or close. The buttons are passed in because they are locals of the constructor.
void CasesDialog::connectControls(QPushButton* add, QPushButton* remove, QPushButton* run, QPushButton* csv,
                                  QPushButton* plot, QPushButton* close) {
    connect(add, &QPushButton::clicked, this, [this] {
        // The count before the insertion is the new row's index: with three rows the new one is
        // row 3 and gets the number 4 in its name.
        const int row = m_cases->rowCount();
        {
            // Held for this block alone: setItem would otherwise commit through itemChanged, and
            // the commit below would return at once if the flag were still set.
            const QScopedValueRollback filling(m_filling, true);
            m_cases->insertRow(row);
            m_cases->setItem(row, 0, new QTableWidgetItem(QStringLiteral("Режим %1").arg(row + 1)));
        }
        commit();
        m_cases->setCurrentCell(row, 0);
        m_cases->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is current.
        if (m_cases->currentRow() < 0) return;
        m_cases->removeRow(m_cases->currentRow());
        // Removing a row emits no itemChanged, so the edit has to be sent from here.
        commit();
    });
    // Every change of the table is an edit of the project: nothing typed here waits for a run.
    connect(m_cases, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling) return;
        {
            // markCell sets colour and tooltip, which emit itemChanged again; without the flag
            // this handler would call itself.
            const QScopedValueRollback filling(m_filling, true);
            markCell(item);
        }
        commit();
    });
    // The unit is committed when the field is left or Enter is pressed, not at each keystroke; the
    // load column's title follows the typing through textChanged below.
    connect(m_loadUnit, &QLineEdit::editingFinished, this, &CasesDialog::commit);
    connect(run, &QPushButton::clicked, this, [this] { runCases(); });
    connect(csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт режимов"), QString(),
                                                          QStringLiteral("Таблицы CSV (*.csv)"));
        // An empty path means the dialog was cancelled. A name without a suffix gets one: "cases"
        // becomes "cases.csv".
        if (!path.isEmpty()) exportCsv(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path);
    });
    connect(plot, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить график"), QString(),
                                                          QStringLiteral("Рисунки PNG (*.png);;Рисунки SVG (*.svg)"));
        if (!path.isEmpty()) savePlot(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".png") : path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_loadUnit, &QLineEdit::textChanged, this, [this](const QString& unit) {
        // There is no header item before the first fill has set the titles.
        if (QTableWidgetItem* title = m_cases->horizontalHeaderItem(1)) {
            title->setText(loadTitle(unit.trimmed()));
            title->setToolTip(title->text());
        }
    });
}

// Six columns for a present group (two seals of p, t and x), then three for a fixed header. Two
// present groups and one fixed header make 2 * 6 + 3 = 15 columns, 17 in the table with name and
// load. The order decides which cell is which value, and it is part of what refresh compares.
std::vector<CasesDialog::Column> CasesDialog::columnsOf(const Project& project) {
    std::vector<Column> columns;
    for (Group g : kGroups) {
        if (!project.group(g).present) continue;
        for (Seal seal : {Seal::Front, Seal::Back})
            for (int v = 0; v < 3; ++v)
                columns.push_back({Column::Inlet, g, seal, QString(), v});
    }
    for (const GlandHeader& h : project.headers) {
        // A free header gets no columns: its pressure is a result of the solve, shown as such by
        // showResult.
        if (h.free) continue;
        // Group and seal are mere fillers in a header's column, which is found by its id; they
        // stay constant so that equal columns compare equal.
        for (int v = 0; v < 3; ++v)
            columns.push_back({Column::Header, Group::CND, Seal::Front, h.id, v});
    }
    return columns;
}

void CasesDialog::fillTable(const Project& project) {
    // Covers the whole fill, since each setItem emits itemChanged and a commit halfway would send
    // a half-filled table as the project's cases.
    const QScopedValueRollback filling(m_filling, true);
    m_columns = columnsOf(project);
    m_loadUnit->setText(project.loadUnit);
    QStringList header{QStringLiteral("Режим"), loadTitle(project.loadUnit)};
    for (const Column& col : m_columns)
        header << (col.kind == Column::Inlet
                       ? QStringLiteral("%1, %2: %3").arg(groupTitle(col.group), sealTitle(col.seal),
                                                          QLatin1String(kValueNames[col.value]))
                       : QStringLiteral("%1: %2").arg(headerTitleIn(project, col.header),
                                                      QLatin1String(kValueNames[col.value])));
    // Drops the old cells with their colours, tooltips and inherited values, and the header items;
    // the sizes are set anew below.
    m_cases->clear();
    setColumnTitles(m_cases, header);
    m_cases->setRowCount(int(project.cases.size()));
    for (int r = 0; r < int(project.cases.size()); ++r) {
        // A copy, because valueOf takes a state it may change.
        LoadCase c = project.cases[r];
        m_cases->setItem(r, 0, new QTableWidgetItem(c.name));
        m_cases->setItem(r, 1, new QTableWidgetItem(cellText(c.load)));
        for (int k = 0; k < int(m_columns.size()); ++k) {
            const Column& col = m_columns[k];
            std::optional<double> v;
            if (col.kind == Column::Inlet) {
                // There is no break: should a case hold two overrides of one seal, the last one is
                // shown. casesInTable picks the last match in the same way.
                for (InletOverride& in : c.inlets)
                    if (in.group == col.group && in.seal == col.seal) v = valueOf(in.state, col.value);
            } else {
                for (HeaderOverride& h : c.headers)
                    if (h.id == col.header) v = valueOf(h.state, col.value);
            }
            auto* item = new QTableWidgetItem(cellText(v));
            if (const auto inherited = projectValue(project, col)) {
                // Stored for a filled cell as well, so that the grey value appears as soon as the
                // engineer empties it.
                item->setData(kInheritedRole, cellText(*inherited));
                if (!v) item->setToolTip(QStringLiteral("Пусто — как в проекте: %1").arg(cellText(*inherited)));
            }
            m_cases->setItem(r, k + 2, item);
        }
    }
    // Taken from the project just shown, the same three parts that refresh compares.
    m_shown = {project.cases, project.loadUnit, m_columns};
}

void CasesDialog::refresh() {
    const Project project = m_project();
    // commit has already put its own edit into m_shown, so when the project comes back with that
    // edit the table is not rebuilt under the cursor.
    if (Shown{project.cases, project.loadUnit, columnsOf(project)} == m_shown) return;
    fillTable(project);
    // The results were of other cases.
    m_result = {};
    // With m_result emptied, setBands draws nothing until the next run.
    m_results->clear();
    m_results->setRowCount(0);
    m_results->setColumnCount(0);
    showChart(m_chart, new QChart);
    m_selfSealing->clear();
}

// Sends the whole table as the project's new cases. It does nothing while m_filling is set, so
// code that fills cells must release the flag before calling it.
void CasesDialog::commit() {
    if (m_filling) return;
    const auto cases = casesInTable(false);
    // One cell that is not a number holds back the whole edit without a message; the project keeps
    // its last cases, and the red cell tells why.
    if (!cases) return;
    const QString unit = m_loadUnit->text().trimmed();
    // Set before the signal, so that a receiver calling refresh from it finds the table up to
    // date.
    m_shown = {*cases, unit, m_columns};
    emit casesEdited(*cases, unit);
}

// Turns the cells into cases, or gives nothing if a load or value cell is not a number. With `say`
// it also names the first such cell and moves the cursor to it.
std::optional<std::vector<LoadCase>> CasesDialog::casesInTable(bool say) {
    std::vector<LoadCase> cases;
    for (int r = 0; r < m_cases->rowCount(); ++r) {
        // A cell that was never set has no item: a row just added has one in column 0 alone.
        const auto text = [&](int c) { return m_cases->item(r, c) ? m_cases->item(r, c)->text().trimmed() : QString(); };
        LoadCase c;
        c.name = text(0).isEmpty() ? QStringLiteral("Режим %1").arg(r + 1) : text(0);
        // Starts at -1 so that the load, in table column 1, goes through the same number check as
        // the values; k = 0 is table column 2.
        for (int k = -1; k < int(m_columns.size()); ++k) {
            const QString t = text(k + 2);
            // A blank cell creates no override, so the project's value stays in force.
            if (t.isEmpty()) continue;
            const auto v = cellNumber(t);
            if (!v) {
                if (say) {
                    showMessage(QStringLiteral("Режим «%1»: «%2» — не число").arg(c.name, t));
                    m_cases->setCurrentCell(r, k + 2);
                }
                return std::nullopt;
            }
            if (k < 0) {
                c.load = *v;
                continue;
            }
            const Column& col = m_columns[k];
            // Points into a vector of `c` that a later emplace_back may move, so it is looked up
            // anew for each cell and used at once.
            StateOverride* state = nullptr;
            if (col.kind == Column::Inlet) {
                for (InletOverride& in : c.inlets)
                    if (in.group == col.group && in.seal == col.seal) state = &in.state;
                // The first filled cell of a seal creates its override and the others join it: p =
                // 12.5 and t = 300 with x blank give one override with p and t set and x empty.
                if (!state) state = &c.inlets.emplace_back(InletOverride{col.group, col.seal, {}}).state;
            } else {
                for (HeaderOverride& h : c.headers)
                    if (h.id == col.header) state = &h.state;
                if (!state) state = &c.headers.emplace_back(HeaderOverride{.id = col.header}).state;
            }
            // Shared by both kinds of column: the state has been found or created by now, so the
            // pointer is not null.
            valueOf(*state, col.value) = *v;
        }
        cases.push_back(c);
    }
    return cases;
}

void CasesDialog::paste(const QString& text) {
    // Without the flag a paste of 10 rows by 5 columns could commit 50 times, with the table half
    // pasted in between.
    m_filling = true; // one edit for the whole paste
    pasteCells(m_cases, text, markCell);
    // Released before commit, which would otherwise return without sending the paste.
    m_filling = false;
    commit();
}

bool CasesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cases && isPasteKey(event)) {
        paste(QApplication::clipboard()->text());
        // Returning true ends the event here, so the table does not handle the same key press as
        // well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CasesDialog::runCases() {
    const auto cases = casesInTable();
    if (!cases) return false;
    const QString unit = m_loadUnit->text().trimmed();
    m_shown = {*cases, unit, m_columns};
    // Sent before the check for an empty list, so that the project also learns that its cases are
    // gone.
    emit casesEdited(*cases, unit);
    Project project = m_project();
    // The run takes the cases just read from the table, whether or not the receiver of the signal
    // has stored them yet.
    project.cases = *cases;
    project.loadUnit = unit;
    if (project.cases.empty()) {
        showMessage(QStringLiteral("Режимов нет: добавьте хотя бы один"));
        return false;
    }
    QProgressDialog progress(QStringLiteral("Расчёт режимов…"), QStringLiteral("Отмена"), 0, int(cases->size()), this);
    progress.setWindowModality(Qt::WindowModal);
    // In milliseconds: a run expected to end within half a second shows no progress window.
    progress.setMinimumDuration(500);
    // The leading :: calls the free function; the bare name would find this method. The callback
    // returns false once the engineer cancels.
    m_result = ::runCases(project, [&](int done, int total) {
        // The total comes from the run itself and replaces the number of cases given as the first
        // guess.
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    // Reached after a cancelled run too, with whatever result the run handed back.
    showResult();
    return true;
}

void CasesDialog::showResult() {
    const CasesResult& r = m_result;
    // The table: per case its load, each header's supply, intake and net (a free header's net is
    // zero by its balance: its pressure instead), each seal's flows.
    QStringList header{QStringLiteral("Режим"), loadTitle(r.loadUnit)};
    // The titles come from the first case, while each row is built from its own case. The loops
    // over headers, seals and chambers below must therefore add their cells in the order of these
    // titles, or values land under the wrong ones.
    if (!r.cases.empty()) {
        for (const GlandHeaderState& h : r.cases.front().solution.headers) {
            const QString title = headerTitle(h.id, h.name);
            header << QStringLiteral("%1: подача, кг/с").arg(title) << QStringLiteral("%1: приём, кг/с").arg(title)
                   << (h.free ? QStringLiteral("%1: p, бар") : QStringLiteral("%1: подача − приём, кг/с")).arg(title);
            // A fixed header takes seven columns, the three above and these four; a free one takes
            // the three. The condenser's titles come on top.
            if (!h.free)
                header << QStringLiteral("%1: из источника, кг/с").arg(title)
                       << QStringLiteral("%1: сброс, кг/с").arg(title) << QStringLiteral("%1: впрыск, кг/с").arg(title)
                       << QStringLiteral("%1: t подачи, °C").arg(title);
            header << condenserTitles(h);
        }
        for (const GlandSealFlows& f : r.cases.front().solution.seals)
            header << QStringLiteral("%1, %2: наружу, кг/с").arg(groupTitle(f.group), sealTitle(f.seal))
                   << QStringLiteral("%1, %2: в цилиндр, кг/с").arg(groupTitle(f.group), sealTitle(f.seal))
                   << outerTitles(f);
        // The pressures the solve finds: every chamber that is not typed.
        for (const GlandChamberState& c : r.cases.front().solution.chambers)
            if (c.connection != ChamberConnection::Typed)
                header << QStringLiteral("%1, камера %2: p, бар").arg(groupTitle(c.group)).arg(c.chamber + 1);
    }
    m_results->clear();
    setColumnTitles(m_results, header);
    m_results->setRowCount(int(r.cases.size()));
    for (int i = 0; i < int(r.cases.size()); ++i) {
        const CaseResult& c = r.cases[i];
        QStringList row{c.name, c.load ? formatEditor(*c.load) : QString()};
        for (const GlandHeaderState& h : c.solution.headers) {
            row << formatResult(h.supply) << formatResult(h.intake)
                << (!h.free ? formatResult(h.net()) : h.p ? formatResult(*h.p) : QString());
            if (!h.free) {
                // Worked out from the header's pressure and the enthalpy of the steam fed; the
                // cell stays blank where that gives no temperature.
                const std::optional<double> fed = temperatureOf(h.p, h.hFed);
                row << formatResult(h.source) << formatResult(h.spill) << formatResult(h.spray)
                    << (fed ? formatReading(*fed) : QString());
            }
            row << condenserCells(h);
        }
        for (const GlandSealFlows& f : c.solution.seals)
            row << formatResult(f.outward) << formatResult(f.inward) << outerCells(f, c.solution.converged);
        for (const GlandChamberState& ch : c.solution.chambers)
            if (ch.connection != ChamberConnection::Typed)
                row << (ch.p ? formatReading(*ch.p) : QString());
        if (!c.solution.converged) {
            // Throws away the cells built above, since flows without a solution mean nothing; name
            // and load stay, and the reason follows in the third column.
            row = QStringList{c.name, row[1]};
            row << QStringLiteral("нет решения: ") +
                       (c.solution.messages.empty() ? QString() : c.solution.messages.front().text);
        }
        // Bounded by both lengths, because a case without a solution has just three cells.
        for (int k = 0; k < row.size() && k < m_results->columnCount(); ++k)
            m_results->setItem(i, k, new QTableWidgetItem(row[k]));
        // Limits the case's fed steam breaks: the row's name in red, the warnings on it.
        QStringList warned;
        for (const GlandWarning& w : c.solution.warnings)
            warned << w.text;
        if (!warned.isEmpty() && m_results->item(i, 0)) {
            m_results->item(i, 0)->setForeground(QColor(0xb0, 0, 0));
            m_results->item(i, 0)->setToolTip(warned.join(QLatin1Char('\n')));
        }
    }
    // Built anew on each call, from the project as it is now; a null pointer for the bands leaves
    // them off the chart.
    QChart* chart = casesChart(m_project(), r, m_bands ? &*m_bands : nullptr);
    QStringList said;
    for (const SelfSealing& s : r.selfSealing)
        said << selfSealingText(s, r.loadUnit);
    showChart(m_chart, chart);
    m_selfSealing->setText(said.isEmpty() ? QStringLiteral("Нет коллектора с источником пара") : said.join('\n'));
}

// The bands are kept even when there is nothing to redraw, and the next run's chart then includes
// them.
void CasesDialog::setBands(const std::optional<ToleranceResult>& bands) {
    m_bands = bands;
    if (!m_result.cases.empty()) showResult();
}

bool CasesDialog::exportCsv(const QString& path) {
    // Writes the last run's results: edits made in the case table since then are not in the file
    // until the cases are run again.
    return saveFile(path, casesCsv(m_result), QStringLiteral("режимы"));
}

bool CasesDialog::savePlot(const QString& path) {
    // Saves the chart now on view, so a change of bands since the run is in the picture.
    return saveChartFile(m_chart, path, QStringLiteral("Режимы sealcalc"));
}
