// The scheme window's results written out: the table, the CSV export, the PDF report and print.
#include "window/form2.h"

#include "calc/messages.h"
#include "format/file_io.h"
#include "analyses/gland_output.h"
#include "analyses/results.h"
#include "routines/control_names.h"
#include "dialogs/diagnosis_dialog.h"
#include "document/document.h"
#include "report/report.h"
#include "scheme/result_grids.h"
#include "dialogs/tolerance_dialog.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

// Works on a copy of the last run, so m_lastRun stays untouched while turbineResults joins it with
// the stored project. The CSV export and the report both take their results from here.
RunResults Form2::lastResults() const {
    // The fin counts as stored now, the flows and marks of the last run (none before the first).
    const Project& project = m_document->project();
    TurbineResult run = m_lastRun.value_or(TurbineResult{});
    // Before the first run each present group gets default-valued results, as many sections and
    // chambers as its front and back counts add up to: front 2 and back 3 give two vectors of 5.
    // Without them the run would list no groups.
    if (!m_lastRun)
        for (Group g : kGroups)
            if (project.group(g).present) {
                const ProjectGroup& group = project.group(g);
                const int items = group.front + group.back;
                run.groups.push_back({g, group.front, group.back, std::vector<SectionResult>(items),
                                      std::vector<ChamberResult>(items)});
            }
    RunResults results = turbineResults(project, run);
    results.model = project.leakageModel;
    results.messages = m_lastMessages;
    return results;
}

bool Form2::exportResults(const QString& path) {
    QByteArray csv = resultsCsv(lastResults());
    // The gland's table goes into the same file after an extra line break, and only when a gland
    // result is held.
    if (m_lastGland) csv += (QStringLiteral("\r\n") + glandCsv(*m_lastGland)).toUtf8();
    return saveFile(path, csv, QStringLiteral("результаты"));
}

void Form2::exportResultsDialog() {
    const QString path = askForFile(QStringLiteral("Экспорт результатов"),
                                    QStringLiteral("Таблицы CSV (*.csv)"), QStringLiteral("csv"), true);
    if (!path.isEmpty()) exportResults(path);
}

// Gathers the state in one place for both the PDF and the printer. Tolerance and diagnosis are
// filled in only if their dialog exists and holds a result; otherwise those fields keep their
// defaults.
ReportInput Form2::reportInput() {
    ReportInput input{m_projectPath.isEmpty() ? QString() : QFileInfo(m_projectPath).fileName(),
                      documentProject(), reportScheme(), lastResults(), m_lastGland};
    if (m_tolerance && m_tolerance->result()) {
        input.tolerance = m_tolerance->result();
        input.tornadoQuantity = m_tolerance->tornadoQuantity();
    }
    if (m_diagnosis && m_diagnosis->result()) input.diagnosis = m_diagnosis->result();
    return input;
}

ReportScheme Form2::reportScheme() const {
    // What the controls cover as well as the drawing.
    QRect drawn = m_canvas.drawnRect();
    for (const QLineEdit* field : chamberFieldList())
        drawn |= field->geometry();
    // A widget's geometry is in its parent's coordinates, so only grids lying directly on
    // m_picture can be joined to the canvas rectangle.
    for (const auto* grids : {&FrontGrids, &BackGrids})
        for (const QTableWidget* grid : *grids)
            if (grid && grid->parentWidget() == m_picture) drawn |= grid->geometry();
    if (drawn.isEmpty()) return {};
    // The headers' labels stack above the first row.
    const int labels = 12 * int(m_document->project().headers.size());
    // Three headers give labels = 36, so the top edge moves up by 44 and the other edges out by 8.
    // The lambda captures this and reads the controls when it is called, so the window must
    // outlive the returned value.
    return {drawn.adjusted(-8, -8 - labels, 8, 8), [this](QPainter& painter) { paintReportScheme(painter); }};
}

// Paints in layers: the replayed canvas, the group names, the gland, then the chamber texts and
// grid cells on top. The caller's painter state is saved first and restored at the end.
void Form2::paintReportScheme(QPainter& painter) const {
    painter.save();
    m_canvas.replay(painter);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixels are the unit of the control geometries, so the text scales together with the boxes it
    // must fit.
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The canvas holds the drawing only: each group's name stands where its body's button does.
    for (Group g : presentGroups(Turbine.get()))
        if (const auto* body = m_picture->findChild<QPushButton*>(controlName(g, ControlKind::Button)))
            painter.drawText(body->geometry(), Qt::AlignCenter, groupTitle(g));
    paintGland(painter);
    // What the controls show, as text the page keeps: each chamber's state, p over t (or x), and
    // every cell of the result grids.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    painter.setFont(small);
    painter.setBrush(Qt::NoBrush);
    const QPen frame(QColor(0x90, 0x90, 0x90), 0.5);
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = m_document->project().group(g);
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            const QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n));
            if (!field) continue;
            // The text splits at semicolons into p, t and x. An empty part or exactly "0" counts
            // as not given, and t wins over x: "1.2;0;0.95" prints 1.2 over "x 0.95".
            const QStringList parts = shownText(g, n).split(QLatin1Char(';'));
            const auto given = [&](int k) {
                return parts.size() > k && !parts[k].trimmed().isEmpty() &&
                       parts[k].trimmed() != QLatin1String("0");
            };
            const QString second = given(1)   ? parts[1].trimmed() + QStringLiteral(" °C")
                                   : given(2) ? QStringLiteral("x ") + parts[2].trimmed()
                                              : QString();
            painter.setPen(frame);
            painter.drawRect(field->geometry());
            painter.setPen(Qt::black);
            painter.drawText(field->geometry().adjusted(-4, 0, 4, 0), Qt::AlignCenter,
                             parts.value(0).trimmed() + QLatin1Char('\n') + second);
        }
    }
    for (const auto* grids : {&FrontGrids, &BackGrids})
        for (const QTableWidget* grid : *grids) {
            if (!grid || grid->parentWidget() != m_picture) continue;
            // Cell positions are relative to the viewport, which lies inside the grid's frame and
            // headers. A grid at (100, 50) with its viewport at (1, 1) puts the cell at column
            // offset 40 and row offset 20 at (141, 71).
            const QPoint origin = grid->geometry().topLeft() + grid->viewport()->geometry().topLeft();
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column) {
                    const QRect cell(
                        origin + QPoint(grid->columnViewportPosition(column), grid->rowViewportPosition(row)),
                        QSize(grid->columnWidth(column), grid->rowHeight(row)));
                    painter.setPen(frame);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    if (const QTableWidgetItem* item = grid->item(row, column))
                        painter.drawText(cell.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                         item->text());
                }
        }
    painter.restore();
}

// The image is as large as the canvas, so whatever is painted beyond that size is cut off. The
// white fill comes first because a new QImage has undefined pixels.
QImage Form2::reportPicture() const {
    QImage image(m_canvas.image().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportScheme(painter);
    return image;
}

bool Form2::writeReport(const QString& path) {
    // Passing both values to one arg() call keeps a "%2" inside the path from being replaced by
    // the failure text.
    if (const auto failure = writeReportPdf(reportInput(), path)) {
        ::showMessage(QStringLiteral("Не удалось сохранить отчёт в файл «%1»: %2").arg(path, *failure));
        return false;
    }
    return true;
}

void Form2::reportDialog() {
    const QString path = askForFile(QStringLiteral("Отчёт PDF"), QStringLiteral("Документы PDF (*.pdf)"),
                                    QStringLiteral("pdf"), true);
    if (!path.isEmpty()) writeReport(path);
}

void Form2::printReport() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    // The dialog sets the chosen options on printer itself; after a cancel no report data is
    // gathered.
    if (dialog.exec() != QDialog::Accepted) return;
    paintReport(printer, reportInput());
}
