// The steam library against the IAPWS-IF97 verification tables, a second implementation
// (python3-iapws) and its own consistency.
#include "calc/leakage.h"
#include "steam/if97.h"
#include "steam/wsp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The tolerance scales with the expected value. The 1e-300 floor keeps it above zero when the
// expected value is 0, which then in effect demands an exact match. A NaN on either side makes the
// comparison false, so a failed computation can't pass as close.
bool closeRelative(double computed, double expected, double tolerance) {
    return std::fabs(computed - expected) <= tolerance * std::max(std::fabs(expected), 1e-300);
}

// A macro rather than a function, because QFAIL returns from the function it stands in and
// #computed prints the tested expression as written. It therefore ends the calling test at the
// first mismatch, even inside a loop, and fits only functions returning void. The do/while shell
// makes it a single statement, so it can stand unbraced between if and else, as pythonIapws() and
// leakage() use it. Both arguments are evaluated once.
#define CHECK_REL(computed, expected, tolerance)                                                             \
    do {                                                                                                     \
        const double c_ = (computed), e_ = (expected);                                                       \
        if (!closeRelative(c_, e_, tolerance))                                                               \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3, relative error %4")                       \
                                 .arg(QLatin1String(#computed))                                              \
                                 .arg(c_, 0, 'g', 17)                                                        \
                                 .arg(e_, 0, 'g', 17)                                                        \
                                 .arg(std::fabs(c_ - e_) / std::fabs(e_), 0, 'g', 3)));                      \
    } while (0)

// Picks the field that a verification record names. An unknown name gives NaN, which no tolerance
// accepts, so a misspelt record fails instead of being passed over. The tests call it as
// ::quantity where a fetched local variable of the same name hides it.
double quantity(const if97::Properties& s, const QString& q) {
    if (q == QLatin1String("v")) return s.v;
    if (q == QLatin1String("h")) return s.h;
    if (q == QLatin1String("u")) return s.u;
    if (q == QLatin1String("s")) return s.s;
    if (q == QLatin1String("cp")) return s.cp;
    if (q == QLatin1String("w")) return s.w;
    if (q == QLatin1String("p")) return s.p;
    return kNaN;
}
} // namespace

// Qt Test finds the cases by their slots: a slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once for each row. QFETCH looks columns up by name
// and type, so the column names and types in each pair must stay in step.
class SteamTest : public QObject {
    Q_OBJECT
private slots:
    void verificationTables_data();
    void verificationTables();
    void region5();
    void pythonIapws_data();
    void pythonIapws();
    void roundTrips_data();
    void roundTrips();
    void region3SaturationIsEqualGibbs();
    void sweepRoundTrips();
    void boundaryStatesInvert_data();
    void boundaryStatesInvert();
    void boundaryB23AndDome();
    void boundariesAreContinuous_data();
    void boundariesAreContinuous();
    void badInput_data();
    void badInput();
    void leakage_data();
    void leakage();
    void temperatureAndDryness_data();
    void temperatureAndDryness();
};

// Squeezes functions with different arguments into two anonymous inputs, a and b; their meaning
// depends on the function name and must match the dispatch in verificationTables().
void SteamTest::verificationTables_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("digits");
    QFile file(QStringLiteral(SEALCALC_TEST_DIR "/data/if97_verification.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the verification values are missing");
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).object().value("records").toArray();
    // Malformed JSON or a missing "records" key gives an empty array rather than an error, so the
    // count is checked to keep the test from running on nothing.
    QVERIFY(records.size() > 80);
    int row = 0;
    for (const QJsonValue& value : records) {
        const QJsonObject r = value.toObject();
        const QJsonObject in = r.value("inputs").toObject();
        // An input that a record doesn't have becomes NaN. That is harmless for an argument the
        // function doesn't take, and makes the row fail if the function does need it.
        auto input = [&](const char* key) { return in.value(key).toObject().value("value").toDouble(kNaN); };
        const QString function = r.value("function").toString();
        // Starts from (p, T) and replaces what differs: region 3's basic equation takes (rho, T),
        // the backward equations take (p, h), and saturation pressure and B23 take T alone, in a.
        // Saturation temperature needs no change, as its p is already in a.
        double a = input("p"), b = input("T");
        if (function.startsWith("region3 f")) a = input("rho");
        if (function.contains("backward")) b = input("h");
        if (function.startsWith("saturation pressure") || function.startsWith("B23")) a = input("T");
        // The running number keeps the row names distinct where a function and quantity occur at
        // several states.
        QTest::addRow("%d %s %s", row++, qPrintable(function), qPrintable(r.value("quantity").toString()))
            << function << r.value("quantity").toString() << a << b << r.value("value").toDouble()
            << r.value("printed_digits").toInt();
    }
}

void SteamTest::verificationTables() {
    QFETCH(QString, function);
    QFETCH(QString, quantity);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    QFETCH(int, digits);
    double computed = kNaN;
    // The prefix must be long enough to tell apart equations of one region: "region3 f", "region3
    // backward T" and "region3 backward v" lead to three different functions. A name that matches
    // none fails the row.
    if (function.startsWith("region1 g"))
        computed = ::quantity(if97::region1Properties(a, b), quantity);
    else if (function.startsWith("region2 g"))
        computed = ::quantity(if97::region2Properties(a, b), quantity);
    else if (function.startsWith("region3 f"))
        computed = ::quantity(if97::region3Properties(a, b), quantity);
    else if (function.startsWith("region1 backward"))
        computed = if97::T1ph(a, b);
    else if (function.startsWith("region2 backward"))
        computed = if97::T2ph(a, b);
    else if (function.startsWith("region3 backward T"))
        computed = if97::T3ph(a, b);
    else if (function.startsWith("region3 backward v"))
        computed = if97::v3ph(a, b);
    else if (function.startsWith("saturation pressure"))
        computed = if97::pSat(a);
    else if (function.startsWith("saturation temperature"))
        computed = if97::TSat(a);
    else if (function.startsWith("B23"))
        computed = if97::pB23(a);
    else
        QFAIL(qPrintable("unknown function " + function));
    // Half a unit of the last printed digit.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - (digits - 1));
    // The unit comes from the leading digit's power of ten: 372.755919 printed with 9 digits has
    // exponent 2, so the unit is 10^(2 - 8) = 1e-6 and the allowed error 5e-7. The factor 1 + 1e-9
    // leaves room for rounding when the difference is right at half a unit.
    QVERIFY2(
        std::fabs(computed - expected) <= 0.5 * unit * (1 + 1e-9),
        qPrintable(
            QStringLiteral("computed %1, printed %2").arg(computed, 0, 'g', 15).arg(expected, 0, 'g', 15)));
}

void SteamTest::region5() {
    // The release's own examples for region 5.
    CHECK_REL(if97::region5Properties(0.5, 1500).v, 1.38455090, 5e-9);
    CHECK_REL(if97::region5Properties(0.5, 1500).h, 5219.76855, 5e-9);
    CHECK_REL(if97::region5Properties(30, 1500).s, 7.72970133, 5e-9);
    CHECK_REL(if97::region5Properties(30, 2000).w, 1067.36948, 5e-9);
    // Feeds the enthalpy expected above back through the inverse. The if97 functions work in MPa
    // and kJ/kg, the wsp functions in Pa and J/kg, hence the factors 1e6 and 1e3.
    CHECK_REL(wspVPH(0.5e6, 5219.76855e3), 1.38455090, 5e-9);
}

void SteamTest::pythonIapws_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("v");
    QFile file(QStringLiteral(SEALCALC_TEST_DIR "/data/iapws_reference.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int row = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Blank lines and lines starting with # carry no state. Every other line must hold p, T,
        // x, h and v in this order, separated by commas.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split(',');
        QTest::addRow("%d p=%s T=%s x=%s", row++, qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]))
            << f[0].toDouble() << f[1].toDouble() << f[2].toDouble() << f[3].toDouble() << f[4].toDouble();
    }
    // Guards against a truncated reference file, which would otherwise just give fewer rows.
    QVERIFY(row > 300);
}

void SteamTest::pythonIapws() {
    QFETCH(double, p);
    QFETCH(double, T);
    QFETCH(double, x);
    QFETCH(double, h);
    QFETCH(double, v);
    // A negative x marks a row without dryness; it is passed on as 0, so that T decides the state.
    // In the other rows T is lowered by 1e-7 K, so that a temperature at saturation can't land
    // just above it through rounding, where the dryness would no longer count.
    if (x < 0)
        CHECK_REL(wspHPTX(p, T, 0), h, 1e-8);
    else
        CHECK_REL(wspHPTX(p, T - 1e-7, x), h, 1e-8);
    // Starts from the reference enthalpy, not from the one just computed, so errors in the forward
    // function can't cancel errors in the inverse.
    CHECK_REL(wspVPH(p, h), v, 1e-8);
}

void SteamTest::roundTrips_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("x");
    // region 1, 2, 3 (liquid, vapour, supercritical), 5 and wet steam on both sides of 16.529 MPa
    QTest::newRow("cold water") << 1e5 << 290.0 << 0.0;
    QTest::newRow("near 273.15 K") << 1e5 << 273.2 << 0.0;
    QTest::newRow("hot water 150 bar") << 150e5 << 600.0 << 0.0;
    QTest::newRow("low-pressure steam") << 0.05e5 << 400.0 << 0.0;
    QTest::newRow("seal steam 10 bar") << 10e5 << 723.15 << 0.0;
    QTest::newRow("2b") << 50e5 << 700.0 << 0.0;
    QTest::newRow("2c") << 200e5 << 700.0 << 0.0;
    QTest::newRow("region 3 liquid") << 250e5 << 640.0 << 0.0;
    QTest::newRow("region 3 vapour") << 180e5 << 640.0 << 0.0;
    QTest::newRow("region 3 supercritical") << 250e5 << 660.0 << 0.0;
    QTest::newRow("near the critical point") << 221e5 << 648.0 << 0.0;
    QTest::newRow("region 5") << 10e5 << 1500.0 << 0.0;
    // In the wet rows T is only a stand-by value: 300 K lies below saturation at these pressures,
    // so p and x fix the state. An x of 0 means "no dryness given", not saturated liquid, which is
    // why the wettest row uses 0.02.
    QTest::newRow("wet 1 bar") << 1e5 << 300.0 << 0.95;
    QTest::newRow("wet 100 bar") << 100e5 << 300.0 << 0.02;
    QTest::newRow("wet region 3 200 bar") << 200e5 << 300.0 << 0.5;
    QTest::newRow("wet region 3 220 bar") << 220e5 << 300.0 << 0.9;
    QTest::newRow("wet at saturation, x=1") << 5e5 << 300.0 << 1.0;
}

// Goes from (p, T, x) to h and back to v, then compares with a volume obtained without the
// inverse.
void SteamTest::roundTrips() {
    QFETCH(double, p);
    QFETCH(double, T);
    QFETCH(double, x);
    const double h = wspHPTX(p, T, x);
    QVERIFY(std::isfinite(h));
    double expected;
    if (x > 0) {
        const if97::Saturation s = if97::saturation(p / 1e6);
        // In wet steam the volume is linear in x between the two saturated volumes: at x = 0.5 it
        // is their mean, at x = 1 it is vV.
        expected = s.vL + x * (s.vV - s.vL);
    } else {
        expected = if97::vPT(p / 1e6, T);
    }
    CHECK_REL(wspVPH(p, h), expected, 1e-9);
}

void SteamTest::region3SaturationIsEqualGibbs() {
    // Above 16.529 MPa the saturated states come from the region-3 equation at T_sat(p): both
    // phases at p, and their Gibbs energies equal within the consistency of IF97's equations.
    for (double p : {16.6, 17.5, 19.0, 20.5, 21.5, 22.0, 22.06}) {
        const double Ts = if97::TSat(p);
        // The last argument picks the root: true for the dense liquid, false for the vapour.
        // Requiring rl > rv proves that two separate roots were found and not the same one twice.
        const double rl = if97::rho3(p, Ts, true), rv = if97::rho3(p, Ts, false);
        QVERIFY2(std::isfinite(rl) && std::isfinite(rv) && rl > rv, qPrintable(QString::number(p)));
        const if97::Properties l = if97::region3Properties(rl, Ts), v = if97::region3Properties(rv, Ts);
        // Region 3 is formulated in density and temperature, so pressure is a result here. Getting
        // p back to 1e-12 shows that rho3 really solved for the density.
        CHECK_REL(l.p, p, 1e-12);
        CHECK_REL(v.p, p, 1e-12);
        // The Gibbs energy h - T s, in kJ/kg. Equal values in both phases are the condition for
        // equilibrium; the tolerance is wide because the saturation line is an equation of its
        // own.
        const double gl = l.h - Ts * l.s, gv = v.h - Ts * v.s;
        QVERIFY2(std::fabs(gl - gv) < 2e-3 * std::fabs(gl), qPrintable(QString::number(gl - gv)));
    }
}

void SteamTest::sweepRoundTrips() {
    // A dense grid over the seal's range and beyond, wet states up to just below the critical point.
    int checked = 0;
    // The pressure grows by 13 % a step, which gives 95 pressures from 0.01 to about 976 bar, each
    // with 168 temperatures from 274 to 1493.1 K. Even steps in pressure would leave the low end
    // almost untested.
    for (double p = 0.01e5; p <= 1000e5; p *= 1.13) {
        for (double T = 274; T <= 1500; T += 7.3) {
            const double h = wspHPTX(p, T, 0);
            if (T > 1073.15 && p > 50e6) {
                QVERIFY(std::isnan(h)); // beyond region 5
                continue;
            }
            QVERIFY2(std::isfinite(h), qPrintable(QStringLiteral("h(%1, %2)").arg(p).arg(T)));
            CHECK_REL(wspVPH(p, h), if97::vPT(p / 1e6, T), 1e-9);
            ++checked;
        }
    }
    for (double p = 0.007e5; p < 220.64e5; p = p < 220e5 ? p * 1.21 : p + (220.64e5 - p) * 0.5) {
        const if97::Saturation s = if97::saturation(p / 1e6);
        QVERIFY2(s.hV > s.hL && s.vV > s.vL, qPrintable(QString::number(p)));
        for (double x : {0.02, 0.5, 0.98}) {
            const double h = wspHPTX(p, 273.16, x); // below saturation: the dryness wins
            CHECK_REL(wspVPH(p, h), s.vL + x * (s.vV - s.vL), 1e-9);
        }
        if (220.64e5 - p < 1) break;
    }
    QVERIFY(checked > 1000);
    // The bounds the inverse relies on to skip evaluations.
    for (double p = 0.001; p <= 100; p *= 1.5) {
        // These are limits in kJ/kg on the enthalpy at the edges: the hot end of region 2, the
        // cold end of region 1 and saturated vapour. If a change to the equations broke one of
        // them, a shortcut that compares h with the constant would no longer agree with the edge
        // itself.
        QVERIFY(if97::region2Enthalpy(p, 1073.15) > 3500);
        if (p >= 611.657e-6) QVERIFY(if97::region1Enthalpy(p, 273.15) < 100);
        if (p < 22.064) QVERIFY(if97::saturation(p).hV < 2804);
    }
}

namespace {
// The volume of (p, T, x) from the basic equation of the region that holds there, chosen here by
// the region limits of the standard (Fig. 1 of IAPWS-IF97), independently of the inverse.
double volumeOfState(double pPa, double T, double x) {
    using namespace if97;
    const double p = pPa / 1e6;
    // The dryness counts only where a saturation line exists and T isn't above it; the 1e-6 K lets
    // a T set to saturation still count as wet. From the critical pressure up x is ignored: at
    // 22.064 MPa a state with x = 0.5 is taken from (p, T).
    if (x > 0 && p >= pTriple && p < pc && T <= TSat(p) + 1e-6) {
        const Saturation s = saturation(p);
        return s.vL + x * (s.vV - s.vL);
    }
    return vPT(p, T);
}

// Travels through the test table as an int, a type Qt's meta-type system already knows, so the
// enum needs no registration.
enum class Sweep { Pressure, Temperature };
} // namespace

void SteamTest::boundaryStatesInvert_data() {
    // Each row is a line of states on or beside a region boundary: `count` states with p (Pa)
    // log-spaced or T spaced evenly between the limits, the other held at `fixed`. The forward
    // function must accept every state in range and the inverse must give its volume back.
    QTest::addColumn<int>("sweep");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("fixed");
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("checkVolume"); // false where two regions' enthalpies overlap
    const int P = int(Sweep::Pressure);
    QTest::newRow("273.15 K liquid, whole range") << P << 611.213 << 100e6 << 273.15 << 0.0 << true;
    QTest::newRow("273.15 K vapour below the triple point") << P << 100.0 << 611.213 << 273.15 << 0.0 << true;
    // This row crosses the triple-point pressure, so it covers both a dryness that is ignored,
    // below it, and one that applies, above it.
    QTest::newRow("273.15 K, dryness 1 near the triple point")
        << P << 611.213 << 711.213 << 273.15 << 1.0 << true;
    QTest::newRow("273.16 K just above the triple point") << P << 611.213 << 711.213 << 273.16 << 0.0 << true;
    QTest::newRow("1073.15 K, regions 2 and 5") << P << 1e3 << 100e6 << 1073.15 << 0.0 << true;
    // So close to the boundary the two equations differ by more than the temperature step changes
    // h, so one enthalpy can belong to a state on either side. The inverse then only has to return
    // a finite volume. At 0.05 K the overlap is left behind and the volume is checked again. The
    // rows above 1073.15 K stop at 50 MPa, where region 5 ends.
    QTest::newRow("1073.15 K + 1e-9 K") << P << 1e3 << 50e6 << 1073.15 + 1e-9 << 0.0 << false;
    QTest::newRow("1073.15 K + 0.02 K") << P << 1e3 << 50e6 << 1073.15 + 0.02 << 0.0 << false;
    QTest::newRow("1073.15 K + 0.05 K") << P << 1e3 << 50e6 << 1073.15 + 0.05 << 0.0 << true;
    QTest::newRow("1073.15 K - 0.02 K") << P << 1e3 << 100e6 << 1073.15 - 0.02 << 0.0 << false;
    QTest::newRow("623.15 K above 16.529 MPa") << P << 16.529e6 << 100e6 << 623.15 << 0.0 << true;
    QTest::newRow("623.15 K + 1e-9 K") << P << 16.53e6 << 100e6 << 623.15 + 1e-9 << 0.0 << false;
    QTest::newRow("623.15 K + 0.1 K") << P << 16.53e6 << 100e6 << 623.15 + 0.1 << 0.0 << true;
    QTest::newRow("critical isotherm +-4e-8 K, p +-1e-8 MPa, below")
        << P << 22.06399999e6 << 22.06400001e6 << 647.096 - 4e-8 << 0.0 << true;
    QTest::newRow("critical isotherm") << P << 22.06399999e6 << 22.06400001e6 << 647.096 << 0.0 << true;
    QTest::newRow("critical isotherm, above")
        << P << 22.06399999e6 << 22.06400001e6 << 647.096 + 4e-8 << 0.0 << true;
    // Here the dryness must have no effect, as there are no two phases at the critical pressure; T
    // alone moves the state through the critical point.
    QTest::newRow("critical pressure, dryness given")
        << int(Sweep::Temperature) << 647.0 << 647.2 << 22.064e6 << 0.5 << true;
    QTest::newRow("critical pressure, T near Tc")
        << int(Sweep::Temperature) << 647.096 - 4e-8 << 647.096 + 4e-8 << 22.064e6 << 0.0 << true;
}

void SteamTest::boundaryStatesInvert() {
    QFETCH(int, sweep);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, fixed);
    QFETCH(double, x);
    QFETCH(bool, checkVolume);
    const int count = 4000;
    // Faults are counted by kind instead of ending the test at once, so the message shows whether
    // a single state or a whole stretch of the line fails, along with the first one.
    int rejected = 0, noVolume = 0, off = 0;
    QString first;
    for (int i = 0; i <= count; ++i) {
        const double u = double(i) / count;
        // Equal steps of u multiply the pressure by equal factors: from 1e3 to 100e6 Pa the middle
        // state, u = 0.5, is at about 3.16e5 Pa. With both ends included there are 4001 states.
        const double p = sweep == int(Sweep::Pressure) ? from * std::pow(to / from, u) : fixed;
        const double T = sweep == int(Sweep::Pressure) ? fixed : from + (to - from) * u;
        const double h = wspHPTX(p, T, x);
        const double v = wspVPH(p, h);
        // The checks below go from the forward function to the inverse, so a state counts once,
        // under the earliest step that failed.
        QString fault;
        if (!std::isfinite(h))
            ++rejected, fault = QStringLiteral("h is NaN");
        else if (!std::isfinite(v))
            ++noVolume, fault = QStringLiteral("v is NaN");
        else if (checkVolume && !closeRelative(v, volumeOfState(p, T, x), 2e-9))
            ++off, fault = QStringLiteral("v = %1, expected %2")
                               .arg(v, 0, 'g', 17)
                               .arg(volumeOfState(p, T, x), 0, 'g', 17);
        if (!fault.isEmpty() && first.isEmpty())
            first =
                QStringLiteral("p = %1 Pa, T = %2 K: %3").arg(p, 0, 'g', 17).arg(T, 0, 'g', 17).arg(fault);
    }
    QVERIFY2(rejected + noVolume + off == 0,
             qPrintable(QStringLiteral("%1 rejected, %2 without volume, %3 off; first: %4")
                            .arg(rejected)
                            .arg(noVolume)
                            .arg(off)
                            .arg(first)));
}

void SteamTest::boundaryB23AndDome() {
    // B23: the line itself is region 2; just beside it both regions must invert.
    int faults = 0;
    QString first;
    // Counts every fault but keeps the text of the first only. The pressure is given in MPa,
    // unlike the Pa passed to the wsp functions.
    auto fail = [&](double p, double T, const QString& what) {
        if (faults++ == 0)
            first =
                QStringLiteral("p = %1 MPa, T = %2 K: %3").arg(p, 0, 'g', 17).arg(T, 0, 'g', 17).arg(what);
    };
    // At 623.15 K itself the line meets region 1, which holds there.
    for (int i = 1; i < 4000; ++i) { // up to 863.15 K, where the line reaches 100 MPa
        const double T = 623.15 + 240.0 * i / 4000;
        const double p = if97::pB23(T);
        // The line's pressure and its nearest representable neighbours in Pa, the tightest
        // possible test of which region is chosen.
        for (double pPa : {std::nextafter(p * 1e6, 0.0), p * 1e6, std::nextafter(p * 1e6, 1e9)}) {
            // Dividing by 1e6 can round a neighbour back onto the line, so the region is judged by
            // q and not by which of the three values it came from. For q <= p region 2 must supply
            // the volume; above the line region 3 holds, and only a finite volume is required.
            const double q = pPa / 1e6; // the pressure the library works with
            const double v = wspVPH(pPa, wspHPTX(pPa, T, 0));
            if (!std::isfinite(v))
                fail(q, T, QStringLiteral("v is NaN"));
            else if (q <= p && !closeRelative(v, if97::region2(q, T).v, 1e-9))
                fail(q, T,
                     QStringLiteral("v = %1, region 2 gives %2")
                         .arg(v, 0, 'g', 17)
                         .arg(if97::region2(q, T).v, 0, 'g', 17));
        }
    }
    // Wet steam just above 16.529 MPa, where saturation is in region 3.
    for (int i = 0; i <= 2000; ++i) {
        const double p = 16.5292 + 0.5 * i / 2000;
        for (double x : {1e-4, 0.01, 0.5, 0.9}) {
            // 600 K is below saturation at these pressures, 16.5292 to 17.0292 MPa, so the dryness
            // decides. A NaN volume also fails the comparison below and needs no check of its own.
            const double v = wspVPH(p * 1e6, wspHPTX(p * 1e6, 600, x));
            const if97::Saturation s = if97::saturation(p);
            if (!closeRelative(v, s.vL + x * (s.vV - s.vL), 1e-9))
                fail(p, s.T, QStringLiteral("wet, x = %1").arg(x));
        }
    }
    QVERIFY2(faults == 0, qPrintable(QStringLiteral("%1 faults; first: %2").arg(faults).arg(first)));
}

void SteamTest::boundariesAreContinuous_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("tolerance");
    // Across a boundary the two equations agree only to their stated consistency.
    QTest::newRow("623.15 K, 1-3") << 30e5 * 10 << 623.15 << 2e-3;
    QTest::newRow("B23 at 25 MPa") << 25e6 << if97::TB23(25) << 1e-3;
    QTest::newRow("1073.15 K, 2-5") << 10e6 << 1073.15 << 1e-3;
    // Both sides of this isotherm lie in region 3, so no change of equation is involved and the
    // tolerance can be far tighter than in the other rows.
    QTest::newRow("critical isotherm") << 23e6 << if97::Tc << 1e-6;
}

void SteamTest::boundariesAreContinuous() {
    QFETCH(double, p);
    QFETCH(double, T);
    QFETCH(double, tolerance);
    const double below = wspHPTX(p, T - 1e-6, 0), above = wspHPTX(p, T + 1e-6, 0);
    CHECK_REL(above, below, tolerance);
    // Moves 1e-3 J/kg further out on each side, so the inverse is asked for states just beyond the
    // two forward ones and has to choose its region from the enthalpy alone.
    const double vBelow = wspVPH(p, below - 1e-3), vAbove = wspVPH(p, above + 1e-3);
    CHECK_REL(vAbove, vBelow, 10 * tolerance);
    // The dome's edges: v just inside and just outside saturation meet.
    for (double ps : {1e5, 100e5, 200e5, 220e5}) {
        const if97::Saturation s = if97::saturation(ps / 1e6);
        // Saturation enthalpies are in kJ/kg, hence the 1000. A factor of 1 + 1e-12 on hV gives
        // superheated steam and 1 - 1e-12 wet steam; at hL it is the other way round, with
        // compressed liquid below. These checks don't depend on the fetched row.
        CHECK_REL(wspVPH(ps, s.hV * 1000 * (1 + 1e-12)), s.vV, 1e-9);
        CHECK_REL(wspVPH(ps, s.hV * 1000 * (1 - 1e-12)), s.vV, 1e-9);
        CHECK_REL(wspVPH(ps, s.hL * 1000 * (1 - 1e-12)), s.vL, 1e-9);
        CHECK_REL(wspVPH(ps, s.hL * 1000 * (1 + 1e-12)), s.vL, 1e-9);
    }
}

// Each row serves two calls, (p, T, x) forward and (p, h) inverse, and both must give NaN. Where
// the pressure is bad, the other values are ordinary ones, so p alone causes the rejection. Where
// p is good, h must be out of range as well: "ice" pairs 200 K with -1e6 J/kg, and a dryness of
// 1.5 goes with 1e300.
void SteamTest::badInput_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("h");
    QTest::newRow("NaN pressure") << kNaN << 400.0 << 0.0 << 2e6;
    QTest::newRow("infinite pressure") << kInf << 400.0 << 0.0 << 2e6;
    QTest::newRow("zero pressure") << 0.0 << 400.0 << 0.0 << 2e6;
    QTest::newRow("negative pressure") << -1e5 << 400.0 << 0.0 << 2e6;
    QTest::newRow("huge pressure") << 1e300 << 400.0 << 0.0 << 2e6;
    QTest::newRow("NaN temperature and enthalpy") << 1e5 << kNaN << 0.0 << kNaN;
    QTest::newRow("minus infinite") << 1e5 << -kInf << 0.0 << -kInf;
    QTest::newRow("ice") << 1e5 << 200.0 << 0.0 << -1e6;
    QTest::newRow("far too hot") << 1e5 << 1e6 << 0.0 << 1e12;
    QTest::newRow("dryness above 1") << 1e5 << 300.0 << 1.5 << 1e300;
    QTest::newRow("negative dryness") << 1e5 << 300.0 << -0.1 << -1e300;
    QTest::newRow("NaN dryness") << 1e5 << 300.0 << kNaN << kNaN;
}

void SteamTest::badInput() {
    QFETCH(double, p);
    QFETCH(double, T);
    QFETCH(double, x);
    QFETCH(double, h);
    QVERIFY(std::isnan(wspHPTX(p, T, x)));
    QVERIFY(std::isnan(wspVPH(p, h)));
    // Written as a negated range so that a NaN pressure, for which both comparisons are false,
    // also enters the check. Rows with a pressure inside the range have a valid saturation
    // temperature and are left out.
    if (!(p >= 611.213 && p <= 22.064e6)) QVERIFY(std::isnan(wspTSP(p)));
    QVERIFY(std::isnan(wspTSP(600)));
    QVERIFY(std::isnan(wspTSP(22.1e6)));
    // h = 0 is outside the range above about 0.414 bar, cold liquid below it.
    QVERIFY(std::isnan(wspVPH(1e5, 0)));
    // At 273.15 K the enthalpy of the liquid is slightly negative at low pressure and rises with
    // pressure. At 0.3 bar, h = 0 is therefore still water just above that limit, with about 0.001
    // m3/kg, while at 1 bar it would lie below it.
    QVERIFY(std::fabs(wspVPH(0.3e5, 0) - 0.001) < 1e-5);
}

void SteamTest::leakage_data() {
    QTest::addColumn<double>("ky");
    QTest::addColumn<double>("mu");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("v1");
    QTest::addColumn<double>("p1");
    QTest::addColumn<double>("p2");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("expected");
    // The reference flow, about 0.2693: 0.04 is the squared pressure ratio (1e5 / 5e5)^2 and 10 is
    // z. Pi must stay 3.1416 as in the tested formula: the full value differs by about 2e-6
    // relative, far beyond the 1e-14 that leakage() allows.
    const double example =
        1 * 0.7 * 3.1416 * 500 * 0.5 * 1e-6 * std::sqrt(5e5 / 0.2) * std::sqrt((1 - 0.04) / 10);
    QTest::newRow("example, about 0.269")
        << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 1e5 << 10.0 << example;
    // An expected -1 stands for "can't be computed", which keeps it apart from a true zero flow,
    // such as the one for equal pressures.
    QTest::newRow("no fins") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 1e5 << 0.0 << -1.0;
    QTest::newRow("v1 zero") << 1.0 << 0.7 << 500.0 << 0.5 << 0.0 << 5e5 << 1e5 << 10.0 << -1.0;
    QTest::newRow("v1 negative") << 1.0 << 0.7 << 500.0 << 0.5 << -0.2 << 5e5 << 1e5 << 10.0 << -1.0;
    QTest::newRow("v1 NaN") << 1.0 << 0.7 << 500.0 << 0.5 << kNaN << 5e5 << 1e5 << 10.0 << -1.0;
    QTest::newRow("Z NaN") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 1e5 << kNaN << -1.0;
    QTest::newRow("equal pressures") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 5e5 << 10.0 << 0.0;
    // Without back pressure the ratio term becomes 1, leaving sqrt(p1 / (v1 z)).
    QTest::newRow("p2 zero") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 0.0 << 10.0
                             << 0.7 * 3.1416 * 500 * 0.5 * 1e-6 * std::sqrt(5e5 / (0.2 * 10));
    QTest::newRow("both pressures zero") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 0.0 << 0.0 << 10.0 << -1.0;
    // The ratio is -1.2 and its square 1.44, so the root would be taken of a negative number.
    QTest::newRow("negative p2 below -p1")
        << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << -6e5 << 10.0 << -1.0;
    // The product of the two coefficients exceeds the range of a double, so the result would be
    // infinite and must be reported as -1.
    QTest::newRow("overflow") << 1e300 << 1e300 << 500.0 << 0.5 << 0.2 << 5e5 << 1e5 << 10.0 << -1.0;
    // The flow falls with the square root of z, so twice the z divides it by sqrt(2); the
    // clearance in the next row enters linearly.
    QTest::newRow("double Z") << 1.0 << 0.7 << 500.0 << 0.5 << 0.2 << 5e5 << 1e5 << 20.0
                              << example / std::sqrt(2.0);
    QTest::newRow("double clearance")
        << 1.0 << 0.7 << 500.0 << 1.0 << 0.2 << 5e5 << 1e5 << 10.0 << 2 * example;
}

void SteamTest::leakage() {
    QFETCH(double, ky);
    QFETCH(double, mu);
    QFETCH(double, d);
    QFETCH(double, delta);
    QFETCH(double, v1);
    QFETCH(double, p1);
    QFETCH(double, p2);
    QFETCH(double, z);
    QFETCH(double, expected);
    const double g = SectionLeakage(ky, mu, d, delta, v1, p1, p2, z);
    // Zero and -1 are definite answers, not rounded results. QCOMPARE is fuzzy for doubles, but an
    // expected 0 still matches only 0.
    if (expected <= 0)
        QCOMPARE(g, expected);
    else
        CHECK_REL(g, expected, 1e-14);
    // The expected value repeats the formula under test, so this row is also held to a plain
    // number, which would expose a mistake made in both places.
    if (QTest::currentDataTag() == QLatin1String("example, about 0.269"))
        QVERIFY(std::fabs(g - 0.269) < 0.001);
}

void SteamTest::temperatureAndDryness_data() {
    QTest::addColumn<double>("p");   // MPa
    QTest::addColumn<double>("h");   // kJ/kg
    QTest::addColumn<double>("T");   // K
    QTest::addColumn<double>("tol"); // K
    QTest::addColumn<double>("x");   // -1: single phase
    // IAPWS-IF97, the verification values of the backward equations T(p, h) (tables 7 and 24). Those
    // equations agree with the forward ones to 25 mK (region 1) and 10 mK (region 2); T(p, h) here is
    // the exact inverse of the forward equation, so it lies within that of the published value.
    QTest::newRow("region 1, 3 MPa, 500") << 3.0 << 500.0 << 391.798509 << 0.025 << -1.0;
    QTest::newRow("region 1, 80 MPa, 1500") << 80.0 << 1500.0 << 611.041229 << 0.025 << -1.0;
    QTest::newRow("region 2a, 0.001 MPa, 3000") << 0.001 << 3000.0 << 534.433241 << 0.01 << -1.0;
    QTest::newRow("region 2a, 3 MPa, 4000") << 3.0 << 4000.0 << 1010.77577 << 0.01 << -1.0;
    QTest::newRow("region 2b, 5 MPa, 3500") << 5.0 << 3500.0 << 801.299102 << 0.01 << -1.0;
    QTest::newRow("region 2c, 40 MPa, 2700") << 40.0 << 2700.0 << 743.056411 << 0.01 << -1.0;
    // Wet steam halfway between h' = 417.44 and h'' = 2674.9 kJ/kg at 0.1 MPa, T = 372.76 K (IF97
    // saturation table), to the table's digits.
    QTest::newRow("wet, 0.1 MPa") << 0.1 << (417.44 + 2674.9) / 2 << 372.76 << 0.005 << 0.5;
}

// The table is in MPa and kJ/kg, so the inputs are scaled to the Pa and J/kg that the wsp
// functions take.
void SteamTest::temperatureAndDryness() {
    QFETCH(double, p);
    QFETCH(double, h);
    QFETCH(double, T);
    QFETCH(double, tol);
    QFETCH(double, x);
    const double t = wspTPH(p * 1e6, h * 1000);
    QVERIFY2(std::fabs(t - T) <= tol, qPrintable(QString::number(t, 'g', 12)));
    const double dryness = wspXPH(p * 1e6, h * 1000);
    // Outside the wet region the dryness must be NaN, not 0 or 1; the -1 in the table is only a
    // marker. For the wet row, rounding h'' to 0.1 kJ/kg shifts x by about 1e-5 over a span of
    // some 2257 kJ/kg, well within the 1e-4 allowed.
    if (x < 0)
        QVERIFY(std::isnan(dryness));
    else
        QVERIFY2(std::fabs(dryness - x) < 1e-4, qPrintable(QString::number(dryness, 'g', 12)));
    QVERIFY(std::isnan(wspTPH(-1, h * 1000)) && std::isnan(wspXPH(p * 1e6, std::nan(""))));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code for the Q_OBJECT class, which is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(SteamTest)
#include "test_steam.moc"
