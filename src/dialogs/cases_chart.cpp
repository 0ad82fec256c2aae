// The load cases' chart: each fixed header's draw, intake or spray against the load, the
// condensers on an axis of their own, and the tolerance run's bands.
#include "dialogs/cases_dialog.h"

#include "analyses/gland_output.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// The band of a header's quantity over the cases with a load, as the tolerance run gives it.
void addBand(QChart* chart, QValueAxis* x, QValueAxis* y, const Project& project,
             const ToleranceResult& bands, const QString& quantity, const QColor& colour, double& lo,
             double& hi) {
    std::vector<std::tuple<double, double, double>> points; // load, P5, P95
    for (const QuantityBand& b : bands.outputs) {
        if (!b.caseName || b.quantity != quantity || !std::isfinite(b.p5)) continue;
        for (const LoadCase& c : project.cases)
            if (c.name == *b.caseName && c.load) points.emplace_back(*c.load, b.p5, b.p95);
    }
    if (points.size() < 2) return;
    std::stable_sort(points.begin(), points.end());
    auto* lower = new QLineSeries(chart);
    auto* upper = new QLineSeries(chart);
    for (const auto& [load, p5, p95] : points) {
        lower->append(load, p5);
        upper->append(load, p95);
        lo = std::min(lo, p5);
        hi = std::max(hi, p95);
    }
    auto* area = new QAreaSeries(upper, lower);
    area->setName(QStringLiteral("%1: P5–P95").arg(quantity));
    QColor fill = colour;
    fill.setAlpha(60);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    area->attachAxis(x);
    area->attachAxis(y);
}

// Flows on the left axis; the condensers' exhauster volume and heat, in their own units, on an
// axis of their own on the right, dashed.
struct Quantity {
    int header;
    QString name;
    std::function<std::optional<double>(const GlandHeaderState&)> value;
    bool right = false;
};

std::vector<Quantity> chartQuantities(const Project& project) {
    std::vector<Quantity> quantities;
    for (int k = 0; k < int(project.headers.size()); ++k) {
        const GlandHeader& h = project.headers[k];
        if (h.free) continue;
        if (h.hasSource())
            quantities.push_back({k, QStringLiteral("«%1»: из источника (+) / сброс (−)").arg(headerTitle(h)),
                                  [](const GlandHeaderState& s) { return std::optional(s.draw()); }});
        else
            quantities.push_back({k, QStringLiteral("«%1»: приём").arg(headerTitle(h)),
                                  [](const GlandHeaderState& s) { return std::optional(s.intake); }});
        if (h.desuperheater)
            quantities.push_back({k, QStringLiteral("«%1»: впрыск").arg(headerTitle(h)),
                                  [](const GlandHeaderState& s) { return std::optional(s.spray); }});
    }
    for (int k = 0; k < int(project.headers.size()); ++k) {
        const GlandHeader& h = project.headers[k];
        if (!h.condenserT || h.free) continue;
        quantities.push_back({k, QStringLiteral("«%1»: объём эксгаустера, м³/ч").arg(headerTitle(h)),
                              [](const GlandHeaderState& s) {
                                  return s.condenser ? std::optional(s.condenser->volume) : std::nullopt;
                              },
                              true});
        quantities.push_back({k, QStringLiteral("«%1»: тепло конденсатора, кВт").arg(headerTitle(h)),
                              [](const GlandHeaderState& s) {
                                  return s.condenser ? std::optional(s.condenser->heat) : std::nullopt;
                              },
                              true});
    }
    return quantities;
}

// The tolerance run's bands (each header's draw, each self-sealing load's P5–P95 along the zero
// line) and the self-sealing loads of the cases, as points on the zero line.
void addSelfSealing(QChart* chart, QValueAxis* x, QValueAxis* y, const Project& project, const CasesResult& r,
                    const ToleranceResult* bands, double& lo, double& hi, double& xlo, double& xhi) {
    if (bands) {
        for (const GlandHeader& h : project.headers)
            if (!h.free && h.hasSource())
                addBand(chart, x, y, project, *bands, QStringLiteral("header.%1.draw").arg(h.id),
                        QColor(0x1f, 0x77, 0xb4), lo, hi);
        // Each self-sealing load's band: a bar along the zero line.
        for (const SelfSealingBand& b : bands->selfSealing) {
            if (!std::isfinite(b.p5)) continue;
            auto* bar = new QLineSeries;
            bar->setName(QStringLiteral("самоуплотнение «%1»: P5–P95").arg(headerTitleIn(project, b.header)));
            bar->append(b.p5, 0);
            bar->append(b.p95, 0);
            QPen pen(QColor(0x2c, 0xa0, 0x2c, 160));
            pen.setWidth(6);
            bar->setPen(pen);
            chart->addSeries(bar);
            bar->attachAxis(x);
            bar->attachAxis(y);
            xlo = std::min(xlo, b.p5);
            xhi = std::max(xhi, b.p95);
        }
    }
    for (const SelfSealing& s : r.selfSealing) {
        if (!s.load) continue;
        auto* point = new QScatterSeries;
        point->setName(QStringLiteral("самоуплотнение %1").arg(loadText(*s.load, r.loadUnit)));
        point->append(*s.load, 0);
        point->setMarkerSize(12);
        chart->addSeries(point);
        point->attachAxis(x);
        point->attachAxis(y);
    }
}
} // namespace

QChart* casesChart(const Project& project, const CasesResult& r, const ToleranceResult* bands) {
    // The plot: each fixed header's draw on its source (positive) or spill (negative) where it has
    // a source, its intake where it has none (the gland condenser), and each desuperheater's
    // spray, against the load.
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Коллекторы по режимам"));
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    // Below the plot the series' names have the width they need.
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setShowToolTips(true); // a name shortened to fit reads whole on hover
    auto* x = new QValueAxis;
    x->setTitleText(loadTitle(r.loadUnit));
    x->setLabelFormat(QStringLiteral("%.4g"));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Расход, кг/с"));
    y->setLabelFormat(QStringLiteral("%.4g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double lo = 0, hi = 0, xlo = INFINITY, xhi = -INFINITY;
    const std::vector<Quantity> quantities = chartQuantities(project);
    QValueAxis* right = nullptr;
    double rlo = 0, rhi = 0;
    for (const Quantity& q : quantities) {
        const int k = q.header;
        if (q.right && !right) {
            right = new QValueAxis;
            right->setTitleText(QStringLiteral("Эксгаустер, м³/ч; конденсатор, кВт"));
            right->setLabelFormat(QStringLiteral("%.4g"));
            chart->addAxis(right, Qt::AlignRight);
        }
        auto* line = new QLineSeries;
        line->setName(q.name);
        QList<QPointF> points;
        for (const CaseResult& c : r.cases) {
            if (!c.load || !c.solution.converged || k >= int(c.solution.headers.size())) continue;
            const std::optional<double> v = q.value(c.solution.headers[k]);
            if (!v) continue;
            points.append({*c.load, *v});
            (q.right ? rlo : lo) = std::min(q.right ? rlo : lo, *v);
            (q.right ? rhi : hi) = std::max(q.right ? rhi : hi, *v);
            xlo = std::min(xlo, *c.load);
            xhi = std::max(xhi, *c.load);
        }
        // Along the load, whatever order the table lists the cases in.
        std::stable_sort(points.begin(), points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        line->append(points);
        chart->addSeries(line);
        if (q.right) {
            // Dashed in the colour the chart gave it.
            QPen pen = line->pen();
            pen.setStyle(Qt::DashLine);
            line->setPen(pen);
        }
        line->attachAxis(x);
        line->attachAxis(q.right ? right : y);
    }
    if (right) {
        right->setRange(rlo, rhi > rlo ? rhi : rlo + 1);
        right->applyNiceNumbers();
    }
    addSelfSealing(chart, x, y, project, r, bands, lo, hi, xlo, xhi);
    if (std::isfinite(xlo)) x->setRange(xlo, xhi > xlo ? xhi : xlo + 1);
    y->setRange(lo, hi > lo ? hi : lo + 1);
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    return chart;
}
