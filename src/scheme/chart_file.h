#pragma once
// A plot written to a file: SVG by the name's suffix, PNG otherwise; replaced only when complete.
#include <QString>

class QChartView;

// False, after saying why in a message, when the file cannot be written.
bool saveChartFile(QChartView* view, const QString& path, const QString& title);
