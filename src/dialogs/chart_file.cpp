/*
 * Draws a chart view as vector or bitmap into a memory buffer and hands the finished bytes to
 * saveFile; also swaps the chart that a view shows.
 */
#include "dialogs/chart_file.h"

#include "format/file_io.h"

#include <QBuffer>
#include <QChartView>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

bool saveChartFile(QChartView* view, const QString& path, const QString& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        // Generator and painter end with this block, the painter first, so the SVG is complete
        // before the buffer is read below.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(view->size());
        svg.setViewBox(view->rect());
        svg.setTitle(title);
        QPainter painter(&svg);
        view->render(&painter);
    } else {
        view->grab().save(&buffer, "PNG");
    }
    return saveFile(path, buffer.data(), QStringLiteral("график"));
}

void showChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old; // the view does not own the chart it gave up
}
