/*
 * Keeps a table of plain strings addressed by (column, row), the reverse of Qt's own order. A cell
 * gets an item only when text or fixed styling is first put into it, and one without an item reads
 * as empty. Reading a cell commits an open editor first, so the caller sees what is still being
 * typed. With column sizing on, viewport mouse events are filtered: a press near a column edge in
 * the fixed row starts a drag, moves set the width, and the release ends it.
 */
#include "geometry/string_grid.h"

#include <QHeaderView>
#include <QMouseEvent>

StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(24);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void StringGrid::styleFixed(QTableWidgetItem* item) const {
    // ItemIsEnabled alone takes away the editable and selectable flags, so no edit trigger opens
    // an editor in a fixed cell, while its text is not greyed out.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().button());
}

QString StringGrid::cell(int column, int row) {
    commitEditor();
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int column, int row, const QString& text) {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return;
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        // setFixedColumn and setFixedRow style the cells that exist when they run; a cell first
        // made here, after rows were added for instance, gets its look from the remembered flags.
        if ((m_fixedColumn && column == 0) || (m_fixedRow && row == 0)) styleFixed(it);
        setItem(row, column, it);
    }
    it->setText(text);
}

void StringGrid::setFixedColumn(bool fixed) {
    m_fixedColumn = fixed;
    for (int row = 0; row < rowCount(); ++row) {
        if (!item(row, 0)) setItem(row, 0, new QTableWidgetItem);
        if (fixed) styleFixed(item(row, 0));
    }
}

void StringGrid::setFixedRow(bool fixed) {
    m_fixedRow = fixed;
    for (int column = 0; column < columnCount(); ++column) {
        if (!item(0, column)) setItem(0, column, new QTableWidgetItem);
        if (fixed) styleFixed(item(0, column));
    }
}

void StringGrid::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    // The open editor is a direct child of the viewport; other children are ignored by both calls.
    const auto children = viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* editor : children) {
        // The text must reach the model before the editor goes: closing with NoHint neither saves
        // it nor opens another cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int StringGrid::sizingColumnAt(QPoint pos) const {
    if (!m_fixedRow || rowAt(pos.y()) != 0) return -1;
    constexpr int kGrip = 3;
    // An edge at x = 100 is caught from 97 to 103. Where two narrow columns both have an edge in
    // reach, the left one wins.
    for (int c = 0; c < columnCount(); ++c) {
        const int right = columnViewportPosition(c) + columnWidth(c);
        if (std::abs(pos.x() - right) <= kGrip) return c;
    }
    return -1;
}

bool StringGrid::viewportEvent(QEvent* event) {
    if (!m_columnSizing) return QTableWidget::viewportEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const int c = e->button() == Qt::LeftButton ? sizingColumnAt(e->position().toPoint()) : -1;
        if (c < 0) break;
        m_sizingColumn = c;
        m_sizingStartX = e->position().toPoint().x();
        // Widths are worked out from the press, not from the previous move, so they cannot drift:
        // a press at 100 on a 60 wide column gives 90 at 130, and the floor of 4 at 20.
        m_sizingStartWidth = columnWidth(c);
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (m_sizingColumn >= 0) {
            setColumnWidth(m_sizingColumn,
                           std::max(4, m_sizingStartWidth + e->position().toPoint().x() - m_sizingStartX));
            return true;
        }
        if (sizingColumnAt(e->position().toPoint()) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    case QEvent::MouseButtonRelease:
        // Only the release of a running drag is swallowed, as its press was; others still reach
        // QTableWidget.
        if (m_sizingColumn < 0) break;
        m_sizingColumn = -1;
        return true;
    default:
        break;
    }
    return QTableWidget::viewportEvent(event);
}
