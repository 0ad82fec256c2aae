#pragma once
#include <QTableWidget>

// A string grid: plain cell texts, optional fixed first column or row.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);
    // The cell's text, after committing an editor that is still open.
    QString cell(int column, int row);
    void setCell(int column, int row, const QString& text);
    void setFixedColumn(bool fixed);
    void setFixedRow(bool fixed);
    // Commits what is typed in an open cell editor, as the grid did when it lost the focus.
    void commitEditor();
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Column widths dragged at the grid lines of the fixed row, as the old grid allowed.
    void setColumnSizing(bool on) { m_columnSizing = on; }

protected:
    bool viewportEvent(QEvent* event) override;

private:
    int sizingColumnAt(QPoint pos) const; // -1 when pos is not on a column's right edge
    bool m_columnSizing = false;
    int m_sizingColumn = -1;
    int m_sizingStartX = 0, m_sizingStartWidth = 0;
    void styleFixed(QTableWidgetItem* item) const;
    bool m_fixedColumn = false;
    bool m_fixedRow = false;
};
