#pragma once
#include "analyses/study.h"

#include <QDialog>
#include <functional>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

// "Расчёт → Исследование…": what varies, over which range and in how many steps; the result as a
// plot and a table beside it, with CSV, PNG and SVG export. The project comes from `project`
// each time a study runs, so it is the window's project as F5 would compute it.
class StudyDialog : public QDialog {
    Q_OBJECT
public:
    StudyDialog(std::function<Project()> project, QWidget* parent);
    // Runs the study the controls describe; false (after a message) when they describe none.
    bool runStudy();
    const StudyResult& result() const { return m_result; }
    bool exportCsv(const QString& path);
    bool savePlot(const QString& path); // PNG or SVG by the name's suffix
    // Shows a project's stored study in the controls; false, changing nothing, when it is no study
    // of the window's project.
    bool showSettings(const StudySettings& settings);

signals:
    // A study ran: these are the settings the project keeps.
    void studyRan(const StudySettings& settings);

private:
    // What varies, its range and steps, and the run button.
    class QFormLayout* buildSettings();
    void showKindControls();
    void showResult();
    // The plot of the curves ticked in the list beside it.
    void showChart();
    std::optional<StudyPlan> planFromControls();

    std::function<Project()> m_project;
    QComboBox* m_what;
    QComboBox* m_group;
    QComboBox* m_seal;
    QSpinBox* m_chamber;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QSpinBox* m_steps;
    QChartView* m_chart;
    QTableWidget* m_table;
    QTreeWidget* m_curves; // the legend: every series, grouped by group and seal, ticked when shown
    QLabel* m_messages;
    StudyResult m_result;
};
