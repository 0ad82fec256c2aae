#pragma once
// "Расчёт → Режимы…": the load cases as a table (a cell left empty keeps the project's value; rows
// may be pasted from a spreadsheet, decimal commas included), and "Рассчитать режимы": every case
// solved, the table of results, and the plot of the headers against the load with the point where
// the turbine seals itself.
#include "analyses/cases.h"
#include "analyses/tolerance.h"

#include <QDialog>
#include <functional>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QTableWidget;

// The plot of the cases: each fixed header's supply less intake (with a supply state) or intake
// against the load, and the self-sealing points marked.
// With a tolerance run of the same project: the P5–P95 band of each header's draw or spill, and of
// each self-sealing load.
QChart* casesChart(const Project& project, const CasesResult& result, const ToleranceResult* bands = nullptr);

class CasesDialog : public QDialog {
    Q_OBJECT
public:
    CasesDialog(std::function<Project()> project, QWidget* parent);

    // The cases as the table gives them; nothing when a cell is not a number (saying why, when
    // `say`).
    std::optional<std::vector<LoadCase>> casesInTable(bool say = true);
    // The table shows the project's cases again (after an undo or another project), unless it
    // already does.
    void refresh();
    // Puts a spreadsheet's rows (tabs between cells, a line per row) into the table from the
    // current cell on, adding rows as needed.
    void paste(const QString& text);
    bool runCases();
    const CasesResult& result() const { return m_result; }
    // The bands of a tolerance run drawn on the plot from now on (none: no bands).
    void setBands(const std::optional<ToleranceResult>& bands);
    bool exportCsv(const QString& path);
    bool savePlot(const QString& path);
    QTableWidget* caseTable() const { return m_cases; }
    QLabel* selfSealingLabel() const { return m_selfSealing; }
    QLineEdit* loadUnitEdit() const { return m_loadUnit; }

signals:
    // The table's cases and the load's unit, for the project: each change of the table is one
    // edit (a paste of many cells too).
    void casesEdited(const std::vector<LoadCase>& cases, const QString& loadUnit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // A column of case values: an inlet's or a fixed header's p, t or x.
    struct Column {
        enum Kind { Inlet, Header } kind;
        Group group;
        Seal seal;
        QString header;
        int value; // 0 p, 1 t, 2 x
        bool operator==(const Column&) const = default;
    };

private:
    // What the buttons and the table do.
    void connectControls(class QPushButton* add, QPushButton* remove, QPushButton* run, QPushButton* csv,
                         QPushButton* plot, QPushButton* close);
    struct Shown {
        std::vector<LoadCase> cases;
        QString unit;
        std::vector<Column> columns;
        bool operator==(const Shown&) const = default;
    };
    static std::vector<Column> columnsOf(const Project& project);
    void fillTable(const Project& project);
    // The table into the project, when every cell reads.
    void commit();
    void showResult();

    std::function<Project()> m_project;
    std::vector<Column> m_columns; // after "Режим" and "Нагрузка"
    QTableWidget* m_cases;
    QLineEdit* m_loadUnit;
    QTableWidget* m_results;
    QChartView* m_chart;
    QLabel* m_selfSealing;
    CasesResult m_result;
    std::optional<ToleranceResult> m_bands;
    Shown m_shown;         // what the table was last filled with or committed
    bool m_filling = false; // the table is being filled: its changes are not the engineer's
};
