/*
 * Cuts pasted text into lines and tabs and writes it over the table's cells; rows grow to fit,
 * while cells past the last column are dropped.
 */
#include "dialogs/table_paste.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>

void pasteCells(QTableWidget* table, const QString& text,
                const std::function<void(QTableWidgetItem*)>& placed) {
    QStringList rows = text.split(QLatin1Char('\n'));
    // The line end that closes the last row would otherwise add an empty one: "1\n2\n" splits into
    // three parts.
    while (!rows.isEmpty() && rows.last().trimmed().isEmpty())
        rows.removeLast();
    // With no current cell both indexes are -1, so the paste starts at the top left.
    const int top = std::max(table->currentRow(), 0), left = std::max(table->currentColumn(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(QLatin1Char('\t'));
        if (top + i >= table->rowCount()) table->setRowCount(top + i + 1);
        for (int j = 0; j < cells.size() && left + j < table->columnCount(); ++j) {
            auto* item = new QTableWidgetItem(QString(cells[j]).remove(QLatin1Char('\r')).trimmed());
            table->setItem(top + i, left + j, item);
            if (placed) placed(item);
        }
    }
}

bool isPasteKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent*>(event)->matches(QKeySequence::Paste);
}
