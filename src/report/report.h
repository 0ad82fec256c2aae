#pragma once
// The calculation report: the project's inputs, the scheme as drawn, the result tables and the
// messages of the last run, as one document for PDF and the printer.
#include "calc/gland.h"
#include "analyses/diagnosis.h"
#include "format/project_file.h"
#include "analyses/results.h"
#include "analyses/tolerance.h"

#include <QRect>
#include <functional>
#include <QSet>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

// The scheme as drawn, with its states and cells, painted by `paint` in its own pixels; `bounds`
// is what it covers.
struct ReportScheme {
    QRect bounds;
    std::function<void(QPainter&)> paint;
};

struct ReportInput {
    QString projectName; // the file, or empty for a project not yet saved
    Project project;     // the inputs as they are stored
    ReportScheme scheme;
    RunResults results;  // of the last run
    std::optional<GlandSolution> gland; // the last solve of the gland system, while it holds
    std::optional<ToleranceResult> tolerance{}; // the last tolerance run, and its tornado's quantity
    QString tornadoQuantity = {};
    std::optional<DiagnosisResult> diagnosis{}; // the last fit of the seals' wear
};

// `newPageHeadings`: the headings (counted in the report's order) that start a new page.
std::unique_ptr<QTextDocument> buildReport(const ReportInput& input, const QSet<int>& newPageHeadings = {});
// The report on a PDF writer or a printer, page by page with "стр. N из M" under each page.
void paintReport(QPagedPaintDevice& device, const ReportInput& input);
// The report as PDF (A4), written atomically; the reason of a failure, or nothing.
std::optional<QString> writeReportPdf(const ReportInput& input, const QString& path);
