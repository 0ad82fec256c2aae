/*
 * Fits seal wear to measurements and shows the outcome as a chart and two tables. The constructor
 * builds the widgets and refresh() fills the inputs from the project; run() then checks them
 * through typed(), emits them, and fits a snapshot of the project on a worker thread while the
 * window keeps handling events. The snapshot and the result stay as members, so showResult()
 * compares the fitted clearances with the very project they were fitted from. The apply button
 * instead takes the project as it is when pressed and emits the worn copy, leaving the change
 * itself to the receiver.
 */
#include "dialogs/diagnosis_dialog.h"

#include "calc/messages.h"
#include "calc/number_text.h"
#include "dialogs/chart_file.h"
#include "dialogs/table_paste.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QDeadlineTimer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>

namespace {
// Column indices of the measurements table, in the order of its header labels; the last entry is
// the column count given to the table, so a new column goes before it.
enum Column { CaseColumn, QuantityColumn, ValueColumn, SigmaColumn, Columns };
constexpr double kRedResidual = 2; // |normalised residual| beyond which a measurement shows red

// A value that is not finite gives an empty cell rather than "nan" or "inf".
QString reading(double v) {
    return std::isfinite(v) ? formatReading(v) : QString();
}

// The row must already exist. The table owns the items, and setting one deletes the item that was
// in the cell, so a refill needs no clearing first.
void fill(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}
} // namespace

// Builds the chart without an owner; showChart() passes it to the view. Bar i is centred at x = i
// on the category axis, which is why line series with plain numeric x can be laid over the bars.
QChart* wearChart(const DiagnosisResult& r) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Износ уплотнений: множитель зазоров и его 95 %-й интервал"));
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    chart->legend()->hide();
    auto* set = new QBarSet(QStringLiteral("множитель"));
    QStringList categories;
    // Starting at 1.2 keeps the design line at 1 in view even when the multipliers are small: the
    // axis then ends at 1.2 · 1.1 = 1.32. An interval reaching 1.8 moves the end to 1.98.
    double top = 1.2;
    for (const FittedParameter& p : r.parameters) {
        *set << p.value;
        // Short, so that six seals fit under their bars.
        categories << wearParameterTitle(p.name)
                          .replace(QStringLiteral(", переднее уплотнение"), QStringLiteral(" перед."))
                          .replace(QStringLiteral(", заднее уплотнение"), QStringLiteral(" задн."));
        // An upper bound that is not finite counts as 0 here, so it cannot stretch the axis to
        // infinity; the bar's own value still counts.
        top = std::max({top, p.value, std::isfinite(p.high95) ? p.high95 : 0.0});
    }
    auto* bars = new QBarSeries;
    bars->append(set);
    bars->setBarWidth(0.5);
    chart->addSeries(bars);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    chart->addAxis(names, Qt::AlignBottom);
    bars->attachAxis(names);
    auto* values = new QValueAxis;
    values->setTitleText(QStringLiteral("множитель"));
    values->setRange(0, top * 1.1);
    values->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
    // The intervals as whiskers over the bars, and the design as a dashed line at 1.
    const auto line = [&](const QList<QPointF>& points, const QPen& pen) {
        // Every stroke is a series of its own, since points within one series would be joined. It
        // is added to the chart before being attached, because an axis can only be attached to a
        // series the chart already holds.
        auto* s = new QLineSeries;
        s->append(points);
        s->setPen(pen);
        chart->addSeries(s);
        s->attachAxis(names);
        s->attachAxis(values);
    };
    const QPen whisker(Qt::black, 2);
    for (int i = 0; i < int(r.parameters.size()); ++i) {
        const FittedParameter& p = r.parameters[i];
        // Without a finite sigma there is no interval to draw; the bar stays, with no whisker.
        if (!std::isfinite(p.sigma)) continue;
        // The axis starts at 0, so an interval from -0.2 to 1.4 is drawn from 0 to 1.4.
        const double low = std::max(0.0, p.low95);
        line({{i, low}, {i, p.high95}}, whisker);
        line({{i - 0.1, low}, {i + 0.1, low}}, whisker);
        line({{i - 0.1, p.high95}, {i + 0.1, p.high95}}, whisker);
    }
    // Runs half a category beyond the outer bar centres to span the whole plot: with six seals,
    // from -0.5 to 5.5.
    line({{-0.5, 1}, {double(r.parameters.size()) - 0.5, 1}}, QPen(QColor(0xb0, 0, 0), 2, Qt::DashLine));
    return chart;
}

// The two build calls come first because they create the error and summary labels that the layout
// places below; refresh() comes last because it writes into the finished input widgets.
DiagnosisDialog::DiagnosisDialog(std::function<Project()> project, QWidget* parent)
    : QDialog(parent), m_project(std::move(project)) {
    setObjectName(QStringLiteral("DiagnosisDialog"));
    setWindowTitle(QStringLiteral("Диагностика по измерениям"));
    resize(1200, 800);
    QHBoxLayout* top = buildInputs();
    QSplitter* results = buildResults();

    auto* fit = new QPushButton(QStringLiteral("&Подобрать"), this);
    fit->setObjectName(QStringLiteral("btFit"));
    m_apply = new QPushButton(QStringLiteral("Применить к п&роекту"), this);
    m_apply->setObjectName(QStringLiteral("btApplyFit"));
    // Stays off until showResult() has a fit that converged and was solved at its optimum.
    m_apply->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fit);
    buttons->addWidget(m_apply);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(m_error);
    layout->addWidget(m_summary);
    layout->addWidget(results, 3);
    layout->addLayout(buttons);
    connect(fit, &QPushButton::clicked, this, [this] { run(); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (!m_result) return;
        // On the project as it stands now: an edit made since the fit is kept.
        emit applied(fittedProject(m_project(), *m_result));
        m_apply->setEnabled(false); // the project is worn now: a second press would wear it twice
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
}

// Creates the measurements table, the list of seals and the prior's two fields. The returned
// layout has no parent until the constructor adds it to the dialog's own.
QHBoxLayout* DiagnosisDialog::buildInputs() {
    m_measurements = new QTableWidget(0, Columns, this);
    m_measurements->setObjectName(QStringLiteral("tblMeasurements"));
    m_measurements->setAccessibleName(QStringLiteral("Измерения"));
    m_measurements->setToolTip(
        QStringLiteral("Режим (пусто — проект), величина (например header.seal.spill), "
                       "значение и его СКО; строки таблицы можно вставить (Ctrl+V)"));
    m_measurements->setHorizontalHeaderLabels({QStringLiteral("Режим"), QStringLiteral("Величина"),
                                               QStringLiteral("Значение"), QStringLiteral("СКО")});
    m_measurements->horizontalHeader()->setSectionResizeMode(QuantityColumn, QHeaderView::Stretch);
    // Lets eventFilter() see the table's key presses before the table does, which is how pasting
    // reaches it.
    m_measurements->installEventFilter(this);
    auto* measurementsLabel = new QLabel(QStringLiteral("&Измерения:"), this);
    measurementsLabel->setBuddy(m_measurements);
    auto* addRow = new QPushButton(QStringLiteral("&Добавить строку"), this);
    addRow->setObjectName(QStringLiteral("btAddMeasurement"));
    auto* removeRow = new QPushButton(QStringLiteral("&Удалить строку"), this);
    removeRow->setObjectName(QStringLiteral("btRemoveMeasurement"));
    connect(addRow, &QPushButton::clicked, this, [this] {
        m_measurements->insertRow(m_measurements->rowCount());
        // The cursor goes to the quantity, not to the first column, because the case may stay
        // blank.
        m_measurements->setCurrentCell(m_measurements->rowCount() - 1, QuantityColumn);
    });
    connect(removeRow, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is current, and then nothing is removed.
        if (m_measurements->currentRow() >= 0) m_measurements->removeRow(m_measurements->currentRow());
    });
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addRow);
    rowButtons->addWidget(removeRow);
    rowButtons->addStretch();

    m_seals = new QListWidget(this);
    m_seals->setObjectName(QStringLiteral("lstFitSeals"));
    m_seals->setAccessibleName(QStringLiteral("Уплотнения для подбора износа"));
    auto* sealsLabel = new QLabel(QStringLiteral("Упл&отнения, износ которых подбирается:"), this);
    sealsLabel->setBuddy(m_seals);
    auto* prior = new QFormLayout;
    m_priorValue = new QLineEdit(this);
    m_priorValue->setObjectName(QStringLiteral("edPriorValue"));
    m_priorValue->setAccessibleName(QStringLiteral("Априорный множитель износа"));
    m_priorValue->setToolTip(QStringLiteral("Ожидаемый множитель зазоров до измерений: 1 — проект"));
    m_priorSigma = new QLineEdit(this);
    m_priorSigma->setObjectName(QStringLiteral("edPriorSigma"));
    m_priorSigma->setAccessibleName(QStringLiteral("Априорное СКО износа"));
    m_priorSigma->setToolTip(QStringLiteral("Насколько множитель может отойти от ожидаемого; "
                                            "уплотнение, которого измерения не видят, остаётся около него"));
    prior->addRow(QStringLiteral("&Априорный множитель:"), m_priorValue);
    prior->addRow(QStringLiteral("Априорное &СКО:"), m_priorSigma);
    auto* sealsBox = new QVBoxLayout;
    sealsBox->addWidget(sealsLabel);
    sealsBox->addWidget(m_seals, 1);
    sealsBox->addLayout(prior);

    auto* top = new QHBoxLayout;
    auto* measurementsBox = new QVBoxLayout;
    measurementsBox->addWidget(measurementsLabel);
    measurementsBox->addWidget(m_measurements, 1);
    measurementsBox->addLayout(rowButtons);
    top->addLayout(measurementsBox, 3);
    top->addLayout(sealsBox, 1);
    return top;
}

// Also creates the error and summary labels, which are not in the returned splitter: the
// constructor places them above it.
QSplitter* DiagnosisDialog::buildResults() {
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblDiagnosisError"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblDiagnosisSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // An empty chart holds the place until the first fit; showChart() deletes it when the real one
    // arrives.
    m_chart = new QChartView(new QChart, this);
    m_chart->setObjectName(QStringLiteral("chartWear"));
    m_chart->setAccessibleName(QStringLiteral("Подобранный износ уплотнений"));
    m_chart->setMinimumHeight(220);
    m_clearances = new QTableWidget(0, 4, this);
    m_clearances->setObjectName(QStringLiteral("tblFitClearances"));
    m_clearances->setAccessibleName(QStringLiteral("Зазоры: проект и подобранные"));
    m_clearances->setHorizontalHeaderLabels({QStringLiteral("Уплотнение"), QStringLiteral("Отсек"),
                                             QStringLiteral("δ по проекту, мм"),
                                             QStringLiteral("δ подобранный, мм")});
    m_clearances->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_clearances->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_clearances->horizontalHeader()->setStretchLastSection(true);
    m_residuals = new QTableWidget(0, 6, this);
    m_residuals->setObjectName(QStringLiteral("tblFitResiduals"));
    m_residuals->setAccessibleName(QStringLiteral("Невязки измерений"));
    m_residuals->setHorizontalHeaderLabels({QStringLiteral("Режим"), QStringLiteral("Величина"),
                                            QStringLiteral("Измерено"), QStringLiteral("СКО"),
                                            QStringLiteral("Расчёт"), QStringLiteral("Невязка, σ")});
    m_residuals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_residuals->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_residuals->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* tables = new QSplitter(Qt::Horizontal, this);
    tables->addWidget(m_clearances);
    tables->addWidget(m_residuals);
    tables->setStretchFactor(0, 2);
    tables->setStretchFactor(1, 3);
    auto* results = new QSplitter(Qt::Vertical, this);
    results->addWidget(m_chart);
    results->addWidget(tables);
    return results;
}

// Overwrites the inputs with the project's, so anything typed since the last run is lost. The
// tables and chart of an earlier fit are not touched.
void DiagnosisDialog::refresh() {
    const Project project = m_project();
    // Sets the count before filling: surplus rows go, and the rows kept have their items replaced.
    m_measurements->setRowCount(int(project.measurements.size()));
    for (int i = 0; i < int(project.measurements.size()); ++i) {
        const Measurement& m = project.measurements[i];
        fill(m_measurements, i,
             {m.caseName.value_or(QString()), m.quantity, formatEditor(m.value), formatEditor(m.sigma)});
    }
    // A project without fit settings shows the defaults of FitSettings.
    const FitSettings fit = project.fit.value_or(FitSettings{});
    m_seals->clear();
    for (const QString& name : wearParameters(project)) {
        auto* item = new QListWidgetItem(wearParameterTitle(name), m_seals);
        // The list shows a readable title, while the parameter's name travels in the item's data;
        // typed() reads the name back from there, so titles can change freely.
        item->setData(Qt::UserRole, name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(fit.parameters.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    m_priorValue->setText(formatEditor(fit.priorValue));
    m_priorSigma->setText(formatEditor(fit.priorSigma));
}

// Reads the inputs and stops at the first fault, putting its text in the error label and returning
// nothing. It changes no project: the check at the end works on a copy, and run() does the
// emitting.
std::optional<std::pair<std::vector<Measurement>, FitSettings>> DiagnosisDialog::typed() {
    const auto complain = [&](const QString& text) {
        m_error->setText(text);
        return std::nullopt;
    };
    std::vector<Measurement> measurements;
    const auto text = [&](int row, int column) {
        const QTableWidgetItem* item = m_measurements->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < m_measurements->rowCount(); ++row) {
        const QString quantity = text(row, QuantityColumn);
        // A row with no quantity, value or sigma is skipped, even if a case is named in it, so
        // rows added and left blank do no harm.
        if (quantity.isEmpty() && text(row, ValueColumn).isEmpty() && text(row, SigmaColumn).isEmpty())
            continue;
        Measurement m;
        // A blank case leaves the name unset, meaning the project itself; the residuals table
        // shows such a measurement as "проект".
        if (!text(row, CaseColumn).isEmpty()) m.caseName = text(row, CaseColumn);
        m.quantity = quantity;
        // The parser returns an optional within an optional. Both levels must be filled before the
        // double dereference below, so both are tested for the value and for sigma.
        const auto value = parseOptionalNumber(text(row, ValueColumn));
        const auto sigma = parseOptionalNumber(text(row, SigmaColumn));
        if (!value || !*value || !sigma || !*sigma) {
            // Puts the cursor on the cell to correct; when both are bad, the value comes first.
            m_measurements->setCurrentCell(row, !value || !*value ? ValueColumn : SigmaColumn);
            return complain(
                QStringLiteral("Измерение в строке %1: значение и СКО должны быть числами").arg(row + 1));
        }
        m.value = **value;
        m.sigma = **sigma;
        measurements.push_back(m);
    }
    FitSettings fit;
    for (int i = 0; i < m_seals->count(); ++i)
        if (m_seals->item(i)->checkState() == Qt::Checked)
            fit.parameters << m_seals->item(i)->data(Qt::UserRole).toString();
    const auto value = parseOptionalNumber(m_priorValue->text());
    const auto sigma = parseOptionalNumber(m_priorSigma->text());
    if (!value || !*value)
        return complain(QStringLiteral("Априорный множитель: «%1» — не число").arg(m_priorValue->text()));
    if (!sigma || !*sigma)
        return complain(QStringLiteral("Априорное СКО: «%1» — не число").arg(m_priorSigma->text()));
    fit.priorValue = **value;
    fit.priorSigma = **sigma;
    // A trial copy carrying the typed inputs, so that diagnosisFault() judges them together with
    // the rest of the project before anything is emitted.
    Project project = m_project();
    project.measurements = measurements;
    project.fit = fit;
    if (const auto fault = diagnosisFault(project))
        return complain(QStringLiteral("Диагностика: %1").arg(*fault));
    // Reached only when all checks passed, so an old complaint stays visible until the inputs are
    // good.
    m_error->clear();
    return std::pair{measurements, fit};
}

// Returns true only for a fit that converged and was solved at its optimum; refused inputs give
// false before anything is emitted or fitted.
bool DiagnosisDialog::run() {
    const auto t = typed();
    if (!t) return false;
    emit diagnosisEdited(t->first, t->second);
    // The snapshot is taken after the signal, then given the typed inputs explicitly, so the fit
    // uses them whatever the receiver did with the signal. The worker reads this member, so it
    // must not change until the thread has ended.
    m_fittedFrom = m_project();
    m_fittedFrom.measurements = t->first;
    m_fittedFrom.fit = t->second;
    // The fit runs on a thread of its own: the window stays alive, shows the iteration and takes
    // "Отмена" at once (the fit looks at it before every solve).
    QProgressDialog progress(QStringLiteral("Подбор износа…"), QStringLiteral("Отмена"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The two threads talk through these atomics: the window sets the cancel flag and the fit
    // reads it, while the fit writes the iteration and the window shows it.
    std::atomic<bool> cancelled{false};
    std::atomic<int> iteration{0};
    // Written by the worker and read here only after wait() has reported its end, so it needs no
    // lock. It is captured by reference and must outlive the thread.
    DiagnosisResult result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = runDiagnosis(m_fittedFrom, [&](int at) {
            iteration = at;
            return !cancelled;
        });
    }));
    worker->start();
    // Until the progress shows, nothing the engineer does reaches the window (it would start a
    // second fit); after, only its "Отмена" can.
    while (!worker->wait(QDeadlineTimer(30))) {
        // Each pass follows a wait of 30 ms that timed out, which sets how often the label and the
        // window are brought up to date.
        progress.setLabelText(QStringLiteral("Подбор износа… итерация %1").arg(iteration.load()));
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        // Only raises the flag and keeps looping: the worker still uses this function's locals, so
        // leaving before it ends would pull them from under it.
        if (progress.wasCanceled()) cancelled = true;
    }
    // A cancelled fit comes through here too, and what runDiagnosis() returned for it is shown
    // like any other result.
    m_result = std::move(result);
    progress.reset();
    showResult();
    return m_result->converged && m_result->solvedAtOptimum;
}

// Needs m_result to be set and m_fittedFrom to be the project of that same fit, as run() leaves
// them.
void DiagnosisDialog::showResult() {
    const DiagnosisResult& r = *m_result;
    QString summary = diagnosisSummary(r);
    for (const QString& text : r.messages + r.warnings)
        summary += QLatin1Char('\n') + text;
    m_summary->setText(summary);
    // Also turns the button off again when a new fit fails after a good one.
    m_apply->setEnabled(r.converged && r.solvedAtOptimum);
    showChart(m_chart, wearChart(r));

    // Rows are appended one by one below, as their number depends on how many sections each seal
    // has.
    m_clearances->setRowCount(0);
    for (const FittedParameter& p : r.parameters) {
        const auto seal = wearParameter(m_fittedFrom, p.name);
        // A parameter that does not resolve to a seal in the snapshot gets no clearance rows,
        // though its bar is still in the chart.
        if (!seal) continue;
        const ProjectGroup& g = m_fittedFrom.group(seal->first);
        // The end is exclusive: a seal starting at section 4 with three sections covers 4, 5 and
        // 6, listed as 1, 2 and 3. The loop also stops at the end of the group's sections, so a
        // larger count cannot read past them.
        const int first = g.firstSection(seal->second), last = first + g.sectionCount(seal->second);
        for (int n = first; n < last && n < int(g.sections.size()); ++n) {
            const int row = m_clearances->rowCount();
            m_clearances->insertRow(row);
            const double design = g.sections[n].Clearance;
            // One multiplier scales all sections of its seal: a design clearance of 0.5 with a
            // multiplier of 1.4 is listed as 0.7.
            fill(m_clearances, row,
                 {wearParameterTitle(p.name), QString::number(n - first + 1), reading(design),
                  reading(design * p.value)});
        }
    }
    m_residuals->setRowCount(int(r.residuals.size()));
    for (int i = 0; i < int(r.residuals.size()); ++i) {
        const FittedMeasurement& m = r.residuals[i];
        fill(m_residuals, i,
             {m.caseName.value_or(QStringLiteral("проект")), m.quantity, reading(m.measured),
              reading(m.sigma), reading(m.fitted), reading(m.normalized)});
        // Written as a negation so that a residual that is not a number also turns red, since
        // comparing NaN is false. Exactly 2 stays plain; -2.3 is red.
        if (!(std::fabs(m.normalized) <= kRedResidual))
            for (int c = 0; c < m_residuals->columnCount(); ++c)
                m_residuals->item(i, c)->setForeground(QColor(0xb0, 0, 0));
    }
}

void DiagnosisDialog::paste(const QString& text) {
    pasteCells(m_measurements, text);
}

// Returning true keeps the paste key from the table, so it is handled once; other events go on to
// the base class.
bool DiagnosisDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_measurements && isPasteKey(event)) {
        paste(QApplication::clipboard()->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
