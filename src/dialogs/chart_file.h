#pragma once
// A plot written to a file: SVG by the name's suffix, PNG otherwise; replaced only when complete.
#include <QString>

class QChart;
class QChartView;

// Puts `chart` in the view in place of the one it showed, which is deleted.
void showChart(QChartView* view, QChart* chart);

// False, after saying why in a message, when the file cannot be written.
bool saveChartFile(QChartView* view, const QString& path, const QString& title);
