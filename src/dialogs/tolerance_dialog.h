#pragma once
// "Расчёт → Допуски…": the project's tolerances (samples, seed, distribution, the half-widths of
// clearance, µy and ky, the wear range), and "Рассчитать": every sample solved, the table of each
// quantity's nominal value and its P5, P50 and P95, and the tornado of the wear derivatives of the
// quantity chosen. CSV, PNG and SVG export.
#include "analyses/tolerance.h"

#include <QDialog>
#include <functional>
#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The tornado: the quantity's derivative with respect to each seal's wear, largest at the top.
QChart* tornadoChart(const ToleranceResult& result, const QString& quantity);

class ToleranceDialog : public QDialog {
    Q_OBJECT
public:
    ToleranceDialog(std::function<Project()> project, QWidget* parent);

    // The fields show the project's tolerances (or the usual ones where it has none).
    void refresh();
    // The tolerances as typed; nothing, after saying why, when one is not valid.
    std::optional<Tolerances> typed();
    bool run();
    const std::optional<ToleranceResult>& result() const { return m_result; }
    bool exportCsv(const QString& path);
    bool saveTornado(const QString& path);
    QTableWidget* outputTable() const { return m_outputs; }
    QString tornadoQuantity() const;

signals:
    // The tolerances a run was made with, for the project to keep.
    void tolerancesEdited(const Tolerances& tolerances);
    // A run has finished: its result() is new.
    void ran();

private:
    // The run's settings: samples, seed, distribution and the half-widths.
    class QFormLayout* buildSettings();
    void showResult();
    void showTornado();

    std::function<Project()> m_project;
    QLineEdit *m_samples, *m_seed, *m_clearance, *m_wearMin, *m_wearMax, *m_muY, *m_kY;
    QComboBox *m_distribution, *m_clearanceUnit, *m_quantity;
    QLabel* m_error;
    QLabel* m_summary;
    QTableWidget* m_outputs;
    QChartView* m_tornado;
    std::optional<ToleranceResult> m_result;
};
