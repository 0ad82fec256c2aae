/*
 * Edits the tolerances, runs the tolerance calculation on them and shows the bands and the tornado
 * chart. Control goes from run() through typed(), which turns the fields into Tolerances or
 * reports the first bad one, to runTolerance, whose answer is kept in m_result. showResult() then
 * fills the table and the list of quantities, and showTornado() draws the chart for the quantity
 * picked. The table, chart and CSV export all read that one stored result, so they agree until the
 * next run replaces it. The project is fetched through m_project whenever it is needed and is
 * never written here; edits leave by signal.
 */
#include "dialogs/tolerance_dialog.h"

#include "calc/messages.h"
#include "calc/number_text.h"
#include "format/file_io.h"
#include "dialogs/chart_file.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
// An absent value becomes an empty field, the same form in which the user leaves an optional
// tolerance out.
QString fieldText(std::optional<double> v) {
    return v ? formatEditor(*v) : QString();
}

// Two levels of optional: the outer one is empty when the text is no number, the inner one when
// the field was left blank. Callers must test the outer one first.
std::optional<std::optional<double>> fieldNumber(const QLineEdit* edit) {
    return parseOptionalNumber(edit->text());
}

// An infinite or NaN value gives a blank cell instead of a misleading number.
QString reading(double v) {
    return std::isfinite(v) ? formatReading(v) : QString();
}
} // namespace

// Builds a new chart on each call, with no parent, so whoever receives it must take ownership. A
// quantity that matches nothing gives a chart without bars.
QChart* tornadoChart(const ToleranceResult& r, const QString& quantity) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Производные по износу: %1").arg(quantity));
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    chart->legend()->hide();
    std::vector<const WearSensitivity*> bars;
    // Only derivatives of the project itself are drawn, not those of a load case, and a non-finite
    // one is left out because it would spoil the sorting and the axis range.
    for (const WearSensitivity& w : r.sensitivities)
        if (!w.caseName && w.quantity == quantity && std::isfinite(w.derivative)) bars.push_back(&w);
    // The largest at the top: a bar series draws its first category at the bottom.
    std::stable_sort(bars.begin(), bars.end(), [](const WearSensitivity* a, const WearSensitivity* b) {
        // Ranked by size without the sign, so -3 counts as larger than 2; equal ones keep the
        // order they have in the result.
        return std::fabs(a->derivative) < std::fabs(b->derivative);
    });
    auto* set = new QBarSet(QStringLiteral("производная"));
    QStringList categories;
    double largest = 0;
    // Values and category names are matched by position alone, so both must be appended in the
    // same pass over the sorted bars.
    for (const WearSensitivity* w : bars) {
        *set << w->derivative;
        categories << w->input;
        largest = std::max(largest, std::fabs(w->derivative));
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    // An axis must belong to the chart before the series can be attached to it, and the series
    // must have been added before that.
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    auto* values = new QValueAxis;
    values->setTitleText(QStringLiteral("на единицу износа"));
    values->setLabelFormat(QStringLiteral("%.3g"));
    // Symmetric about zero, so that bars of both signs compare by length, with 5 % to spare: a
    // largest value of 2 gives -2.1 to 2.1. The tiny term keeps the range from having zero width
    // when there are no bars or all are zero.
    values->setRange(-largest * 1.05 - 1e-300, largest * 1.05 + 1e-300);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return chart;
}

// Creates every control before the signals are connected and before refresh() fills the fields,
// since both use the member pointers set here.
ToleranceDialog::ToleranceDialog(std::function<Project()> project, QWidget* parent)
    : QDialog(parent), m_project(std::move(project)) {
    setObjectName(QStringLiteral("ToleranceDialog"));
    setWindowTitle(QStringLiteral("Допуски"));
    resize(1100, 720);
    QFormLayout* form = buildSettings();
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblToleranceError"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblToleranceSummary"));
    m_outputs = new QTableWidget(0, 6, this);
    m_outputs->setObjectName(QStringLiteral("tblToleranceOutputs"));
    m_outputs->setAccessibleName(QStringLiteral("Полосы допусков"));
    m_outputs->setHorizontalHeaderLabels({QStringLiteral("Режим"), QStringLiteral("Величина"), QStringLiteral("Номинал"),
                                          QStringLiteral("P5"), QStringLiteral("P50"), QStringLiteral("P95")});
    m_outputs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outputs->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_quantity = new QComboBox(this);
    m_quantity->setObjectName(QStringLiteral("cbTornadoQuantity"));
    m_quantity->setAccessibleName(QStringLiteral("Величина торнадо"));
    auto* quantityLabel = new QLabel(QStringLiteral("Велич&ина торнадо:"), this);
    quantityLabel->setBuddy(m_quantity);
    m_tornado = new QChartView(new QChart, this);
    m_tornado->setObjectName(QStringLiteral("chartTornado"));
    m_tornado->setAccessibleName(QStringLiteral("Торнадо производных по износу"));
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(quantityLabel);
    quantityRow->addWidget(m_quantity, 1);
    rightLayout->addLayout(quantityRow);
    rightLayout->addWidget(m_tornado, 1);
    auto* split = new QSplitter(this);
    split->addWidget(m_outputs);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* run = new QPushButton(QStringLiteral("Рассчи&тать"), this);
    run->setObjectName(QStringLiteral("btRunTolerance"));
    auto* csv = new QPushButton(QStringLiteral("Экспорт &CSV…"), this);
    csv->setObjectName(QStringLiteral("btToleranceCsv"));
    auto* plot = new QPushButton(QStringLiteral("&Сохранить торнадо…"), this);
    plot->setObjectName(QStringLiteral("btTornadoPlot"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {run, csv, plot})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(m_summary);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // The local button is also called run, so the method has to be reached through this.
    connect(run, &QPushButton::clicked, this, [this] { this->run(); });
    connect(csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт допусков"), QString(),
                                                          QStringLiteral("Таблицы CSV (*.csv)"));
        // An empty path means the file dialog was cancelled. A name typed without a suffix gets
        // one: "bands" becomes "bands.csv", while "bands.txt" is left as it is.
        if (!path.isEmpty()) exportCsv(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path);
    });
    connect(plot, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить торнадо"), QString(),
                                                          QStringLiteral("Рисунки PNG (*.png);;Рисунки SVG (*.svg)"));
        if (!path.isEmpty()) saveTornado(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".png") : path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Picking another quantity redraws from the stored result without solving anything again.
    connect(m_quantity, &QComboBox::currentIndexChanged, this, [this] { showTornado(); });
    refresh();
}

// The widgets are children of the dialog from the start; the form itself has no parent until the
// constructor adds it to the main layout.
QFormLayout* ToleranceDialog::buildSettings() {
    auto* form = new QFormLayout;
    // A row added with a text label makes the edit that label's buddy, so the letter after & in
    // the label moves the focus to it.
    const auto field = [&](const char* name, const QString& label, const QString& accessible,
                           const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(accessible);
        edit->setToolTip(tip);
        edit->setMaximumWidth(120);
        form->addRow(label, edit);
        return edit;
    };
    m_samples = field("edTolSamples", QStringLiteral("&Выборок:"), QStringLiteral("Число выборок"),
                      QStringLiteral("От 1 до 1000000"));
    m_seed =
        field("edTolSeed", QStringLiteral("&Начальное число:"), QStringLiteral("Начальное число выборок"),
              QStringLiteral("Одно и то же число даёт те же выборки на любой машине"));
    m_distribution = new QComboBox(this);
    m_distribution->setObjectName(QStringLiteral("cbTolDistribution"));
    m_distribution->setAccessibleName(QStringLiteral("Распределение"));
    // The order is a contract: refresh() and typed() take index 1 as normal and index 0 as
    // uniform.
    m_distribution->addItems(
        {QStringLiteral("равномерное"), QStringLiteral("нормальное (σ = w/2, не шире ±w)")});
    m_distribution->setMaximumWidth(300);
    form->addRow(QStringLiteral("&Распределение:"), m_distribution);
    auto* clearanceRow = new QHBoxLayout;
    m_clearance = new QLineEdit(this);
    m_clearance->setObjectName(QStringLiteral("edTolClearance"));
    m_clearance->setAccessibleName(QStringLiteral("Полуширина допуска зазора"));
    m_clearance->setToolTip(QStringLiteral("Пусто — зазоры не варьируются"));
    m_clearance->setMaximumWidth(120);
    m_clearanceUnit = new QComboBox(this);
    m_clearanceUnit->setObjectName(QStringLiteral("cbTolClearanceUnit"));
    m_clearanceUnit->setAccessibleName(QStringLiteral("Единица допуска зазора"));
    // Index 1 means millimetres and index 0 a share of the clearance; refresh() and typed() rely
    // on this order.
    m_clearanceUnit->addItems({QStringLiteral("доля зазора"), QStringLiteral("мм")});
    clearanceRow->addWidget(m_clearance);
    clearanceRow->addWidget(m_clearanceUnit);
    clearanceRow->addStretch();
    // This row holds a layout and not a single widget, so the form can't choose a buddy for the
    // label and it is set by hand.
    auto* clearanceLabel = new QLabel(QStringLiteral("&Зазор ±:"), this);
    clearanceLabel->setBuddy(m_clearance);
    form->addRow(clearanceLabel, clearanceRow);
    m_wearMin =
        field("edTolWearMin", QStringLiteral("Износ &от:"), QStringLiteral("Коэффициент износа от"),
              QStringLiteral("Один коэффициент на уплотнение умножает все его зазоры; пусто — без износа"));
    m_wearMax = field("edTolWearMax", QStringLiteral("Износ &до:"), QStringLiteral("Коэффициент износа до"),
                      QString());
    m_muY = field("edTolMuY", QStringLiteral("µ&y ±:"), QStringLiteral("Относительная полуширина допуска µy"),
                  QStringLiteral("Доля µy; пусто — не варьируется"));
    m_kY = field("edTolKY", QStringLiteral("&ky ±:"), QStringLiteral("Относительная полуширина допуска ky"),
                 QStringLiteral("Доля ky; пусто — не варьируется"));
    return form;
}

// Overwrites whatever is typed in the fields. The starting values used for a project without
// tolerances are only displayed; the project gets them when a run emits tolerancesEdited.
void ToleranceDialog::refresh() {
    const Project project = m_project();
    // Samples, seed and distribution keep the type's own defaults when the project stores no
    // tolerances.
    Tolerances t;
    if (project.tolerances) {
        t = *project.tolerances;
    } else {
        // What a new engineer would start from: a built clearance within ±15 %, worn up to half as wide again.
        t.clearance = ToleranceWidth{0.15, false};
        t.wearMin = 1.0;
        t.wearMax = 1.5;
        t.muY = 0.1;
        t.kY = 0.05;
    }
    m_samples->setText(QString::number(t.samples));
    m_seed->setText(formatEditor(t.seed));
    m_distribution->setCurrentIndex(t.distribution == ToleranceDistribution::Normal ? 1 : 0);
    m_clearance->setText(t.clearance ? formatEditor(t.clearance->value) : QString());
    // Without a clearance tolerance the unit falls back to the first entry, a share of the
    // clearance.
    m_clearanceUnit->setCurrentIndex(t.clearance && t.clearance->mm ? 1 : 0);
    m_wearMin->setText(fieldText(t.wearMin));
    m_wearMax->setText(fieldText(t.wearMax));
    m_muY->setText(fieldText(t.muY));
    m_kY->setText(fieldText(t.kY));
}

// Reads the fields in turn and stops at the first bad one, so one message is shown at a time. Each
// number is parsed first; only then is the whole set checked against the project.
std::optional<Tolerances> ToleranceDialog::typed() {
    Tolerances t;
    // Returns nullopt so that a caller can report the fault, move the focus to the field and leave
    // typed() in one statement.
    const auto complain = [&](QLineEdit* edit, const QString& text) {
        m_error->setText(text);
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    };
    bool whole = false;
    // The sample count and the seed are required: blank text fails the conversion, unlike the
    // optional fields below.
    t.samples = m_samples->text().trimmed().toInt(&whole);
    if (!whole) return complain(m_samples, QStringLiteral("Число выборок: «%1» — не целое число").arg(m_samples->text()));
    const qulonglong seed = m_seed->text().trimmed().toULongLong(&whole);
    if (!whole) return complain(m_seed, QStringLiteral("Начальное число: «%1» — не целое число").arg(m_seed->text()));
    t.seed = double(seed);
    t.distribution = m_distribution->currentIndex() == 1 ? ToleranceDistribution::Normal : ToleranceDistribution::Uniform;
    const std::pair<QLineEdit*, std::optional<double>*> fields[] = {
        {m_wearMin, &t.wearMin}, {m_wearMax, &t.wearMax}, {m_muY, &t.muY}, {m_kY, &t.kY}};
    for (const auto& [edit, target] : fields) {
        // A blank field passes this test and stores an empty optional, which means that the value
        // is not varied.
        const auto v = fieldNumber(edit);
        if (!v) return complain(edit, QStringLiteral("«%1» — не число").arg(edit->text()));
        *target = *v;
    }
    const auto clearance = fieldNumber(m_clearance);
    if (!clearance) return complain(m_clearance, QStringLiteral("«%1» — не число").arg(m_clearance->text()));
    // The first dereference gives the parsed field, the second its number: 0.15 with the first
    // unit becomes {0.15, false}, and a blank field leaves the clearance unset.
    if (*clearance) t.clearance = ToleranceWidth{**clearance, m_clearanceUnit->currentIndex() == 1};
    // The field to focus is found by words in the fault's text, the first match winning and the
    // lower wear limit taking the rest. Rewording the messages of toleranceFault means revisiting
    // these tests.
    if (const auto fault = toleranceFault(t, m_project())) {
        QLineEdit* at = fault->contains(QStringLiteral("выбор")) ? m_samples
                        : fault->contains(QStringLiteral("начальное")) ? m_seed
                        : fault->contains(QStringLiteral("зазор")) ? m_clearance
                        : fault->contains(QStringLiteral("µy")) ? m_muY
                        : fault->contains(QStringLiteral("ky")) ? m_kY
                        : fault->contains(QStringLiteral("«до»")) ? m_wearMax
                                                                   : m_wearMin;
        return complain(at, QStringLiteral("Допуски: %1").arg(*fault));
    }
    // Reached only when everything is valid, so the message about an earlier mistake disappears
    // here.
    m_error->clear();
    return t;
}

// Returns false when the fields are invalid or the project has no gland system; the previous
// result then stays in place and on screen.
bool ToleranceDialog::run() {
    const auto t = typed();
    if (!t) return false;
    // Emitted before the project is fetched, so a receiver that stores the tolerances at once has
    // them in the copy used below. They are sent even if the run is then refused for want of a
    // gland system.
    emit tolerancesEdited(*t);
    const Project project = m_project();
    if (!hasGlandSystem(project)) {
        showMessage(QStringLiteral("Допуски: в проекте нет системы уплотнений"));
        return false;
    }
    QProgressDialog progress(QStringLiteral("Расчёт допусков…"), QStringLiteral("Отмена"), 0, t->samples, this);
    // For a modal progress dialog setValue() also processes events, which is how a click on the
    // cancel button gets noticed during the calculation.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Called back with the progress so far; returning false asks the calculation to stop. Whatever
    // it returns then still replaces the old result, and the summary marks it as stopped.
    m_result = runTolerance(project, *t, nullptr, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    // Hides the progress dialog even when the last report fell short of its maximum.
    progress.reset();
    showResult();
    emit ran();
    return true;
}

// Needs m_result to be set, as it is dereferenced unchecked; run() calls this straight after
// storing it.
void ToleranceDialog::showResult() {
    const ToleranceResult& r = *m_result;
    m_summary->setText(QStringLiteral("Выборок: %1, решено: %2, без решения: %3%4")
                           .arg(r.samples)
                           .arg(r.solved)
                           .arg(r.failed)
                           .arg(r.stopped ? QStringLiteral(" (остановлено)") : QString()));
    // The rows must exist before items are put in them, and setting the count also drops rows left
    // from a longer result.
    m_outputs->setRowCount(int(r.outputs.size()));
    for (int i = 0; i < int(r.outputs.size()); ++i) {
        const QuantityBand& b = r.outputs[i];
        const QString cells[6] = {b.caseName.value_or(QStringLiteral("проект")), b.quantity, reading(b.nominal),
                                  reading(b.p5), reading(b.p50), reading(b.p95)};
        for (int c = 0; c < 6; ++c)
            m_outputs->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // Remembered before the list is rebuilt, so a repeated run keeps showing the same quantity.
    const QString chosen = m_quantity->currentText();
    {
        // Clearing and refilling the list changes its current index, and each change would redraw
        // the chart from a half-built list. The signals stay blocked to the end of this scope, and
        // the chart is drawn once afterwards.
        const QSignalBlocker quiet(m_quantity);
        m_quantity->clear();
        for (const QuantityBand& b : r.outputs)
            if (!b.caseName) m_quantity->addItem(b.quantity);
        // findText() gives -1 when the earlier choice is gone or there was none, and the first
        // quantity is taken instead.
        m_quantity->setCurrentIndex(std::max(0, m_quantity->findText(chosen)));
    }
    showTornado();
}

void ToleranceDialog::showTornado() {
    // Before the first run there is nothing to draw, and the empty chart made in the constructor
    // stays.
    if (!m_result) return;
    showChart(m_tornado, tornadoChart(*m_result, m_quantity->currentText()));
}

QString ToleranceDialog::tornadoQuantity() const {
    return m_quantity->currentText();
}

// Writes the whole stored result, whichever quantity is picked for the tornado; false when nothing
// has been run yet or the file could not be saved.
bool ToleranceDialog::exportCsv(const QString& path) {
    if (!m_result) return false;
    return saveFile(path, toleranceCsv(*m_result), QStringLiteral("допуски"));
}

// Works from the chart view and not from m_result, so the file shows the quantity currently drawn.
bool ToleranceDialog::saveTornado(const QString& path) {
    return saveChartFile(m_tornado, path, QStringLiteral("Торнадо sealcalc"));
}
