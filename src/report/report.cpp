/*
 * Turns a finished calculation into a printable report. Each section is built as a fragment of
 * HTML, the fragments are joined and loaded into one QTextDocument, and that document is painted
 * page by page on a paged device or into a PDF. Charts travel beside the text as image resources
 * of the same document, while the scheme is first a marker in the text and becomes a drawn object
 * once the HTML is loaded. Pagination works by trial: the document is laid out, the headings
 * stranded at page feet are found, and the whole report is built again with breaks before them.
 * That makes the numbering of headings a shared convention between building and measuring, and a
 * page size must be set before any measuring.
 */
#include "report/report.h"

#include "calc/number_text.h"
#include "analyses/cases.h"
#include "format/file_io.h"
#include "analyses/gland_output.h"
#include "routines/control_names.h"
#include "dialogs/cases_dialog.h"
#include "dialogs/diagnosis_dialog.h"
#include "dialogs/tolerance_dialog.h"

#include <QBuffer>
#include <QChartView>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <QTextObjectInterface>
#include <QUrl>

namespace {
constexpr int kReportImageWidth = 480; // points: the A4 page between its margins

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Escapes each cell, so callers pass plain text: markup put in a cell would be printed as
// characters, and text escaped beforehand would be escaped twice.
QString row(const QStringList& cells, bool header = false) {
    QString out = QStringLiteral("<tr>");
    for (const QString& c : cells)
        out += (header ? QStringLiteral("<th>") : QStringLiteral("<td>")) + escaped(c) +
               (header ? QStringLiteral("</th>") : QStringLiteral("</td>"));
    return out + QStringLiteral("</tr>");
}

// The header row comes first even when there are no data rows. buildReport counts on this when it
// marks row one of a table as the row to repeat after a page break.
QString table(const QStringList& header, const QList<QStringList>& rows) {
    QString out =
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">") + row(header, true);
    for (const QStringList& r : rows)
        out += row(r);
    return out + QStringLiteral("</table>");
}

QString flowName(FlowType flow) {
    switch (flow) {
    case FlowType::Double:
        return QStringLiteral("двухпоточный");
    case FlowType::Loop:
        return QStringLiteral("петлеобразный");
    default:
        return QStringLiteral("однопоточный");
    }
}

// Prints the values given by the project, case loads included. The other figures of the case,
// tolerance and diagnosis tables go through formatReading instead.
QString number(double value) {
    return formatEditor(value);
}

QString inputs(const Project& project) {
    QString html = QStringLiteral("<h2>Исходные данные</h2>");
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // inside the first value cannot be taken for the second place.
    html += QStringLiteral("<p>Турбина: %1. Модель утечки: %2.</p>")
                .arg(project.singleCylinder ? QStringLiteral("одноцилиндровая")
                                            : QStringLiteral("многоцилиндровая"),
                     leakageModelTitle(project.leakageModel));
    // Filled in one pass over the groups present: one row per group here, two rows per group
    // (front and back seal) for the inlets.
    QList<QStringList> groups, inlets;
    for (Group g : kGroups) {
        const ProjectGroup& group = project.groups[int(g)];
        if (!group.present) continue;
        groups << QStringList{groupTitle(g), flowName(group.flow), QString::number(group.cylinders),
                              QString::number(group.front), QString::number(group.back)};
        // A value not given is said so: 0 °C would read as water at freezing.
        const QString notGiven = QStringLiteral("не задана");
        for (const auto& [name, s] : {std::pair{sealTitle(Seal::Front), group.frontInlet},
                                      std::pair{sealTitle(Seal::Back), group.backInlet}})
            inlets << QStringList{groupTitle(g), name, number(s.p), s.t ? number(*s.t) : notGiven,
                                  s.x ? number(*s.x) : notGiven};
    }
    html += table({QStringLiteral("Группа"), QStringLiteral("Тип"), QStringLiteral("Цилиндров"),
                   QStringLiteral("Камер спереди"), QStringLiteral("Камер сзади")},
                  groups);
    html += QStringLiteral("<h3>Состояние пара перед уплотнениями</h3>");
    html += table({QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("p, бар"),
                   QStringLiteral("t, °C"), QStringLiteral("x")},
                  inlets);
    for (Group g : kGroups) {
        const ProjectGroup& group = project.groups[int(g)];
        if (!group.present) continue;
        QList<QStringList> rows;
        // Sections are numbered through both seals, front ones first: with 3 in front and 2 at the
        // back, n runs from 0 to 4 and the rows are numbered 1 to 5. sections must hold at least
        // front + back entries, since it is indexed without a check.
        for (int n = 0; n < group.front + group.back; ++n) {
            const TSealGeometry& r = group.sections[n];
            // stored may be shorter than the number of sections; an index past its end counts as
            // not entered. The flag affects the type cell alone, and the numbers in the row are
            // printed from the section either way.
            const bool stored = n < int(group.stored.size()) && group.stored[n];
            rows << QStringList{
                QString::number(n + 1),
                group.chamberText(n),
                stored ? (r.Stepped ? QStringLiteral("ступенчатое") : QStringLiteral("прямоточное"))
                       : QStringLiteral("не задана"),
                number(r.Clearance),
                number(r.ShaftDiameter),
                number(r.FinThickness),
                number(r.FinPitch),
                number(r.MuY),
                number(r.KY),
                number(r.FinCount)};
        }
        html += QStringLiteral("<h3>%1: камеры (p;t;x) и геометрия отсеков</h3>").arg(groupTitle(g));
        html += table({QStringLiteral("№"), QStringLiteral("Камера p;t;x"), QStringLiteral("Тип"),
                       QStringLiteral("δ, мм"), QStringLiteral("d, мм"), QStringLiteral("Толщина гребня, мм"),
                       QStringLiteral("Шаг, мм"), QStringLiteral("µy"), QStringLiteral("ky"),
                       QStringLiteral("Z, шт.")},
                      rows);
    }
    return html;
}

// Has three outcomes after the input tables: no solution given, a solution that did not converge
// (its messages are listed and the function returns), and a converged one with its result tables.
// A project without a gland system gets an empty string, so not even the heading appears.
QString glandSection(const Project& project, const std::optional<GlandSolution>& solved) {
    if (!hasGlandSystem(project)) return QString();
    QString html = QStringLiteral("<h2>Система уплотнений</h2>");
    QList<QStringList> headers, connections;
    for (const GlandHeader& h : project.headers) {
        // Each limit is optional and adds its own part; with a minimum of 150 and a maximum of 300
        // the cell reads "t ≥ 150 °C; t ≤ 300 °C", and with no limits it stays empty.
        QStringList limits;
        if (h.limits.tMin) limits << QStringLiteral("t ≥ %1 °C").arg(number(*h.limits.tMin));
        if (h.limits.tMax) limits << QStringLiteral("t ≤ %1 °C").arg(number(*h.limits.tMax));
        if (h.limits.superheatMin) limits << QStringLiteral("перегрев ≥ %1 K").arg(number(*h.limits.superheatMin));
        headers << QStringList{headerTitle(h),
                               h.id,
                               h.free ? QStringLiteral("свободный") : QStringLiteral("фиксированный"),
                               h.p ? number(*h.p) : QString(),
                               h.t ? number(*h.t) : QString(),
                               h.x ? number(*h.x) : QString(),
                               h.from.isEmpty() ? QString() : headerTitleIn(project, h.from),
                               h.desuperheater ? QStringLiteral("%1 °C, вода %2 °C")
                                                     .arg(number(h.desuperheater->t), number(h.desuperheater->waterT))
                                               : QString(),
                               limits.join(QStringLiteral("; "))};
    }
    if (!headers.isEmpty())
        html += table({QStringLiteral("Коллектор"), QStringLiteral("Обозначение"), QStringLiteral("Тип"),
                       QStringLiteral("p, бар"), QStringLiteral("t источника, °C"), QStringLiteral("x источника"),
                       QStringLiteral("Из коллектора"), QStringLiteral("Охладитель"), QStringLiteral("Пределы")},
                      headers);
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            const ChamberNode& c = group.chambers[n];
            // Chambers with a typed-in state are left out here; inputs() already prints the state
            // of each chamber.
            if (c.connection == ChamberConnection::Typed) continue;
            // Chambers run through the front seal and then the back one. With front = 3, n = 2 is
            // chamber 3 of the front seal and n = 3 is chamber 4, the first of the back seal.
            connections << QStringList{groupTitle(g), sealTitle(n < group.front ? Seal::Front : Seal::Back),
                                       QString::number(n + 1),
                                       c.connection == ChamberConnection::Closed
                                           ? QStringLiteral("закрыта")
                                           : QStringLiteral("коллектор «%1»").arg(headerTitleIn(project, c.header))};
        }
    }
    html += QStringLiteral("<h3>Подключение камер</h3>") +
            table({QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("Камера"),
                   QStringLiteral("Подключение")},
                  connections);
    if (!solved) return html + QStringLiteral("<p>Система уплотнений не рассчитана.</p>");
    if (!solved->converged) {
        html += QStringLiteral("<p>Система уплотнений не рассчитана:</p><ol>");
        for (const GlandMessage& m : solved->messages)
            html += QStringLiteral("<li>") + escaped(m.text) + QStringLiteral("</li>");
        return html + QStringLiteral("</ol>");
    }
    // Each table from glandTables carries its captions as its first row, hence first() for the
    // header and mid(1) for the data below. first() needs a list that is not empty.
    const GlandTables t = glandTables(*solved);
    html += QStringLiteral("<h3>Рассчитанные состояния камер</h3>") + table(t.chambers.first(), t.chambers.mid(1));
    // Two narrower tables rather than one too wide for the page: the balances, then the mixes.
    QList<QStringList> flows, mixes;
    // The loop includes the caption row, so both halves get their captions by the same cut.
    // Columns before kHeaderSourceName go to flows; the rest go to mixes with the header's name
    // repeated in front, so that each line can still be identified.
    for (const QStringList& row : t.headers) {
        flows << row.mid(0, kHeaderSourceName);
        mixes << (QStringList{row[kHeaderName]} + row.mid(kHeaderSourceName));
    }
    html += QStringLiteral("<h3>Коллекторы</h3>") + table(flows.first(), flows.mid(1));
    html += QStringLiteral("<h3>Коллекторы: источник, сброс и охладитель</h3>") + table(mixes.first(), mixes.mid(1));
    html += QStringLiteral("<h3>Уплотнения: пар наружу и в цилиндр</h3>") + table(t.seals.first(), t.seals.mid(1));
    // This table may be empty, and first() must not be called on an empty list.
    if (!t.condensers.isEmpty())
        html += QStringLiteral("<h3>Конденсаторы уплотнений: воздух, пар и тепло</h3>") +
                table(t.condensers.first(), t.condensers.mid(1));
    html += QStringLiteral("<h3>Турбина: пар через её границу</h3>") + table(t.turbine.first(), t.turbine.mid(1));
    if (!solved->warnings.empty()) {
        html += QStringLiteral("<h3>Предупреждения</h3><ul>");
        for (const GlandWarning& w : solved->warnings)
            html += QStringLiteral("<li>") + escaped(w.text) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
    }
    return html;
}

// A chart as a picture in the text, under the name sealcalc:NAME. Made with its chart: a view made
// empty makes a chart of its own, which setChart would let go of without deleting.
QString chartImage(QChart* chart, const QString& name, QTextDocument& doc) {
    // The view takes the chart into its scene, so the chart is deleted when the view goes out of
    // scope; the caller must not use it afterwards. QChartView is a widget, so this has to run in
    // the GUI thread with a QApplication alive.
    QChartView view(chart);
    view.resize(640, 380);
    // The picture is stored in doc and the returned HTML just names it, so the fragment must be
    // loaded into this same document. The name must be unique within the report, because a second
    // image under it would replace the first. At one pixel per unit, 640 by 380 becomes 480 by
    // 285.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("sealcalc:") + name),
                    view.grab().toImage().scaledToWidth(kReportImageWidth, Qt::SmoothTransformation));
    return QStringLiteral("<p><img src=\"sealcalc:%1\"></p>").arg(name);
}

// The load cases: every case solved, a table of the headers' nets and the seals' flows, the plot
// and the self-sealing points.
QString casesSection(const Project& project, QTextDocument& doc, const ToleranceResult* bands) {
    if (project.cases.empty()) return QString();
    // The cases are solved here and not taken from the report's input, so each rebuild of the
    // document for pagination solves them again.
    const CasesResult r = runCases(project);
    QString html = QStringLiteral("<h2>Режимы</h2>");
    // Two narrower tables rather than one too wide for the page: the headers (a free header's net
    // is zero by its balance, so its pressure is given), then the seals.
    QStringList headers{QStringLiteral("Режим"), loadTitle(project.loadUnit)};
    for (const GlandHeader& h : project.headers)
        headers << (h.free ? QStringLiteral("%1: p, бар") : QStringLiteral("%1: подача − приём, кг/с"))
                       .arg(headerTitle(h));
    QStringList seals{QStringLiteral("Режим")};
    // The seal columns are named from the first case. The cells are later filled by position, so
    // the other cases must list the same seals in the same order.
    if (!r.cases.empty())
        for (const GlandSealFlows& f : r.cases.front().solution.seals)
            seals << QStringLiteral("%1, %2: наружу, кг/с").arg(groupTitle(f.group), sealTitle(f.seal));
    // The headers with a source: the draw on it (negative: the spill), and the spray and fed
    // temperature where a desuperheater works.
    QStringList sources{QStringLiteral("Режим")};
    // Indexes of the headers that have a source. They are used below on project.headers and on
    // each solution's headers alike, so both lists must keep the same order.
    std::vector<int> sourced;
    for (int k = 0; k < int(project.headers.size()); ++k) {
        const GlandHeader& h = project.headers[k];
        if (!h.hasSource()) continue;
        sourced.push_back(k);
        sources << QStringLiteral("%1: из источника − сброс, кг/с").arg(headerTitle(h));
        if (h.desuperheater)
            sources << QStringLiteral("%1: впрыск, кг/с").arg(headerTitle(h))
                    << QStringLiteral("%1: t подачи, °C").arg(headerTitle(h));
    }
    QList<QStringList> headerRows, sealRows, sourceRows;
    // By load, as the plot runs; cases without a load after them, in the project's order.
    std::vector<const CaseResult*> byLoad;
    for (const CaseResult& c : r.cases)
        byLoad.push_back(&c);
    // A case with a load goes before one without, and two loads compare by value: 100, none, 50
    // becomes 50, 100, none. Two cases without a load compare as equal, and the stable sort is
    // what keeps them in their order. The pointers lead into r.cases, which must not change while
    // they are in use.
    std::stable_sort(byLoad.begin(), byLoad.end(), [](const CaseResult* a, const CaseResult* b) {
        return a->load && (!b->load || *a->load < *b->load);
    });
    for (const CaseResult* byLoadCase : byLoad) {
        const CaseResult& c = *byLoadCase;
        QStringList headerRow{c.name, c.load ? number(*c.load) : QString()}, sealRow{c.name}, sourceRow{c.name};
        if (c.solution.converged) {
            // Chooses pressure or net flow by the same rule as the column titles above; change
            // both together, or the figures will stand under the wrong unit.
            for (const GlandHeaderState& h : c.solution.headers)
                headerRow << (!h.free ? formatReading(h.net()) : h.p ? formatReading(*h.p) : QString());
            for (const GlandSealFlows& f : c.solution.seals)
                sealRow << formatReading(f.outward);
            for (int k : sourced) {
                const GlandHeaderState& h = c.solution.headers[k];
                sourceRow << formatReading(h.draw());
                // Two more cells for a header with a desuperheater, matching the two extra titles.
                // The test reads the project's header, as the titles do, so the columns stay
                // aligned; a temperature that cannot be found leaves an empty cell instead of a
                // missing one.
                if (project.headers[k].desuperheater)
                    sourceRow << formatReading(h.spray)
                              << (temperatureOf(h.p, h.hFed) ? formatReading(*temperatureOf(h.p, h.hFed)) : QString());
            }
        }
        // Brings the three rows to the length of their headers. A case without a solution has just
        // its name (and load) so far, so the note lands in the next column and empty cells fill
        // the rest. The address of the row tells which header list gives the length.
        for (QStringList* row : {&headerRow, &sealRow, &sourceRow}) {
            if (!c.solution.converged) *row << QStringLiteral("нет решения");
            while (row->size() < (row == &headerRow ? headers : row == &sealRow ? seals : sources).size())
                *row << QString();
        }
        headerRows << headerRow;
        sealRows << sealRow;
        sourceRows << sourceRow;
    }
    html += QStringLiteral("<h3>Коллекторы по режимам</h3>") + table(headers, headerRows);
    if (!sourced.empty()) html += QStringLiteral("<h3>Источники, сброс и впрыск по режимам</h3>") + table(sources, sourceRows);
    html += QStringLiteral("<h3>Уплотнения по режимам</h3>") + table(seals, sealRows);
    // These paragraphs do not pass through table(), so the text has to be escaped here.
    for (const SelfSealing& s : r.selfSealing)
        html += QStringLiteral("<p>Коллектор %1.</p>").arg(escaped(selfSealingText(s, project.loadUnit)));
    // bands may be null, which means there was no tolerance run to show on the plot.
    return html + chartImage(casesChart(project, r, bands), QStringLiteral("cases"), doc);
}

// The last tolerance run: how many samples it solved, each quantity of the project itself with its
// nominal value and band, and the tornado of the quantity chosen.
QString toleranceSection(const ToleranceResult& r, const QString& quantity, QTextDocument& doc) {
    QString html = QStringLiteral("<h2>Допуски</h2><p>Выборок: %1, решено: %2, без решения: %3.</p>")
                       .arg(r.samples)
                       .arg(r.solved)
                       .arg(r.failed);
    QList<QStringList> rows;
    // Values that are not finite become an empty cell, so no "nan" or "inf" is printed.
    const auto cell = [](double v) { return std::isfinite(v) ? formatReading(v) : QString(); };
    // Bands that belong to a load case carry a caseName and are skipped; the table holds those of
    // the project itself.
    for (const QuantityBand& b : r.outputs)
        if (!b.caseName)
            rows << QStringList{b.quantity, cell(b.nominal), cell(b.p5), cell(b.p50), cell(b.p95)};
    html += QStringLiteral("<h3>Полосы допусков (проект)</h3>") +
            table({QStringLiteral("Величина"), QStringLiteral("Номинал"), QStringLiteral("P5"),
                   QStringLiteral("P50"), QStringLiteral("P95")},
                  rows);
    // With no quantity chosen the section ends after the table, without a tornado chart.
    if (quantity.isEmpty()) return html;
    return html + chartImage(tornadoChart(r, quantity), QStringLiteral("tornado"), doc);
}

// The last diagnosis: the fitted factors with their intervals, the chart, each measurement's
// residual and what the fit warns of.
QString diagnosisSection(const DiagnosisResult& r, QTextDocument& doc) {
    const auto cell = [](double v) { return std::isfinite(v) ? formatReading(v) : QString(); };
    QString html = QStringLiteral("<h2>Диагностика по измерениям</h2>");
    html += QStringLiteral("<p>%1</p>").arg(diagnosisSummary(r).toHtmlEscaped());
    QList<QStringList> parameters;
    // A factor that the measurements do not determine keeps its row and is marked "нет" in the
    // last column; those of its figures that are not finite are blank.
    for (const FittedParameter& p : r.parameters)
        parameters << QStringList{wearParameterTitle(p.name),
                                  cell(p.value),
                                  cell(p.sigma),
                                  cell(p.low95),
                                  cell(p.high95),
                                  p.determined ? QStringLiteral("да") : QStringLiteral("нет")};
    html += QStringLiteral("<h3>Износ уплотнений</h3>") +
            table({QStringLiteral("Уплотнение"), QStringLiteral("Множитель зазоров"), QStringLiteral("СКО"),
                   QStringLiteral("95 %: от"), QStringLiteral("95 %: до"),
                   QStringLiteral("Определён измерениями")},
                  parameters);
    html += chartImage(wearChart(r), QStringLiteral("wear"), doc);
    QList<QStringList> residuals;
    // A measurement without a case name belongs to the project's own state and is labelled
    // "проект".
    for (const FittedMeasurement& m : r.residuals)
        residuals << QStringList{m.caseName.value_or(QStringLiteral("проект")),
                                 m.quantity,
                                 cell(m.measured),
                                 cell(m.sigma),
                                 cell(m.fitted),
                                 cell(m.normalized)};
    html += QStringLiteral("<h3>Измерения и расчёт</h3>") +
            table({QStringLiteral("Режим"), QStringLiteral("Величина"), QStringLiteral("Измерено"),
                   QStringLiteral("СКО"), QStringLiteral("Расчёт"), QStringLiteral("Невязка, σ")},
                  residuals);
    for (const QString& text : r.messages + r.warnings)
        html += QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
    return html;
}

// Where the scheme goes, until the document has it.
const QString kSchemePlace = QStringLiteral("[sealcalc:scheme]");
// Ties the character placed by placeScheme to the SchemeObject that draws it: the layout looks up
// the handler by this number.
constexpr int kSchemeObject = QTextFormat::UserObject + 1;

// The scheme in the text as vectors: as wide as the page allows, turned a quarter where the page's
// height gives it a third more room (a wide turbine), so that its states and flows stay readable.
class SchemeObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Keeps its own copy of the scheme. Its paint function is called whenever the document is
    // drawn, so whatever that function refers to must live as long as the document does.
    SchemeObject(const ReportScheme& scheme, QObject* parent) : QObject(parent), m_scheme(scheme) {}
    // Tells the layout how much room to reserve. It uses the same fit() as drawObject, so the
    // reserved box and the drawing agree; a turned scheme has its width and height exchanged.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat&) override {
        const Fit f = fit(doc);
        const QSizeF size = m_scheme.bounds.size();
        return (f.turned ? size.transposed() : size) * f.scale;
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat&) override {
        const Fit f = fit(doc);
        const QRect box = m_scheme.bounds;
        painter->save();
        // Anything the scheme paints outside its bounds is cut off here and cannot cover the text
        // around it.
        painter->setClipRect(rect);
        painter->translate(rect.topLeft());
        if (f.turned) {
            // As landscape figures stand in a portrait report: the scheme's top toward the left edge.
            painter->translate(0, rect.height());
            // After the turn the scheme's x axis runs up the page and its y axis runs right, so
            // the origin must already be at the bottom left corner of rect. Without the shift
            // before it the picture would lie above rect and be clipped away.
            painter->rotate(-90);
        }
        painter->scale(f.scale, f.scale);
        // The bounds need not begin at zero, so their corner is moved to the origin. Painter
        // transforms act on points in reverse order: this shift comes first, then the scale, then
        // the turn.
        painter->translate(-box.topLeft());
        m_scheme.paint(*painter);
        painter->restore();
    }

private:
    struct Fit {
        qreal scale;
        bool turned;
    };
    // Returns the scale and whether to turn; the scale does not exceed 1, so a small scheme is not
    // enlarged. The bounds must not be empty, as their sides are divisors; buildReport checks
    // this. With room of 500 by 700, a scheme of 1500 by 600 gets 0.333 flat and 0.467 turned;
    // that is above 0.333 * 4 / 3 = 0.444, so it is turned. One of 900 by 800 gets 0.556 and
    // 0.625, below 0.741, and stays flat.
    Fit fit(const QTextDocument* doc) const {
        const QSizeF size = m_scheme.bounds.size();
        const qreal margin = 2 * doc->documentMargin();
        // buildReport places the scheme before its caller sets a page size, so the fallback size
        // serves until then.
        const QSizeF page = doc->pageSize().isValid() && doc->pageSize().width() > 0
                                // Room left for the heading above it on the same page.
                                ? QSizeF(doc->pageSize().width() - margin, doc->pageSize().height() - margin - 90)
                                : QSizeF(kReportImageWidth, kReportImageWidth * 1.4);
        const qreal flat = std::min({1.0, page.width() / size.width(), page.height() / size.height()});
        const qreal turned = std::min({1.0, page.width() / size.height(), page.height() / size.width()});
        return turned > flat * 4 / 3 ? Fit{turned, true} : Fit{flat, false};
    }
    ReportScheme m_scheme;
};

// Must run after setHtml, because the marker is in the document from then on; HTML itself has no
// way to carry a custom object type. find() returns the marker as a selection, so insertText
// replaces it with the object character. If the marker is not found, the document is left
// unchanged.
void placeScheme(QTextDocument& doc, const ReportScheme& picture) {
    QTextCursor at = doc.find(kSchemePlace);
    if (at.isNull()) return;
    // The document is the handler's parent and deletes it, so the handler lives as long as the
    // text that needs it.
    doc.documentLayout()->registerHandler(kSchemeObject, new SchemeObject(picture, &doc));
    QTextCharFormat object;
    object.setObjectType(kSchemeObject);
    at.insertText(QString(QChar::ObjectReplacementCharacter), object);
}

QString results(const RunResults& results) {
    QString html = QStringLiteral("<h2>Результаты расчёта</h2>");
    const bool critical = results.model != LeakageModel::Method; // a model that chokes
    for (Group g : kGroups)
        for (Seal seal : {Seal::Front, Seal::Back}) {
            QList<QStringList> rows;
            // The whole list is scanned for each pair of group and seal, which keeps the items in
            // their given order within a table. A pair without items gets neither heading nor
            // table.
            for (const ResultItem& item : results.items) {
                if (item.group != g || item.seal != seal) continue;
                QStringList r{QString::number(item.number + 1),
                              item.section ? QStringLiteral("отсек") : QStringLiteral("камера"), item.z,
                              item.g, item.direction};
                // Chambers and sections that are not choked get an empty cell, so each row keeps
                // the six cells of its header.
                if (critical) r << (item.section && item.choked ? QStringLiteral("да") : QString());
                rows << r;
            }
            if (rows.isEmpty()) continue;
            QStringList header{QStringLiteral("№"), QStringLiteral("Элемент"), QStringLiteral("Z, шт."),
                               QStringLiteral("G, кг/с"), QStringLiteral("Направление")};
            if (critical) header << QStringLiteral("Критический режим");
            html +=
                QStringLiteral("<h3>%1, %2</h3>").arg(groupTitle(g), sealTitle(seal)) + table(header, rows);
        }
    html += QStringLiteral("<h2>Сообщения расчёта</h2>");
    if (results.messages.isEmpty()) html += QStringLiteral("<p>Сообщений нет.</p>");
    html += QStringLiteral("<ol>");
    for (const RunMessage& m : results.messages)
        html += QStringLiteral("<li>") +
                escaped(m.where.isEmpty() ? m.text : m.where + QStringLiteral(": ") + m.text) +
                QStringLiteral("</li>");
    return html + QStringLiteral("</ol>");
}
} // namespace

// Builds a fresh document on each call, without a page size; the caller sets one. newPageHeadings
// holds zero-based positions among all h1 to h3 headings in document order, and an empty set
// leaves the page breaks to the layout.
std::unique_ptr<QTextDocument> buildReport(const ReportInput& input, const QSet<int>& newPageHeadings) {
    auto doc = std::make_unique<QTextDocument>();
    // Both parts are needed: fit() divides by the sides of the bounds, and drawObject calls paint
    // without a check.
    const bool scheme = !input.scheme.bounds.isEmpty() && input.scheme.paint;
    QString html = QStringLiteral(
        "<html><body style=\"font-family: 'Liberation Sans', 'DejaVu Sans'; font-size: 8pt\">");
    html += QStringLiteral("<h1>Расчёт утечек через концевые уплотнения</h1>");
    html += QStringLiteral("<p>Проект: %1<br>Дата: %2<br>Программа: sealcalc %3</p>")
                .arg(escaped(input.projectName.isEmpty() ? QStringLiteral("не сохранён") : input.projectName),
                     QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                     QStringLiteral(SEALCALC_VERSION));
    const ProjectProperties& about = input.project.properties;
    QString heading;
    // Empty properties are skipped. The value is escaped before its line breaks become br tags;
    // the other way round the tags themselves would be escaped and printed.
    for (const auto& [label, value] : {std::pair{QStringLiteral("Турбина"), about.turbine},
                                       std::pair{QStringLiteral("Организация"), about.organisation},
                                       std::pair{QStringLiteral("Автор"), about.author},
                                       std::pair{QStringLiteral("Примечание"), about.note}})
        if (!value.isEmpty())
            heading += QStringLiteral("%1: %2<br>").arg(label, escaped(value).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    if (!heading.isEmpty()) html += QStringLiteral("<p>") + heading + QStringLiteral("</p>");
    html += inputs(input.project);
    if (scheme) html += QStringLiteral("<h2>Схема</h2><p>%1</p>").arg(kSchemePlace);
    html += results(input.results);
    html += glandSection(input.project, input.gland);
    // This section, like the tolerance and diagnosis ones, adds its chart images to doc while its
    // HTML is being written, which is why the document exists before the text does.
    html += casesSection(input.project, *doc, input.tolerance ? &*input.tolerance : nullptr);
    if (input.tolerance) html += toleranceSection(*input.tolerance, input.tornadoQuantity, *doc);
    if (input.diagnosis) html += diagnosisSection(*input.diagnosis, *doc);
    html += QStringLiteral("<p><i>Свойства воды и пара: IAPWS-IF97 (промышленная формуляция 1997 г.); "
                           "графики µy и ky построены по формулам.</i></p>");
    html += QStringLiteral("</body></html>");
    // The headings that must start a page (a heading left alone at the foot of the one before).
    if (!newPageHeadings.isEmpty()) {
        // Matches bare heading tags, so a heading written with attributes would not be counted and
        // would shift the numbers of those after it. Text passed through escaped() cannot match,
        // as its angle brackets are replaced.
        static const QRegularExpression heading(QStringLiteral("<h([1-3])>"));
        QString marked;
        qsizetype from = 0;
        int index = 0;
        for (auto it = heading.globalMatch(html); it.hasNext(); ++index) {
            const QRegularExpressionMatch m = it.next();
            // Copies the text since the last match, then the tag, either as it was or with a page
            // break before it. For the set {2} the third heading changes and the others are copied
            // as they are.
            marked += html.mid(from, m.capturedStart() - from);
            marked += newPageHeadings.contains(index)
                          ? QStringLiteral("<h%1 style=\"page-break-before: always\">").arg(m.captured(1))
                          : m.captured(0);
            from = m.capturedEnd();
        }
        html = marked + html.mid(from);
    }
    doc->setHtml(html);
    if (scheme) placeScheme(*doc, input.scheme);
    // A table that goes on over a page break repeats its header row there.
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            // childFrames() gives the frames directly under the root, which is where the report's
            // tables stand. One header row is right for them, since table() writes the captions
            // first.
            QTextTableFormat format = table->format();
            format.setHeaderRowCount(1);
            table->setFormat(format);
        }
    return doc;
}

namespace {
// The headings (in the document's order) that sit at the foot of a page with too little room under
// them for what they head.
QSet<int> headingsAtFoot(QTextDocument& doc) {
    QSet<int> found;
    // The page size must be set before this call: the height is a divisor below.
    const qreal page = doc.pageSize().height();
    constexpr qreal kRoom = 60; // pt: a heading and the first lines of what follows
    int index = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Blocks that are not headings are skipped without advancing index, so the count matches
        // the one buildReport makes over the heading tags.
        if (block.blockFormat().headingLevel() == 0) continue;
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        // Distance from the top of the heading's own page: with pages of 750, a top at 1700 gives
        // 200.
        const qreal onPage = std::fmod(box.top(), page);
        // What it heads starts on a later page (a picture too tall for what is left of this one).
        bool alone = false;
        const QTextBlock next = block.next();
        if (next.isValid() && next.layout() && next.layout()->lineCount() > 0) {
            // The first line's own offset is added because the layout can push that line to the
            // next page while the block still begins on this one.
            const qreal nextTop = doc.documentLayout()->blockBoundingRect(next).top() + next.layout()->lineAt(0).y();
            alone = std::floor(nextTop / page) > std::floor(box.top() / page);
        }
        // With pages of 750, a heading 14 high at 690 needs 690 + 14 + 60 = 764 and is reported.
        // One that already stands at the top of a page is left out, since another break before it
        // would gain nothing.
        if ((onPage + box.height() + kRoom > page || alone) && onPage >= 1) found.insert(index);
        ++index;
    }
    return found;
}
} // namespace

// The whole PDF is made in memory first, so nothing is written to path before painting has ended.
// The result of writeFileAtomically is passed on unchanged.
std::optional<QString> writeReportPdf(const ReportInput& input, const QString& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the buffer is read, so the bytes saved are
        // those of a finished PDF.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Расчёт утечек через концевые уплотнения"));
        pdf.setCreator(QStringLiteral("sealcalc ") + QStringLiteral(SEALCALC_VERSION));
        paintReport(pdf, input);
    }
    return writeFileAtomically(path, buffer.data());
}

void paintReport(QPagedPaintDevice& device, const ReportInput& input) {
    auto doc = buildReport(input);
    // Device dots per point. At 1200 dots per inch it is 16.67, and A4 with margins of 15 mm gives
    // a sheet of about 510 by 757 points, of which 733 are left for text above the footer.
    const qreal scale = device.logicalDpiY() / 72.0;
    constexpr qreal kFooter = 24; // pt under each page's text for its number
    const QSizeF sheet = QSizeF(device.width(), device.height()) / scale;
    doc->setPageSize(QSizeF(sheet.width(), sheet.height() - kFooter));
    // Headings left at a page's foot go to the next page, until none is left there.
    QSet<int> moved;
    // Moving one heading shifts all that follows and may strand another, so the layout is measured
    // again after each rebuild. Subtracting moved keeps a heading from being counted twice and
    // ends the loop when nothing new turns up. Eight passes is the limit; the last document built
    // is then used as it is.
    for (int pass = 0; pass < 8; ++pass) {
        const QSet<int> more = headingsAtFoot(*doc) - moved;
        if (more.isEmpty()) break;
        moved += more;
        doc = buildReport(input, moved);
        // The rebuilt document starts without a page size, and both the next measurement and the
        // painting need it.
        doc->setPageSize(QSizeF(sheet.width(), sheet.height() - kFooter));
    }
    QPainter painter(&device);
    // If painting cannot start on the device, the function returns without drawing and without
    // telling the caller.
    if (!painter.isActive()) return;
    painter.scale(scale, scale);
    // Page by page, as QTextDocument::print would do, with "стр. N из M" under each.
    const QSizeF page = doc->pageSize();
    const int pages = doc->pageCount();
    for (int p = 0; p < pages; ++p) {
        // The device already has its first page, so a new one is asked for from the second on.
        if (p > 0) device.newPage();
        painter.save();
        // Brings page p of the long document to the top of the sheet: with a page height of 733,
        // page index 2 covers 1466 to 2199 and is moved up by 1466. The rectangle passed to
        // drawContents limits the drawing to that strip.
        painter.translate(0, -p * page.height());
        doc->drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height()));
        painter.restore();
        // Drawn after restore(), so the shift for the page no longer applies and the footer lies
        // in the strip directly below the text area, at the same place on each sheet.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9); // in the painter's units, points
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height(), page.width(), kFooter), Qt::AlignCenter,
                         QStringLiteral("стр. %1 из %2").arg(p + 1).arg(pages));
    }
}

#include "report.moc"
