/*
 * Runs a parameter study on the project and shows it as a table, a tree of curves and a plot. The
 * controls become a StudyPlan, the plan is checked and run, and the outcome is kept in m_result,
 * from which the views and the CSV export are made. The tree doubles as the plot's legend: its
 * check marks decide which curves are drawn, and ticking one redraws the plot without a new
 * calculation. Code that fills or decorates the tree must therefore block its signals.
 */
#include "dialogs/study_dialog.h"

#include "routines/control_names.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "format/file_io.h"
#include "dialogs/chart_file.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QTreeWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <map>
#include <cmath>

namespace {
// Kinds in the order of the list.
const StudyKind kKinds[] = {StudyKind::Clearance, StudyKind::Wear, StudyKind::SealClearance,
                            StudyKind::InletPressure, StudyKind::ChamberPressure};
} // namespace

// Takes a function, not a project, so each run asks for the project as it is at that moment, even
// if it was edited while the dialog stayed open.
StudyDialog::StudyDialog(std::function<Project()> project, QWidget* parent)
    : QDialog(parent), m_project(std::move(project)) {
    setObjectName(QStringLiteral("StudyDialog"));
    setWindowTitle(QStringLiteral("Исследование"));
    resize(1200, 720);
    QFormLayout* form = buildSettings();

    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("StudyChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("StudyTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The plot and the table have no label beside them: assistive technology gets their names here.
    m_chart->setAccessibleName(QStringLiteral("График исследования"));
    m_table->setAccessibleName(QStringLiteral("Таблица исследования"));
    m_curves = new QTreeWidget(this);
    m_curves->setObjectName(QStringLiteral("StudyCurves"));
    m_curves->setAccessibleName(QStringLiteral("Кривые графика"));
    m_curves->setHeaderLabel(QStringLiteral("Кривые (отметьте, какие показать)"));
    m_curves->setIconSize(QSize(36, 12));
    // Only curves have a parent; a change to a group heading does not redraw. The signal comes for
    // any change of an item, its icon included, not just for its check mark.
    connect(m_curves, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (item->parent()) showChart();
    });
    auto* split = new QSplitter(this);
    split->addWidget(m_curves);
    split->addWidget(m_chart);
    split->addWidget(m_table);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 2);
    // The starting widths in pixels; the stretch factors above only share out the space when the
    // dialog is resized.
    split->setSizes({280, 560, 340});
    m_messages = new QLabel(this);
    m_messages->setObjectName(QStringLiteral("StudyMessages"));
    m_messages->setWordWrap(true);
    m_messages->setAccessibleName(QStringLiteral("Сообщения исследования"));

    auto* csv = new QPushButton(QStringLiteral("Экспорт CSV…"), this);
    auto* plot = new QPushButton(QStringLiteral("Сохранить график…"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт исследования"),
                                                          QString(), QStringLiteral("Таблицы CSV (*.csv)"));
        // The ending is added only where the name has none: leaks becomes leaks.csv, while
        // leaks.txt is kept as typed.
        if (!path.isEmpty())
            exportCsv(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path);
    });
    connect(plot, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить график"), QString(),
                                         QStringLiteral("Рисунки PNG (*.png);;Рисунки SVG (*.svg)"));
        if (!path.isEmpty())
            savePlot(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".png") : path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(csv);
    buttons->addWidget(plot);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(m_messages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // The signal that normally does this is connected after the list was filled, so the first
    // state has to be set by hand.
    showKindControls();
}

QFormLayout* StudyDialog::buildSettings() {
    auto* form = new QFormLayout;
    m_what = new QComboBox(this);
    m_what->setObjectName(QStringLiteral("StudyWhat"));
    // The entries must stand in the order of kKinds: the current index is used directly to pick
    // the kind, so entry 2 has to be SealClearance.
    m_what->addItems({QStringLiteral("Зазор всех отсеков, мм"), QStringLiteral("Износ: множитель зазоров"),
                      QStringLiteral("Зазор отсеков одного уплотнения, мм"),
                      QStringLiteral("Давление перед уплотнением, бар"),
                      QStringLiteral("Давление в камере, бар")});
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("StudyGroup"));
    for (Group g : kGroups)
        m_group->addItem(groupTitle(g), int(g));
    m_seal = new QComboBox(this);
    m_seal->setObjectName(QStringLiteral("StudySeal"));
    m_seal->addItem(sealTitle(Seal::Front), int(Seal::Front));
    m_seal->addItem(sealTitle(Seal::Back), int(Seal::Back));
    m_chamber = new QSpinBox(this);
    m_chamber->setObjectName(QStringLiteral("StudyChamber"));
    // Counted from 1 for the user; the plan counts from 0. The upper bound is not tied to the
    // chosen group: whether the plan suits the project is asked of checkStudy.
    m_chamber->setRange(1, 200);
    m_from = new QLineEdit(formatEditor(0.3), this);
    m_from->setObjectName(QStringLiteral("StudyFrom"));
    m_to = new QLineEdit(formatEditor(1), this);
    m_to->setObjectName(QStringLiteral("StudyTo"));
    m_steps = new QSpinBox(this);
    m_steps->setObjectName(QStringLiteral("StudySteps"));
    m_steps->setRange(2, kMaxStudySteps);
    m_steps->setValue(15);
    form->addRow(QStringLiteral("Что меняется:"), m_what);
    form->addRow(QStringLiteral("Группа:"), m_group);
    form->addRow(QStringLiteral("Уплотнение:"), m_seal);
    form->addRow(QStringLiteral("Камера:"), m_chamber);
    form->addRow(QStringLiteral("От:"), m_from);
    form->addRow(QStringLiteral("До:"), m_to);
    form->addRow(QStringLiteral("Шагов:"), m_steps);
    auto* run = new QPushButton(QStringLiteral("Рассчитать"), this);
    run->setObjectName(QStringLiteral("StudyRun"));
    run->setDefault(true);
    form->addRow(run);
    // Connected only now, when all the controls exist. Adding entries to an empty combo box
    // selects the first and emits this signal, and showKindControls would then use m_group, m_seal
    // and m_chamber before they were created.
    connect(m_what, &QComboBox::currentIndexChanged, this, [this] { showKindControls(); });
    connect(run, &QPushButton::clicked, this, [this] { runStudy(); });
    return form;
}

// Enables only what the chosen kind uses: nothing for a common clearance or wear, group and seal
// for a seal's clearance or its inlet pressure, group and chamber for a chamber pressure. Disabled
// controls keep their values.
void StudyDialog::showKindControls() {
    const StudyKind kind = kKinds[m_what->currentIndex()];
    m_group->setEnabled(kind != StudyKind::Clearance && kind != StudyKind::Wear);
    m_seal->setEnabled(kind == StudyKind::SealClearance || kind == StudyKind::InletPressure);
    m_chamber->setEnabled(kind == StudyKind::ChamberPressure);
}

// Reads every control, the disabled ones too, so the plan may hold a group or seal its kind does
// not use. Only the two limits can fail here, since the other controls cannot hold an unreadable
// value.
std::optional<StudyPlan> StudyDialog::planFromControls() {
    StudyPlan plan;
    plan.kind = kKinds[m_what->currentIndex()];
    plan.group = Group(m_group->currentData().toInt());
    plan.seal = Seal(m_seal->currentData().toInt());
    // From the user's count to an index: chamber 3 becomes 2. showSettings adds the 1 back.
    plan.chamber = m_chamber->value() - 1;
    const auto from = parseFloat(m_from->text(), decimalSeparator());
    const auto to = parseFloat(m_to->text(), decimalSeparator());
    if (!from || !to) {
        // Quotes the text that could not be read. If both are bad, the first limit is shown, and
        // the second comes up on the next attempt.
        showMessage(QStringLiteral("Ошибка ввода данных: ") + (from ? m_to->text() : m_from->text()));
        return std::nullopt;
    }
    plan.from = *from;
    plan.to = *to;
    plan.steps = m_steps->value();
    return plan;
}

// Returns false only when the plan cannot be read or does not fit the project; the previous result
// then stays on show, since m_result has not been touched.
bool StudyDialog::runStudy() {
    const auto plan = planFromControls();
    if (!plan) return false;
    // Fetched once, so the check and the calculation see the same project.
    const Project project = m_project();
    if (const auto fault = checkStudy(*plan, project)) {
        showMessage(QStringLiteral("Исследование невозможно: ") + *fault);
        return false;
    }
    // A progress bar with "Отмена" once a study has run for half a second.
    QProgressDialog progress(QStringLiteral("Исследование…"), QStringLiteral("Отмена"), 0, plan->steps, this);
    // Setting the value of a modal progress dialog also processes events, which is how a click on
    // the cancel button gets noticed during the run. Being modal to the window, it keeps the user
    // from starting a second study meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The leading :: is needed: inside the class the plain name means this method. The callback
    // answers false once the user cancels; whatever the function then returns is stored and shown
    // like any other result.
    m_result = ::runStudy(project, *plan, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    // Closes the bar before the views are rebuilt, and keeps it from popping up late if the run
    // was shorter than its delay.
    progress.reset();
    showResult();
    emit studyRan(studySettings(*plan));
    return true;
}

// Puts saved settings back into the controls without running the study. Settings that give no plan
// for the current project return false before any control is changed.
bool StudyDialog::showSettings(const StudySettings& settings) {
    const auto plan = planFromSettings(settings, m_project());
    if (!plan) return false;
    // The position in kKinds is also the position in the list: SealClearance is found at 2. A
    // changed index also updates which controls are enabled.
    m_what->setCurrentIndex(
        int(std::find(std::begin(kKinds), std::end(kKinds), plan->kind) - std::begin(kKinds)));
    m_group->setCurrentIndex(m_group->findData(int(plan->group)));
    m_seal->setCurrentIndex(m_seal->findData(int(plan->seal)));
    m_chamber->setValue(plan->chamber + 1);
    m_from->setText(formatEditor(plan->from));
    m_to->setText(formatEditor(plan->to));
    m_steps->setValue(plan->steps);
    return true;
}

// Rebuilds the table, the tree and the messages from m_result. The plot comes after the tree
// because it reads the curves and their check marks from there.
void StudyDialog::showResult() {
    const StudyResult& r = m_result;
    // The table: the varied value, then every series, then the messages of the step.
    m_table->clear();
    m_table->setRowCount(int(r.values.size()));
    // Two more than the series: with three of them, column 0 is the varied value, 1 to 3 the
    // series and 4 the message count.
    m_table->setColumnCount(int(r.series.size()) + 2);
    QStringList header{r.plan.axisTitle()};
    header << r.series << QStringLiteral("Сообщений");
    m_table->setHorizontalHeaderLabels(header);
    // The titles are long ("ЦНД, переднее уплотнение, отсек 3: утечка, кг/с"): wrapped in three
    // lines, and whole in the tooltip.
    for (int c = 0; c < header.size(); ++c)
        m_table->horizontalHeaderItem(c)->setToolTip(header[c]);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    m_table->horizontalHeader()->setFixedHeight(3 * m_table->fontMetrics().height() + 10);
    m_table->horizontalHeader()->setDefaultSectionSize(130);
    for (int i = 0; i < int(r.values.size()); ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(formatEditor(r.values[i])));
        for (int s = 0; s < int(r.series.size()); ++s) {
            const double v = r.points[i][s];
            // NaN marks a step without a value and gives an empty cell, so it is not taken for a
            // zero flow.
            m_table->setItem(i, s + 1, new QTableWidgetItem(std::isnan(v) ? QString() : formatResult(v)));
        }
        auto* count = new QTableWidgetItem(QString::number(r.messageCounts[i]));
        count->setToolTip(r.firstMessages[i]);
        m_table->setItem(i, int(r.series.size()) + 1, count);
    }
    // The list of curves, which is the plot's legend too: by group and seal; the outermost
    // leakages shown at first.
    {
        // Every item added and ticked below would otherwise emit itemChanged and redraw the plot
        // from a half-built tree. The block ends with this scope, before the single showChart
        // call.
        const QSignalBlocker quiet(m_curves);
        m_curves->clear();
        QTreeWidgetItem* parent = nullptr;
        QString parentTitle;
        for (int s = 0; s < int(r.series.size()); ++s) {
            // If there are fewer kinds than series, the rest get a default StudySeries rather than
            // a read past the end.
            const StudySeries kind = s < int(r.kinds.size()) ? r.kinds[s] : StudySeries{};
            const QString title = kind.group ? QStringLiteral("%1, %2").arg(groupTitle(*kind.group), sealTitle(kind.seal))
                                             : QStringLiteral("Коллекторы");
            // Only the heading made last is compared, so the series of one group and seal must
            // come one after another; if they were split, the same heading would appear twice.
            if (!parent || title != parentTitle) {
                parent = new QTreeWidgetItem(m_curves, {title});
                parent->setFlags(Qt::ItemIsEnabled);
                parent->setExpanded(true);
                parentTitle = title;
            }
            // Under its group and seal a curve needs only the rest of its name.
            QString shortName = r.series[s];
            if (kind.group)
                for (const QString& prefix : {title + QStringLiteral(", "), groupTitle(*kind.group) + QStringLiteral(", ")})
                    if (shortName.startsWith(prefix)) {
                        shortName = shortName.mid(prefix.size());
                        break;
                    }
            auto* item = new QTreeWidgetItem(parent, {shortName});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, kind.leakage ? Qt::Checked : Qt::Unchecked);
            // The series' index ties the item to its column in r.points; showChart finds the data
            // by it, not by the shortened name.
            item->setData(0, Qt::UserRole, s);
            item->setToolTip(0, r.series[s]);
        }
        m_curves->expandAll();
    }
    showChart();
    // The messages of the steps: how many each had, and the first one's text.
    QStringList lines;
    // At most five lines, for the first steps that had messages; the other counts and texts are in
    // the table's last column and its tooltips.
    for (size_t i = 0; i < r.values.size() && lines.size() < 5; ++i)
        if (r.messageCounts[i] > 0)
            lines << QStringLiteral("Шаг %1 (%2): сообщений %3, первое: %4")
                         .arg(i + 1)
                         .arg(formatEditor(r.values[i]))
                         .arg(r.messageCounts[i])
                         .arg(r.firstMessages[int(i)]);
    m_messages->setText(lines.isEmpty() ? QStringLiteral("Сообщений нет.") : lines.join(QLatin1Char('\n')));
}

namespace {
// Colour by group (ЦНД blue, ЦСД green, ЦВД red, headers violet), a shade of it for each curve of
// the group, and the line by seal (front solid, back dashed): no two curves look alike.
QPen curvePen(const StudySeries& kind, int shade) {
    // Indexed by the group's number, so the order must match the enum, and a further group would
    // need a hue of its own.
    const int hues[3] = {215, 125, 5};
    const int hue = kind.group ? hues[int(*kind.group)] : 285;
    // Steps of 37 wrapped at 120 keep neighbouring shades apart: shades 0, 1, 2, 3 and 4 give 70,
    // 107, 144, 181 and 98. The result stays within 70 to 189.
    const int lightness = 70 + (shade * 37) % 120; // dark to middle, never washed out
    QPen pen(QColor::fromHsl(hue, 200, lightness), 2);
    pen.setStyle(!kind.group ? Qt::DashDotLine : kind.seal == Seal::Front ? Qt::SolidLine : Qt::DashLine);
    return pen;
}

// Draws a sample of the curve's pen for the tree. The size equals the tree's icon size, so the
// dashes are not scaled; the transparent fill is needed because a new pixmap's contents are
// undefined.
QIcon penIcon(const QPen& pen) {
    QPixmap pixmap(36, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(pen);
    painter.drawLine(2, 6, 34, 6);
    return QIcon(pixmap);
}
} // namespace

// Builds a new chart from m_result and the check marks each time instead of changing the old one,
// then hands it to the view through the global function of the same name.
void StudyDialog::showChart() {
    const StudyResult& r = m_result;
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Утечки и расходы в камерах (+ подвод, − отвод)"));
    // The list beside the plot is the legend: it scrolls, and is never cut.
    chart->legend()->hide();
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale()); // the decimal comma of the Russian locale
    auto* x = new QValueAxis;
    x->setTitleText(r.plan.axisTitle());
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Расход, кг/с"));
    x->setLabelFormat(QStringLiteral("%.4g"));
    y->setLabelFormat(QStringLiteral("%.4g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Both start at zero, so the flow axis includes zero even when all the drawn values lie on one
    // side of it.
    double lo = 0, hi = 0;
    std::map<std::pair<int, int>, int> shades; // per group and seal, curves drawn so far
    // The setIcon call below changes items, which would emit itemChanged and call this method
    // again without end.
    const QSignalBlocker quiet(m_curves);
    for (QTreeWidgetItemIterator it(m_curves); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!item->parent()) continue;
        const int s = item->data(0, Qt::UserRole).toInt();
        const StudySeries kind = s < int(r.kinds.size()) ? r.kinds[s] : StudySeries{};
        const auto key = std::pair{kind.group ? int(*kind.group) : 3, int(kind.seal)};
        // The shade is counted before the check mark is looked at, so hidden curves use up theirs
        // too. A curve thus keeps its colour when others are switched on or off, and unticked ones
        // still show their sample.
        const QPen pen = curvePen(kind, shades[key]++);
        item->setIcon(0, penIcon(pen));
        if (item->checkState(0) != Qt::Checked) continue;
        // A step without a value (no solution, no leakage) breaks the curve: nothing is drawn across it.
        const QString name = r.series[s];
        QLineSeries* line = nullptr;
        for (size_t i = 0; i < r.values.size(); ++i) {
            const double v = r.points[i][s];
            // Only for leakages does -1 mean no value. In the other series it is an ordinary flow
            // of 1 kg/s being led away, and it is drawn.
            if (std::isnan(v) || (kind.leakage && v == -1)) { // -1: the cell's "no value"
                line = nullptr;
                continue;
            }
            // Starts a new piece after a gap. With values at steps 1, 2 and 4 and none at 3, the
            // curve becomes two series with the same name and pen, the second a single point.
            if (!line) {
                line = new QLineSeries;
                line->setName(name);
                line->setPen(pen);
                // Points are marked up to 60 steps; beyond that they would crowd the line.
                line->setPointsVisible(r.values.size() <= 60);
                chart->addSeries(line);
                // An axis can be attached only to a series already in the chart, so addSeries has
                // to come first.
                line->attachAxis(x);
                line->attachAxis(y);
                connect(line, &QLineSeries::hovered, this,
                        [name, axis = r.plan.axisTitle()](const QPointF& p, bool on) {
                            if (on)
                                QToolTip::showText(QCursor::pos(),
                                                   QStringLiteral("%1\n%2: %3\n%4 кг/с")
                                                       .arg(name, axis, formatEditor(p.x()), formatResult(p.y())));
                        });
            }
            line->append(r.values[i], v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!r.values.empty()) {
        // A study may run downwards: from 1 to 0.3 the axis still goes from 0.3 to 1. If both ends
        // are equal, the range is made one unit wide, as an axis needs some length.
        const double a = std::min(r.values.front(), r.values.back()), b = std::max(r.values.front(), r.values.back());
        x->setRange(a, b > a ? b : a + 1);
    }
    // With nothing ticked, or only zeros, lo and hi are both 0 and the axis runs from 0 to 1.
    y->setRange(lo, hi > lo ? hi : lo + 1);
    // Round ticks: the range widened to whole steps of 1, 2 or 5 times a power of ten.
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    ::showChart(m_chart, chart);
}

// Writes from the stored result, not from the widgets, so the check marks in the tree have no
// influence on the table saved.
bool StudyDialog::exportCsv(const QString& path) {
    return saveFile(path, studyCsv(m_result), QStringLiteral("исследование"));
}

// Saves the chart the view is showing, so here only the ticked curves are included.
bool StudyDialog::savePlot(const QString& path) {
    return saveChartFile(m_chart, path, QStringLiteral("Исследование sealcalc"));
}
