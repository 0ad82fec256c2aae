#pragma once
// Rows copied from a spreadsheet (cells split by tabs, rows by line ends) put into a table from
// its current cell on, as many rows added as they need.
#include <QString>
#include <functional>

class QEvent;
class QTableWidget;
class QTableWidgetItem;

// `placed` sees each cell put in.
void pasteCells(QTableWidget* table, const QString& text,
                const std::function<void(QTableWidgetItem*)>& placed = {});
// Whether the event is the paste key pressed in the table.
bool isPasteKey(const QEvent* event);
