#pragma once
// "Расчёт → Диагностика по измерениям…": the plant's measurements (typed or pasted from a
// spreadsheet), the seals whose wear is fitted and the prior; "Подобрать" fits them, and shows the
// factors with their 95 % intervals against the design, the clearances they give section by
// section and each measurement's residual; "Применить к проекту" wears the project's seals by the
// factors found, as one edit.
#include "analyses/diagnosis.h"

#include <QDialog>
#include <functional>
#include <optional>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// The fitted factors as bars with their 95 % intervals, against the design's line at 1.
QChart* wearChart(const DiagnosisResult& result);

class DiagnosisDialog : public QDialog {
    Q_OBJECT
public:
    DiagnosisDialog(std::function<Project()> project, QWidget* parent);

    // The table, the seals and the prior show the project's.
    void refresh();
    // The measurements and the fit as typed; nothing, after saying why, where one is not valid.
    std::optional<std::pair<std::vector<Measurement>, FitSettings>> typed();
    bool run();
    const std::optional<DiagnosisResult>& result() const { return m_result; }
    QTableWidget* measurementTable() const { return m_measurements; }
    // Rows of a spreadsheet (tab-separated: case, quantity, value, sigma) from the current row on.
    void paste(const QString& text);

signals:
    // What a fit was made with, for the project to keep.
    void diagnosisEdited(const std::vector<Measurement>& measurements, const FitSettings& fit);
    // "Применить к проекту": the project with the fitted wear.
    void applied(const Project& fitted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The measurements, the seals to fit and the prior; the chart and the two tables of the result.
    class QHBoxLayout* buildInputs();
    class QSplitter* buildResults();
    void showResult();

    std::function<Project()> m_project;
    Project m_fittedFrom; // the project the last fit was made on
    QTableWidget* m_measurements;
    QListWidget* m_seals;
    QLineEdit *m_priorValue, *m_priorSigma;
    QLabel *m_error, *m_summary;
    QChartView* m_chart;
    QTableWidget *m_clearances, *m_residuals;
    QPushButton* m_apply;
    std::optional<DiagnosisResult> m_result;
};
