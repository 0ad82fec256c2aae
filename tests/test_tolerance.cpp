// Tolerance bands: percentiles worked out by hand, samples that stay within their tolerance and
// depend on (seed, index) alone, the same output on one thread and on two, and a row of the
// samples' file solved again from its own numbers.
#include "calc/number_text.h"
#include "network/gland_solve.h"
#include "analyses/column_file.h"
#include "format/project_file.h"
#include "analyses/tolerance.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {
Project example(int samples) {
    const ProjectReadResult read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    Project p = *read.project;
    Tolerances t;
    t.samples = samples;
    t.seed = 7;
    t.clearance = ToleranceWidth{0.15, false};
    t.wearMin = 1.0;
    t.wearMax = 1.5;
    t.muY = 0.1;
    t.kY = 0.05;
    p.tolerances = t;
    return p;
}
} // namespace

class ToleranceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void percentilesByHand_data();
    void percentilesByHand();
    void samplesStayWithinTheirTolerance_data();
    void samplesStayWithinTheirTolerance();
    void sameOnOneAndTwoThreads();
    void aSampleRowSolvesAgain();
    void tolerancesGoThroughTheFile();
    void derivativesAgainstSeparateSolves();
    void sharesNameTheSealThatMatters();
    void samplesFileInOrderAcrossChunks();
    void columnsOnDiskAndInMemory_data();
    void columnsOnDiskAndInMemory();
    void casesWithOtherQuantities_data();
    void casesWithOtherQuantities();
    void aBandAsWideAsAClearance();
};

void ToleranceTest::percentilesByHand_data() {
    QTest::addColumn<QList<double>>("values"); // ascending
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("expected");
    // {1, 2, 3, 4, 10}: h = 4 p. P5: h = 0,2, 1 + 0,2·(2 − 1) = 1,2; P50: h = 2, the value 3;
    // P95: h = 3,8, 4 + 0,8·(10 − 4) = 8,8.
    const QList<double> five{1, 2, 3, 4, 10};
    QTest::newRow("P5 of five") << five << 0.05 << 1.2;
    QTest::newRow("P50 of five") << five << 0.5 << 3.0;
    QTest::newRow("P95 of five") << five << 0.95 << 8.8;
    QTest::newRow("P100 is the largest") << five << 1.0 << 10.0;
    // {0, 10}: h = p, so P5 = 0,5 and P95 = 9,5.
    QTest::newRow("P5 of two") << QList<double>{0, 10} << 0.05 << 0.5;
    QTest::newRow("P95 of two") << QList<double>{0, 10} << 0.95 << 9.5;
    QTest::newRow("one value") << QList<double>{4} << 0.95 << 4.0;
}

void ToleranceTest::percentilesByHand() {
    QFETCH(QList<double>, values);
    QFETCH(double, p);
    QFETCH(double, expected);
    const std::vector<double> sorted(values.begin(), values.end());
    QVERIFY2(std::fabs(percentile(sorted, p) - expected) < 1e-12, qPrintable(QString::number(percentile(sorted, p))));
}

void ToleranceTest::samplesStayWithinTheirTolerance_data() {
    QTest::addColumn<int>("distribution");
    QTest::newRow("uniform") << int(ToleranceDistribution::Uniform);
    QTest::newRow("normal, cut at the half-width") << int(ToleranceDistribution::Normal);
}

void ToleranceTest::samplesStayWithinTheirTolerance() {
    // δ within δ·(1 ± 0,15)·[1; 1,5], µy within ±10 %, ky within ±5 %, the wear drawn in [1; 1,5]; and
    // the draws fill the band, not only its middle.
    QFETCH(int, distribution);
    Project p = example(1);
    p.tolerances->distribution = ToleranceDistribution(distribution);
    double lowest = 1, highest = 0;
    for (std::uint64_t i = 0; i < 400; ++i) {
        const SampledGeometry g = sampleGeometry(p, *p.tolerances, i);
        QCOMPARE(int(g.wear.size()), 6);
        int seal = 0;
        for (Group group : kGroups) {
            const ProjectGroup& nominal = p.group(group);
            for (int n = 0; n < int(nominal.sections.size()); ++n) {
                const double wear = g.wear[seal + (n < nominal.front ? 0 : 1)];
                QVERIFY(wear >= 1 && wear < 1.5);
                const TSealGeometry &a = g.sections[int(group)][n], &b = nominal.sections[n];
                const double share = a.Clearance / (b.Clearance * wear) - 1;
                QVERIFY2(std::fabs(share) <= 0.15 + 1e-12, qPrintable(QString::number(share)));
                QVERIFY(std::fabs(a.MuY / b.MuY - 1) <= 0.1 + 1e-12);
                QVERIFY(std::fabs(a.KY / b.KY - 1) <= 0.05 + 1e-12);
                lowest = std::min(lowest, share / 0.15);
                highest = std::max(highest, share / 0.15);
            }
            seal += 2;
        }
    }
    QVERIFY(lowest < -0.9 && highest > 0.9);
    // The same (seed, index), the same sample; another seed, another one.
    const SampledGeometry a = sampleGeometry(p, *p.tolerances, 5), b = sampleGeometry(p, *p.tolerances, 5);
    QCOMPARE(a.wear, b.wear);
    QCOMPARE(a.sections, b.sections);
    Tolerances other = *p.tolerances;
    other.seed = 8;
    QVERIFY(sampleGeometry(p, other, 5).wear != a.wear);
    QVERIFY(sampleGeometry(p, *p.tolerances, 6).wear != a.wear);
}

void ToleranceTest::sameOnOneAndTwoThreads() {
    const Project p = example(40);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QByteArray rowsOne, rowsTwo;
    const ToleranceResult one =
        runTolerance(p, *p.tolerances, [&](const QByteArray& piece) { rowsOne += piece; });
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    const ToleranceResult two =
        runTolerance(p, *p.tolerances, [&](const QByteArray& piece) { rowsTwo += piece; });
    QCOMPARE(toleranceJson(two), toleranceJson(one));
    QCOMPARE(rowsTwo, rowsOne);
    QCOMPARE(one.solved + one.failed, 40);
    QVERIFY(one.solved > 30);
    // Six units (the project and its five cases) with the same quantities each.
    QCOMPARE(int(one.outputs.size()) % 6, 0);
    // Another seed draws other samples.
    Tolerances other = *p.tolerances;
    other.seed = 8;
    QVERIFY(toleranceJson(runTolerance(p, other)) != toleranceJson(one));
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

void ToleranceTest::aSampleRowSolvesAgain() {
    // Sample 3's row for the project itself: its clearances, µy and ky written into the sections
    // and solved from scratch give the quantities of the row (warm and cold solves agree to their
    // tolerance, 1e-9 of the largest flow).
    const Project p = example(4);
    QByteArray rows;
    runTolerance(p, *p.tolerances, [&](const QByteArray& piece) { rows += piece; });
    const QStringList lines = QString::fromUtf8(rows).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList header = lines.front().split(';');
    QStringList row;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("3;;"))) row = line.split(';');
    QCOMPARE(row.size(), header.size());
    Project solved = p;
    const auto value = [&](const QString& name) {
        const int k = int(header.indexOf(name));
        const auto v = k < 0 ? std::nullopt : parseFloat(row[k], decimalSeparator());
        return v ? *v : std::nan(""); // an empty cell: no value
    };
    for (Group g : kGroups)
        for (int n = 0; n < int(solved.group(g).sections.size()); ++n) {
            TSealGeometry& r = solved.group(g).sections[n];
            const QString at = QStringLiteral("%1.%2").arg(QLatin1String(groupPrefix(g))).arg(n + 1);
            r.Clearance = value("clearance." + at);
            r.MuY = value("muY." + at);
            r.KY = value("kY." + at);
        }
    // The outer sections are sampled too: each seal's last section.
    QVERIFY(!solved.outerSections.empty());
    for (OuterSection& o : solved.outerSections) {
        const QString at = QStringLiteral("%1.%2.outer")
                               .arg(QLatin1String(groupPrefix(o.group)), o.seal == Seal::Front ? "front" : "back");
        o.geometry.Clearance = value("clearance." + at);
        o.geometry.MuY = value("muY." + at);
        o.geometry.KY = value("kY." + at);
        QVERIFY(o.geometry.Clearance != p.outerSection(o.group, o.seal)->geometry.Clearance);
    }
    const GlandSolution s = solveGland(solved);
    QVERIFY(s.converged);
    // So the air the outer sections draw spreads over the samples: a band, not a line.
    const ToleranceResult bands = runTolerance(p, *p.tolerances);
    int airBands = 0;
    for (const QuantityBand& b : bands.outputs)
        if (!b.caseName && (b.quantity.endsWith(".air") || b.quantity.endsWith(".exhausterVolume")) && b.nominal > 0) {
            QVERIFY2(b.p95 > b.p5, qPrintable(b.quantity));
            ++airBands;
        }
    QVERIFY(airBands > 0);
    double largest = 0;
    for (const GlandSealFlows& f : s.seals)
        largest = std::max({largest, std::fabs(f.outward), std::fabs(f.inward)});
    int compared = 0;
    for (const auto& [name, v] : glandQuantities(solved, s)) {
        const double inRow = value(name);
        if (!std::isfinite(v)) {
            QVERIFY2(!std::isfinite(inRow), qPrintable(name));
            continue;
        }
        const double tolerance = name.endsWith(".p") || name.endsWith("tFed") || name.endsWith("Heat") ||
                                         name.endsWith("Volume")
                                     ? 1e-7 * std::fabs(v)
                                     : 1e-7 * largest;
        QVERIFY2(std::fabs(inRow - v) <= tolerance, qPrintable(QString("%1: %2 against %3").arg(name).arg(inRow).arg(v)));
        ++compared;
    }
    QVERIFY(compared > 50);
}

void ToleranceTest::tolerancesGoThroughTheFile() {
    // Written only when set, and read back as they were: a relative and a millimetre clearance.
    Project p = example(123);
    QVERIFY(!writeProject(Project{}).contains("tolerances"));
    for (const bool mm : {false, true}) {
        p.tolerances->clearance = ToleranceWidth{mm ? 0.05 : 0.15, mm};
        p.tolerances->distribution = mm ? ToleranceDistribution::Normal : ToleranceDistribution::Uniform;
        const ProjectReadResult read = parseProject(writeProject(p));
        QVERIFY2(read.project, qPrintable(read.error));
        QCOMPARE(read.project->tolerances, p.tolerances);
    }
}

void ToleranceTest::derivativesAgainstSeparateSolves() {
    // Each quantity's derivative with respect to each seal's wear, against central differences of
    // two separate solves at factors 1 ± 1e-3 (the solves converge far below 1e-9 of the largest
    // flow, so the differences carry about 1e-6 of their own error).
    const Project p = example(1);
    const GlandSolution nominal = solveGland(p);
    QVERIFY(nominal.converged);
    const auto values = [](const Project& project, const GlandSolution& s) {
        std::vector<double> v;
        for (const auto& [name, value] : glandQuantities(project, s))
            v.push_back(value);
        return v;
    };
    const auto names = glandQuantities(p, nominal);
    const auto d = wearSensitivities(p, nominal, values);
    QVERIFY(d);
    QCOMPARE(int(d->seals.size()), 6);
    double largest = 0;
    for (const GlandSealFlows& f : nominal.seals)
        largest = std::max({largest, std::fabs(f.outward), std::fabs(f.inward)});
    constexpr double step = 1e-3;
    double worst = 0;
    QString where;
    for (std::size_t s = 0; s < d->seals.size(); ++s) {
        const auto [g, seal] = d->seals[s];
        const Project more = withSealWear(p, g, seal, 1 + step), less = withSealWear(p, g, seal, 1 - step);
        const std::vector<double> a = values(more, solveGland(more, &nominal)),
                                  b = values(less, solveGland(less, &nominal));
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (!std::isfinite(a[k]) || !std::isfinite(b[k])) continue;
            const double fd = (a[k] - b[k]) / (2 * step);
            const double scale = names[k].first.endsWith(".p") || names[k].first.contains(".t") ||
                                         names[k].first.endsWith("Volume") || names[k].first.endsWith("Heat")
                                     ? std::fabs(a[k])
                                     : largest;
            const double error = std::fabs(d->derivatives[s][k] - fd) / std::max(std::fabs(fd), 1e-3 * scale);
            if (error > worst) {
                worst = error;
                where = QString("%1 by seal %2: %3 against %4")
                            .arg(names[k].first)
                            .arg(s)
                            .arg(d->derivatives[s][k])
                            .arg(fd);
            }
        }
    }
    QVERIFY2(worst <= 1e-5, qPrintable(QString("%1 (%2)").arg(worst).arg(where)));
}

void ToleranceTest::sharesNameTheSealThatMatters() {
    // Only the wear varies: what leaves the ЦВД front seal outward hangs on that seal's own wear
    // and little on the others, so its share is nearly all of the variance; no quantity's shares
    // sum to more than 1. The derivative there is the one the nominal point gives.
    Project p = example(300);
    p.tolerances->clearance.reset();
    p.tolerances->muY.reset();
    p.tolerances->kY.reset();
    p.cases.clear();
    const ToleranceResult r = runTolerance(p, *p.tolerances);
    QCOMPARE(r.failed, 0);
    QCOMPARE(int(r.sensitivities.size()), int(r.outputs.size()) * 6);
    std::map<QString, double> sums;
    for (const WearSensitivity& w : r.sensitivities) {
        if (std::isfinite(w.share)) sums[w.quantity] += w.share;
        if (w.quantity == "seal.CVD.front.outward" && w.input == "wear.CVD.front") {
            QVERIFY2(w.share > 0.9, qPrintable(QString::number(w.share)));
            QVERIFY(w.derivative > 0); // a wider clearance lets more out
        }
    }
    for (const auto& [quantity, sum] : sums)
        QVERIFY2(sum <= 1 + 1e-12, qPrintable(quantity));
    QVERIFY(sums.at("seal.CVD.front.outward") > 0.95);
}

void ToleranceTest::samplesFileInOrderAcrossChunks() {
    // More samples than are handed to the threads at a time: the file still lists every sample
    // once, in order, each piece written as its chunk ends.
    Project p = example(1100);
    p.cases.clear();
    QByteArray rows;
    int pieces = 0;
    const ToleranceResult r = runTolerance(p, *p.tolerances, [&](const QByteArray& piece) {
        rows += piece;
        ++pieces;
    });
    QCOMPARE(r.solved + r.failed, 1100);
    QVERIFY(pieces >= 3); // the header, then each chunk
    const QStringList lines = QString::fromUtf8(rows).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 1100);
    for (int i = 0; i < 1100; ++i)
        QVERIFY2(lines[1 + i].startsWith(QString::number(i) + ";;"), qPrintable(lines[1 + i].left(20)));
    // The bands are the samples' own: each quantity's percentiles worked out again from its column
    // of the file (the run keeps its values on disk between the samples and the bands).
    QCOMPARE(r.failed, 0);
    const QStringList heading = lines[0].mid(1).split(';');
    int checked = 0;
    for (const QuantityBand& band : r.outputs) {
        const qsizetype c = heading.indexOf(band.quantity);
        QVERIFY2(c > 0, qPrintable(band.quantity));
        std::vector<double> column;
        for (int i = 0; i < 1100; ++i) {
            const QString cell = lines[1 + i].split(';')[c];
            if (!cell.isEmpty()) column.push_back(QString(cell).replace(',', '.').toDouble());
        }
        if (column.empty()) continue;
        std::sort(column.begin(), column.end());
        // Type 7 by hand: h = 1099·p.
        const auto at = [&](double p) {
            const double h = double(column.size() - 1) * p;
            const auto lo = std::size_t(h);
            return lo + 1 < column.size() ? column[lo] + (h - double(lo)) * (column[lo + 1] - column[lo]) : column[lo];
        };
        QCOMPARE(band.count, int(column.size()));
        for (const auto& [p, got] : {std::pair{0.05, band.p5}, std::pair{0.5, band.p50}, std::pair{0.95, band.p95}})
            QVERIFY2(std::fabs(got - at(p)) <= 1e-12 * std::max(1.0, std::fabs(at(p))),
                     qPrintable(QStringLiteral("%1 P%2: %3 against %4").arg(band.quantity).arg(p * 100).arg(got).arg(at(p))));
        ++checked;
    }
    QVERIFY(checked > 5);
    // Where no temporary file can be made the values stay in memory, with the same bands.
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent/sealcalc");
    const ToleranceResult inMemory = runTolerance(p, *p.tolerances);
    if (tmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
    QCOMPARE(toleranceJson(inMemory), toleranceJson(r));
}

void ToleranceTest::columnsOnDiskAndInMemory_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("tempUsable");
    // Blocks of 3 rows: none full, exactly one, two and a part.
    for (const int rows : {0, 2, 3, 8}) {
        QTest::addRow("%d rows, a temporary file", rows) << rows << true;
        QTest::addRow("%d rows, no temporary file", rows) << rows << false;
    }
}

void ToleranceTest::columnsOnDiskAndInMemory() {
    QFETCH(int, rows);
    QFETCH(bool, tempUsable);
    const QByteArray tmp = qgetenv("TMPDIR");
    if (!tempUsable) qputenv("TMPDIR", "/nonexistent/sealcalc");
    ColumnFile store(2, 3);
    for (int i = 0; i < rows; ++i) {
        const double row[] = {double(i), -0.5 * i};
        store.append(row);
    }
    if (tmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
    QCOMPARE(store.onDisk(), tempUsable && rows >= 3);
    std::vector<double> first, second;
    for (int i = 0; i < rows; ++i) {
        first.push_back(i);
        second.push_back(-0.5 * i);
    }
    QCOMPARE(store.column(0), first);
    QCOMPARE(store.column(1), second);
    QCOMPARE(store.column(0), first); // read again
}

namespace {
// The diagnosis example (0,4–0,5 mm clearances, five cases) with tolerances, as read from its file
// with `change` made to it first.
Project diagnosisExample(const std::function<void(QJsonObject&)>& change) {
    QFile f(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    o["tolerances"] = QJsonObject{{"clearance", QJsonObject{{"relative", 0.15}}},
                                  {"wear", QJsonObject{{"min", 1}, {"max", 1.5}}},
                                  {"muY", QJsonObject{{"relative", 0.1}}},
                                  {"kY", QJsonObject{{"relative", 0.05}}}};
    change(o);
    const ProjectReadResult read = parseProject(QJsonDocument(o).toJson());
    return read.project.value_or(Project{});
}

// A case's headers replaced: {"name": case, "headers": headers}.
std::function<void(QJsonObject&)> caseHeaders(const QString& name, const QJsonObject& headers) {
    return [=](QJsonObject& o) {
        QJsonArray cases = o["cases"].toArray();
        for (int i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            if (c["name"].toString() == name) c["headers"] = headers;
            cases[i] = c;
        }
        o["cases"] = cases;
    };
}
} // namespace

void ToleranceTest::casesWithOtherQuantities_data() {
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QJsonObject>("headers");
    QTest::addColumn<QString>("quantity"); // what that case has and the project has not, or the other way
    QTest::addColumn<bool>("caseHasIt");
    // t and x of 0 mean "none": the sealing header loses its source in the last case.
    QTest::newRow("a case removes a source") << "100 %" << QJsonObject{{"seal", QJsonObject{{"t", 0}, {"x", 0}}}}
                                             << "header.seal.draw" << false;
    QTest::newRow("a case adds a source") << "70 %" << QJsonObject{{"suction", QJsonObject{{"t", 120}}}}
                                          << "header.suction.draw" << true;
}

void ToleranceTest::casesWithOtherQuantities() {
    // Each case keeps its own quantities: the bands are named as the case has them, and every row
    // of the samples' file stands under the heading's names, empty where its case has no such
    // quantity. CVD chamber 9 is on the suction header at 0,97 bar (the file), in every case.
    QFETCH(QString, caseName);
    QFETCH(QJsonObject, headers);
    QFETCH(QString, quantity);
    QFETCH(bool, caseHasIt);
    const Project p = diagnosisExample(caseHeaders(caseName, headers));
    QVERIFY(p.tolerances);
    Tolerances t = *p.tolerances;
    t.samples = 3;
    QByteArray rows;
    const ToleranceResult r = runTolerance(p, t, [&](const QByteArray& piece) { rows += piece; });
    QCOMPARE(r.solved + r.failed, 3);
    const auto band = [&](const std::optional<QString>& unit, const QString& name) {
        return std::find_if(r.outputs.begin(), r.outputs.end(), [&](const QuantityBand& b) {
            return b.caseName == unit && b.quantity == name;
        });
    };
    QCOMPARE(band(caseName, quantity) != r.outputs.end(), caseHasIt);
    QCOMPARE(band(std::nullopt, quantity) != r.outputs.end(), !caseHasIt);
    QVERIFY(band(caseName, "chamber.CVD.9.p") != r.outputs.end());
    QCOMPARE(band(QStringLiteral("30 %"), "chamber.CVD.9.p")->p50, 0.97);
    const QStringList lines = QString::fromUtf8(rows).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 3 * 6);
    const QStringList heading = lines.front().split(';');
    const int chamber = int(heading.indexOf("chamber.CVD.9.p")), other = int(heading.indexOf(quantity));
    QVERIFY(chamber > 0 && other > 0);
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(';');
        QCOMPARE(cells.size(), heading.size());
        const bool has = (cells[1] == caseName) == caseHasIt;
        if (!has) QVERIFY2(cells[other].isEmpty(), qPrintable(line.left(20)));
        if (cells[1] == QStringLiteral("30 %") || (cells[1] == caseName && caseHasIt)) {
            QCOMPARE(cells[chamber], QString("0,97"));
            if (has) QVERIFY2(!cells[other].isEmpty(), qPrintable(line.left(20)));
        }
    }
}

void ToleranceTest::aBandAsWideAsAClearance() {
    // The example's smallest clearance is 0,4 mm (its outer sections): a half-width of 0,4 mm or more
    // would sample sections with no gap, one below it cannot.
    Project p = diagnosisExample([](QJsonObject&) {});
    QCOMPARE(smallestClearance(p), std::optional<double>(0.4));
    Tolerances t = *p.tolerances;
    t.clearance = ToleranceWidth{0.4, true};
    QVERIFY(toleranceFault(t, p));
    QVERIFY(toleranceFault(t, p)->contains(QStringLiteral("не меньше наименьшего зазора проекта (0,4 мм)")));
    t.clearance = ToleranceWidth{0.39, true};
    QVERIFY(!toleranceFault(t, p));
    // Run regardless, a sample with a section shut is counted without a solution, never solved.
    t.clearance = ToleranceWidth{0.6, true};
    t.wearMin = t.wearMax = std::nullopt;
    t.samples = 40;
    int open = 0;
    for (int i = 0; i < t.samples; ++i) {
        const SampledGeometry g = sampleGeometry(p, t, std::uint64_t(i));
        bool all = std::all_of(g.outer.begin(), g.outer.end(), [](const TSealGeometry& r) { return r.Clearance > 0; });
        for (const auto& sections : g.sections)
            for (const TSealGeometry& r : sections)
                all = all && (r.FinCount <= 0 || r.Clearance > 0);
        open += all;
    }
    QVERIFY(open < t.samples);
    const ToleranceResult r = runTolerance(p, t);
    QCOMPARE(r.solved + r.failed, t.samples);
    QVERIFY2(r.solved <= open, qPrintable(QStringLiteral("%1 solved, %2 open").arg(r.solved).arg(open)));
}

QTEST_GUILESS_MAIN(ToleranceTest)
#include "test_tolerance.moc"
