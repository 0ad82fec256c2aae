// Diagnosis: wear factors fitted to measurements of a turbine worn by known factors, the
// measurements computed by the separate reference (tools/gen_diagnosis.py writes
// data/diagnosis-reference.json with tools/gland_reference.py), never by the code under test.
#include "network/map_fit.h"
#include "analyses/diagnosis.h"
#include "format/project_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>
#include <random>

namespace {
// Each case's quantities, and the factors the reference wore the seals by.
struct Reference {
    QJsonObject values, truth;
};

// A data file that does not open comes back as two empty objects and fails nothing here.
// recoversTheTruthWithoutNoise checks for that before it trusts the numbers.
Reference reference() {
    QFile f(QStringLiteral(SEALCALC_TEST_DATA_DIR "/diagnosis-reference.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    return {o.value("values").toObject(), o.value("truth").toObject()};
}

// Reads the example anew at each call, so a test may add measurements and fit settings to its copy
// without touching another test's project.
Project design() {
    return *readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json")).project;
}

// What a plant measures in each of the five cases (the example's set), with its sigma.
const std::pair<const char*, double> kMeasured[] = {{"header.seal.spill", 0.005},
                                                    {"header.lp.source", 0.003},
                                                    {"chamber.CVD.3.p", 0.01},
                                                    {"seal.CVD.back.inward", 0.005}};
// These names do double duty: they are the keys into the reference's values and the case names put
// on the measurements, so they must match both the data file and load-cases.json. Their order also
// fixes the positions in measured().
const char* const kCases[] = {"30 %", "50 %", "70 %", "85 %", "100 %"};
// The factors that most tests fit. intervalsFromTheHessianWorkedApart also numbers the rows and
// columns of its matrix by this order.
const QStringList kSeen{"wear.CVD.front", "wear.CVD.back", "wear.CSD.front", "wear.CSD.back"};

// Case by case, and within a case in the order of kMeasured: 5 × 4 = 20 measurements, quantity q
// of case c at index 4c + q. disagreementNamesTheWorstMeasurement picks one by such an index, so a
// new case or quantity placed before it moves its target.
std::vector<Measurement> measured(const Reference& ref) {
    std::vector<Measurement> m;
    for (const char* c : kCases)
        for (const auto& [quantity, sigma] : kMeasured)
            m.push_back(
                {QString::fromUtf8(c), QString::fromLatin1(quantity),
                 ref.values.value(QString::fromUtf8(c)).toObject().value(QLatin1String(quantity)).toDouble(),
                 sigma});
    return m;
}

// Looks the factor up by name, so the tests do not depend on the order of the result's parameters.
// The pointer goes into r and is good only as long as r lives; nullptr means the factor was not
// fitted.
const FittedParameter* parameter(const DiagnosisResult& r, const QString& name) {
    for (const FittedParameter& p : r.parameters)
        if (p.name == name) return &p;
    return nullptr;
}
} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test of its own: it fills the table for the slot of the same name, which then runs once for each
// row.
class DiagnosisTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. A QLocale made without a name is Russian
    // from then on, with the decimal comma, as on the engineer's machine; JSON numbers keep their
    // point whatever the locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void chiSquareFromTables_data();
    void chiSquareFromTables();
    void recoversTheTruthWithoutNoise();
    void intervalsCoverTheTruthUnderNoise();
    void unseenSealStaysAtThePrior();
    void disagreementNamesTheWorstMeasurement();
    void exampleFindsItsWornSeals();
    void stoppedIsNoAnswer();
    void intervalsFromTheHessianWorkedApart();
    void restartsLeaveAFlatSpill();
    void readerRefuses_data();
    void readerRefuses();
    void measurementsAndFitGoThroughTheFile();
};

void DiagnosisTest::chiSquareFromTables_data() {
    // QFETCH finds a column by its name and checks its type, so these three must agree with the
    // declarations in chiSquareFromTables.
    QTest::addColumn<double>("chi2");
    QTest::addColumn<double>("dof");
    QTest::addColumn<double>("p");
    // The 0,05 and 0,01 points of the χ² distribution's table (Abramowitz & Stegun, table 26.8).
    QTest::newRow("1 dof, 5 %") << 3.841 << 1.0 << 0.05;
    QTest::newRow("10 dof, 5 %") << 18.307 << 10.0 << 0.05;
    QTest::newRow("20 dof, 1 %") << 37.566 << 20.0 << 0.01;
    // Two degrees of freedom: Q = exp(−χ²/2) exactly; exp(−1) = 0,367879.
    QTest::newRow("2 dof, by hand") << 2.0 << 2.0 << 0.3678794;
    // With χ² = 0 the whole distribution lies above, so the survival probability is 1 whatever the
    // degrees of freedom.
    QTest::newRow("nothing off") << 0.0 << 5.0 << 1.0;
}

void DiagnosisTest::chiSquareFromTables() {
    QFETCH(double, chi2);
    QFETCH(double, dof);
    QFETCH(double, p);
    // The tolerance leaves room for the table's own rounding. Its 3.841 stands for 3.84146, and
    // the density there is about 0.03, so the exact p misses 0.05 by some 0.00046 × 0.03 = 1.4e-5,
    // just inside 2e-5.
    QVERIFY2(std::fabs(chiSquareSurvival(chi2, dof) - p) < 2e-5,
             qPrintable(QString::number(chiSquareSurvival(chi2, dof))));
}

void DiagnosisTest::recoversTheTruthWithoutNoise() {
    const Reference ref = reference();
    // Without this an unreadable reference would go on as twenty measurements of 0, and the
    // failure would look like the fit's.
    QVERIFY(!ref.values.isEmpty());
    Project p = design();
    p.measurements = measured(ref);
    // In numbers: a factor of 2 lies 1/1000 of the prior's sigma from 1, which squared is 1e-6,
    // where a measurement off by one sigma of its own weighs 1.
    p.fit = FitSettings{kSeen, 1.0, 1000.0}; // a weak prior: the measurements alone decide
    const DiagnosisResult r = runDiagnosis(p);
    QVERIFY2(r.converged && r.solvedAtOptimum, qPrintable(r.messages.join('\n')));
    for (const QString& name : kSeen) {
        const FittedParameter* f = parameter(r, name);
        QVERIFY(f);
        QVERIFY2(std::fabs(f->value - ref.truth.value(name).toDouble()) < 1e-4,
                 qPrintable(QStringLiteral("%1: %2").arg(name).arg(f->value, 0, 'g', 10)));
        QVERIFY(f->determined);
    }
    // The two bounds belong together: a sum of squares below 1e-4 leaves no single term at 1e-2 or
    // more in size. The loop therefore checks that the residuals listed tell the same story as the
    // total.
    QVERIFY2(r.chi2 < 1e-4, qPrintable(QString::number(r.chi2)));
    for (const FittedMeasurement& m : r.residuals)
        QVERIFY(std::fabs(m.normalized) < 1e-2);
}

void DiagnosisTest::intervalsCoverTheTruthUnderNoise() {
    // Each measurement moved by Gaussian noise of its own sigma: the 95 % intervals should hold the
    // truth in about 95 % of the parameter-trials; a sigma half what it should be would hold it in
    // about two thirds.
    const Reference ref = reference();
    Project p = design();
    // The prior takes part here with a sigma of 0.5, so the intervals tested are those of
    // measurements and prior together.
    p.fit = FitSettings{kSeen, 1.0, 0.5};
    int inside = 0, total = 0;
    // The seeds are fixed, so a run can be repeated with one standard library. The generator's
    // numbers are set by the C++ standard, but how normal_distribution turns them into noise is
    // not, so another library may draw other noise and count a slightly different number inside.
    for (unsigned trial = 1; trial <= 15; ++trial) {
        std::mt19937_64 random(trial);
        // Made anew in each trial: a normal distribution may keep a second value for its next
        // call, which would otherwise leak from one trial into the next.
        std::normal_distribution<double> noise;
        // Starts again from the exact values; otherwise the noise of the earlier trials would add
        // up.
        p.measurements = measured(ref);
        for (Measurement& m : p.measurements)
            m.value += m.sigma * noise(random);
        const DiagnosisResult r = runDiagnosis(p);
        QVERIFY2(r.converged, qPrintable(r.messages.join('\n')));
        for (const FittedParameter& f : r.parameters) {
            const double truth = ref.truth.value(f.name).toDouble();
            // The comparison adds 1 or 0. Bounds that are not numbers compare false and so count
            // as a miss, not as a hit.
            inside += f.low95 <= truth && truth <= f.high95;
            ++total;
        }
    }
    // 15 trials of 4 factors make 60 intervals, so at least 51 must hold the truth, where 95 %
    // would be 57. Intervals of half the width would hold about 40 and fail. The four factors of a
    // trial share its noise, so the count scatters more than 60 independent draws would.
    QVERIFY2(inside >= 0.85 * total, qPrintable(QStringLiteral("%1 of %2").arg(inside).arg(total)));
}

void DiagnosisTest::intervalsFromTheHessianWorkedApart() {
    // Without noise the fit lands on the truth, where the Hessian of its cost is JᵀJ/σ² + I/σp²,
    // J the measured quantities' slopes against the factors by central differences of the separate
    // solve (data/diagnosis-jacobian.json). Each sigma is the root of that inverse's diagonal, each
    // interval the value ∓ 1,96 sigma.
    QFile f(QStringLiteral(SEALCALC_TEST_DATA_DIR "/diagnosis-jacobian.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject slopes = QJsonDocument::fromJson(f.readAll()).object().value("slopes").toObject();
    const Reference ref = reference();
    Project p = design();
    p.measurements = measured(ref);
    constexpr double priorSigma = 0.5;
    p.fit = FitSettings{kSeen, 1.0, priorSigma};
    const int k = int(kSeen.size());
    std::vector<std::vector<double>> h(k, std::vector<double>(k, 0.0));
    // Adds each measurement's product of slopes, weighted by 1/σ². A slope of 0.1 under a sigma of
    // 0.005 puts (0.1/0.005)² = 400 on the diagonal. Dereferencing caseName relies on measured()
    // naming a case for each measurement.
    for (const Measurement& m : p.measurements)
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                h[i][j] += slopes[kSeen[i]][*m.caseName][m.quantity].toDouble() *
                           slopes[kSeen[j]][*m.caseName][m.quantity].toDouble() / (m.sigma * m.sigma);
    // The prior adds 1/0.5² = 4 to each diagonal element. That keeps the matrix positive definite
    // even for a factor with no slope at all, so the elimination below finds no zero pivot; such a
    // factor would end with the variance 1/4, the prior's sigma of 0.5.
    for (int i = 0; i < k; ++i)
        h[i][i] += 1 / (priorSigma * priorSigma);
    // The inverse by Gauss–Jordan elimination, column by column.
    std::vector<std::vector<double>> inverse(k, std::vector<double>(k, 0.0));
    for (int i = 0; i < k; ++i)
        inverse[i][i] = 1;
    for (int c = 0; c < k; ++c) {
        // Takes the largest element at or below the diagonal as the pivot, which keeps rounding
        // small. The same rows must be swapped in both matrices, or the right-hand one would no
        // longer turn into the inverse.
        int pivot = c;
        for (int r = c + 1; r < k; ++r)
            if (std::fabs(h[r][c]) > std::fabs(h[pivot][c])) pivot = r;
        std::swap(h[c], h[pivot]);
        std::swap(inverse[c], inverse[pivot]);
        // Copied out first, because the loop overwrites h[c][c] with 1 at j = c and the later
        // columns would be divided by that.
        const double d = h[c][c];
        for (int j = 0; j < k; ++j) {
            h[c][j] /= d;
            inverse[c][j] /= d;
        }
        for (int r = 0; r < k; ++r)
            if (r != c) {
                // Copied for the same reason as the divisor: at j = c the element itself becomes
                // 0, and the rest of the row would then stay as it was.
                const double factor = h[r][c];
                for (int j = 0; j < k; ++j) {
                    h[r][j] -= factor * h[c][j];
                    inverse[r][j] -= factor * inverse[c][j];
                }
            }
    }
    const DiagnosisResult r = runDiagnosis(p);
    QVERIFY2(r.converged && r.solvedAtOptimum, qPrintable(r.messages.join('\n')));
    for (int i = 0; i < k; ++i) {
        const FittedParameter* got = parameter(r, kSeen[i]);
        QVERIFY(got);
        // The diagonal of the inverse, not 1/h[i][i]: that would be the sigma with the other
        // factors held fixed, which is too small wherever two factors move the same measurement.
        const double sigma = std::sqrt(inverse[i][i]);
        // One per cent of the sigma: the slopes come from finite differences and the fit ends only
        // near the truth, so the two cannot agree to the last digit.
        QVERIFY2(std::fabs(got->sigma - sigma) < 0.01 * sigma,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(kSeen[i]).arg(got->sigma).arg(sigma)));
        // 1.959963984540054 is the normal distribution's 97.5 % point. QCOMPARE takes doubles as
        // equal to about one part in 10¹², so a rounded 1.96 in the diagnosis would fail here, as
        // would bounds cut off at some limit.
        QCOMPARE(got->low95, got->value - 1.959963984540054 * got->sigma);
        QCOMPARE(got->high95, got->value + 1.959963984540054 * got->sigma);
    }
}

void DiagnosisTest::restartsLeaveAFlatSpill() {
    // The 30 % case of the example alone, its four measurements and the IP front chamber's
    // pressure, all as the separate solve gives them at the truth. From the prior 1 the fit first
    // settles where the sealing header draws on its source and its spill, measured 0,08 kg/s, is
    // flat at 0: no slope shows the way out. Starting again from the prior ± 2σ it finds the
    // measurements agree, and the truth lies within every 95 % interval.
    const ProjectReadResult read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    QVERIFY(read.project);
    Project p = *read.project;
    std::erase_if(p.cases, [](const LoadCase& c) { return c.name != QStringLiteral("30 %"); });
    // caseName is optional: a measurement without a case compares unequal to "30 %" and is dropped
    // with the rest.
    std::erase_if(p.measurements, [](const Measurement& m) { return m.caseName != QStringLiteral("30 %"); });
    QCOMPARE(p.measurements.size(), std::size_t(4));
    const Reference ref = reference();
    p.measurements.push_back({QStringLiteral("30 %"), QStringLiteral("chamber.CSD.2.p"),
                              ref.values.value("30 %").toObject().value("chamber.CSD.2.p").toDouble(), 0.01});
    // Pins the reference's number. A key missing from the data would read as 0 and turn this into
    // a different problem.
    QCOMPARE(p.measurements.back().value, 2.7620670930223357);
    const DiagnosisResult r = runDiagnosis(p);
    QVERIFY2(r.converged && r.solvedAtOptimum, qPrintable(r.messages.join('\n')));
    // A fit still stuck at zero spill would also report a minimum, so convergence alone proves
    // little; the p-value shows that it left that place.
    QVERIFY2(r.pValue >= 0.05, qPrintable(QStringLiteral("χ² %1, p %2").arg(r.chi2).arg(r.pValue)));
    // Six factors against five measurements: the measurements alone cannot fix them all, and the
    // prior settles the rest.
    QCOMPARE(r.parameters.size(), std::size_t(6));
    for (const FittedParameter& f : r.parameters) {
        const double truth = ref.truth.value(f.name).toDouble();
        QVERIFY2(f.low95 <= truth && truth <= f.high95,
                 qPrintable(QStringLiteral("%1: %2 outside %3 … %4").arg(f.name).arg(truth).arg(f.low95).arg(f.high95)));
    }
}

void DiagnosisTest::unseenSealStaysAtThePrior() {
    // The HP back seal's leakage does not depend on the LP front seal: its factor is the prior's,
    // its sigma the prior's, and it is said so.
    const Reference ref = reference();
    Project p = design();
    // Keeps one quantity of the four, which leaves five measurements, one for each case.
    for (const Measurement& m : measured(ref))
        if (m.quantity == QLatin1String("seal.CVD.back.inward")) p.measurements.push_back(m);
    // The prior is 1.1 and not the design's 1, so that a factor merely left at 1 would fail the
    // check on its value below.
    p.fit = FitSettings{{"wear.CVD.back", "wear.CND.front"}, 1.1, 0.5};
    const DiagnosisResult r = runDiagnosis(p);
    QVERIFY(r.converged);
    const FittedParameter* unseen = parameter(r, "wear.CND.front");
    QVERIFY(unseen && !unseen->determined);
    QVERIFY2(std::fabs(unseen->value - 1.1) < 1e-6, qPrintable(QString::number(unseen->value)));
    QVERIFY(std::fabs(unseen->sigma - 0.5) < 1e-3);
    QVERIFY(parameter(r, "wear.CVD.back")->determined);
    // Exactly one warning: the factor that is seen gets none, and the measurements raise no
    // disagreement.
    QVERIFY2(r.warnings.size() == 1, qPrintable(r.warnings.join('\n')));
    QVERIFY2(r.warnings.front().contains(QStringLiteral("ЦНД, переднее уплотнение")),
             qPrintable(r.warnings.front()));
}

void DiagnosisTest::disagreementNamesTheWorstMeasurement() {
    const Reference ref = reference();
    Project p = design();
    p.measurements = measured(ref);
    p.fit = FitSettings{kSeen, 1.0, 0.5};
    // The same fit before the change has nothing to say, so the warning below can come only from
    // the one measurement moved.
    QVERIFY(runDiagnosis(p).warnings.isEmpty());
    // Index 9 = 4 × 2 + 1: the third case and the second quantity, by the order of measured().
    Measurement& off = p.measurements[9]; // "70 %", header.lp.source
    // Ten sigma is 0.03 here. It would add 100 to χ² if the factors stayed put; they shift to take
    // up part of it, and what remains must still bring p below 0.05.
    off.value += 10 * off.sigma;
    const DiagnosisResult r = runDiagnosis(p);
    QVERIFY(r.converged);
    QVERIFY2(r.pValue < 0.05, qPrintable(QString::number(r.pValue)));
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY2(r.warnings.front().contains(QStringLiteral("«header.lp.source» в режиме «70 %»")),
             qPrintable(r.warnings.front()));
}

void DiagnosisTest::exampleFindsItsWornSeals() {
    // The example's measurements are the reference's, rounded to four digits; its prior (1 ± 0,5)
    // pulls a factor towards the design by (σ/σprior)² of its distance, a few thousandths here.
    const ProjectReadResult read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    QVERIFY2(read.project, qPrintable(read.error));
    QFile f(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.fit.expected.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(f.readAll()).object().value("fit").toObject();
    const DiagnosisResult r = runDiagnosis(*read.project);
    QVERIFY(r.converged && r.solvedAtOptimum);
    QCOMPARE(r.parameters.size(), std::size_t(expected.value("parameters").toArray().size()));
    for (const QJsonValue& e : expected.value("parameters").toArray()) {
        const FittedParameter* got = parameter(r, e["name"].toString());
        QVERIFY(got);
        // The wider of 0.01 and the factor's own sigma, which leaves room for the rounding and the
        // pull of the prior. For a sigma of 0.05 that pull is (0.05/0.5)² = 0.01 of the distance
        // to the design.
        QVERIFY2(std::fabs(got->value - e["value"].toDouble()) < std::max(0.01, got->sigma),
                 qPrintable(QStringLiteral("%1: %2 ± %3").arg(got->name).arg(got->value).arg(got->sigma)));
    }
    const QJsonArray residuals = expected.value("residuals").toArray();
    // Checked before the loop, which pairs residuals by position: the result must list them in the
    // order of the expected file.
    QCOMPARE(r.residuals.size(), std::size_t(residuals.size()));
    for (int i = 0; i < residuals.size(); ++i)
        QVERIFY2(std::fabs(r.residuals[i].fitted - residuals[i]["fitted"].toDouble()) <
                     0.2 * r.residuals[i].sigma,
                 qPrintable(r.residuals[i].quantity));
}

void DiagnosisTest::stoppedIsNoAnswer() {
    // "Отмена" after the first iteration: the fit says it stopped, and neither converged nor any
    // factor's sigma stands as an answer.
    const ProjectReadResult read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    int calls = 0;
    // The callback's answer says whether to go on. The first call returns true (1 < 2), the second
    // false, and the fit stops there.
    const DiagnosisResult r = runDiagnosis(*read.project, [&](int) { return ++calls < 2; });
    QVERIFY(r.stopped);
    QVERIFY(!r.converged);
    QCOMPARE(r.parameters.size(), std::size_t(6));
    // The factors are still listed, all six, but with a sigma that is not finite, so that none can
    // be taken for a fitted one.
    for (const FittedParameter& p : r.parameters)
        QVERIFY(!std::isfinite(p.sigma) && !p.determined);
    QCOMPARE(diagnosisSummary(r), QString("Подбор остановлен."));
}

// Each row holds JSON to be added to a good project and a piece of the message expected. The piece
// is looked for inside the whole message, so a row may give just the part that tells its fault
// from the others.
void DiagnosisTest::readerRefuses_data() {
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown case")
        << QByteArray(
               R"("measurements": [{"case": "110 %", "quantity": "header.seal.spill", "value": 0.5, "sigma": 0.01}])")
        << QStringLiteral("неизвестный режим \"110 %\"");
    QTest::newRow("unknown quantity")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spil", "value": 0.5, "sigma": 0.01}])")
        << QStringLiteral("неизвестная величина \"header.seal.spil\"");
    QTest::newRow("no such chamber")
        << QByteArray(R"("measurements": [{"quantity": "chamber.CVD.10.p", "value": 0.5, "sigma": 0.01}])")
        << QStringLiteral("неизвестная величина");
    QTest::newRow("sigma zero")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.tMix", "value": 300, "sigma": 0}])")
        << QStringLiteral("\"sigma\" должно быть больше нуля");
    QTest::newRow("sigma negative")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": 0.5, "sigma": -1}])")
        << QStringLiteral("\"sigma\" должно быть больше нуля");
    // A number typed as text with the Russian comma is refused as text; it is not converted.
    QTest::newRow("value text")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": "0,5", "sigma": 1}])")
        << QStringLiteral("\"value\" должно быть числом");
    // 1e999 is beyond the range of a double, so it is refused as a number, before any rule about
    // the value's size applies.
    QTest::newRow("value too large")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": 1e999, "sigma": 1}])")
        << QStringLiteral("недопустимое число");
    // Neither entry names a case, so both speak of the same thing. The part covers two lines,
    // which is why readerRefuses looks for the fault over a range of lines.
    QTest::newRow("measured twice")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": 0.5, "sigma": 0.01},
{"quantity": "header.seal.spill", "value": 0.7, "sigma": 0.01}])")
        << QStringLiteral("измерение 2: величина \"header.seal.spill\" уже измерена в измерении 1");
    // 5e-324 is the smallest positive double. It passes "greater than zero", but its square is 0
    // and 1/σ² infinite, so a lower limit has to catch it.
    QTest::newRow("sigma too small to be a number")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": 0.5, "sigma": 5e-324}])")
        << QStringLiteral("\"sigma\": СКО должно быть от 10⁻⁹ до 10⁹");
    // Finite, yet its square overflows, so an upper limit has to stop it.
    QTest::newRow("value no instrument reads")
        << QByteArray(R"("measurements": [{"quantity": "header.seal.spill", "value": 1e308, "sigma": 1}])")
        << QStringLiteral("\"value\": значение должно быть числом от −10⁹ до 10⁹");
    QTest::newRow("fit: prior sigma too small to be a number")
        << QByteArray(R"("fit": {"parameters": ["wear.CVD.front"], "prior": {"sigma": 5e-324}})")
        << QStringLiteral("априорное СКО износа должно быть от 10⁻⁶ до 10⁶");
    QTest::newRow("unknown key")
        << QByteArray(
               R"("measurements": [{"quantity": "header.seal.spill", "value": 1, "sigma": 1, "sigm": 2}])")
        << QStringLiteral("неизвестный ключ \"sigm\"");
    QTest::newRow("fit: no such seal") << QByteArray(R"("fit": {"parameters": ["wear.CVD.middle"]})")
                                       << QStringLiteral("\"wear.CVD.middle\" не уплотнение проекта");
    QTest::newRow("fit: twice") << QByteArray(
                                       R"("fit": {"parameters": ["wear.CVD.front", "wear.CVD.front"]})")
                                << QStringLiteral("указано дважды");
    QTest::newRow("fit: prior sigma")
        << QByteArray(R"("fit": {"parameters": ["wear.CVD.front"], "prior": {"sigma": 0}})")
        << QStringLiteral("\"sigma\" должно быть больше нуля");
    QTest::newRow("fit: prior outside")
        << QByteArray(R"("fit": {"parameters": ["wear.CVD.front"], "prior": {"value": 6}})")
        << QStringLiteral("\"value\" должно быть от 0,2 до 5");
}

void DiagnosisTest::readerRefuses() {
    QFETCH(QByteArray, part);
    QFETCH(QString, error);
    QFile f(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    // The last brace closes the whole project, so the part becomes one more key at the top level,
    // after the comma put before it.
    const int end = text.lastIndexOf('}');
    text.insert(end, ",\n" + part + "\n");
    const ProjectReadResult r = parseProject(text);
    QVERIFY(!r.project);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    // Where the fault is: the last lines of the file, which is where the part was put.
    const int first = int(text.left(end).count('\n')) + 2;
    bool placed = false;
    // A part of n line breaks may be at fault on any of its n + 1 lines.
    for (int line = first; line <= first + int(part.count('\n')); ++line)
        placed = placed || r.error.contains(QStringLiteral("в строке %1, столбце").arg(line));
    QVERIFY2(placed, qPrintable(r.error));
}

void DiagnosisTest::measurementsAndFitGoThroughTheFile() {
    Project p = design();
    // One measurement with a case and one without, so both forms go through the writer and the
    // reader.
    p.measurements = {{QStringLiteral("30 %"), QStringLiteral("header.seal.tMix"), 312.5, 2},
                      {std::nullopt, QStringLiteral("chamber.CVD.3.p"), 7.4, 0.05}};
    p.fit = FitSettings{{"wear.CVD.front", "wear.CND.back"}, 1.2, 0.3};
    const ProjectReadResult again = parseProject(writeProject(p));
    QVERIFY2(again.project, qPrintable(again.error));
    // Compared exactly, without a tolerance: the numbers must come back from the text as the same
    // doubles.
    QVERIFY(again.project->measurements == p.measurements);
    QVERIFY(again.project->fit == p.fit);
    // A project without them writes neither.
    const QByteArray plain = writeProject(design());
    // "fit" is looked for with its quotes, so that the same letters inside another word of the
    // file do not count.
    QVERIFY(!plain.contains("measurements") && !plain.contains("\"fit\""));
}

QTEST_MAIN(DiagnosisTest)
#include "test_diagnosis.moc"
