// Number texts, chamber texts, the walks, the balances and the runs, on a scheme of containers.
#include "calc/chamber_state.h"
#include "calc/conversion_error.h"
#include "calc/leakage.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "model/shared_view.h"
#include "routines/group_run.h"
#include "routines/memory_scheme.h"
#include "steam/wsp.h"

#include <QLocale>
#include <QtTest>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {
// Collects messages for as long as the object lives. The handler captures this object's address,
// so it must stay in place until the destructor puts the previous handler back. Nested objects
// have to end in reverse order, which scopes give for free.
class Messages {
public:
    Messages() {
        m_previous = setMessageHandler([this](MessageKind kind, const QString& t) {
            texts << t;
            kinds << kind;
        });
    }
    ~Messages() { setMessageHandler(m_previous); }
    QStringList texts;
    QList<MessageKind> kinds;

private:
    MessageHandler m_previous;
};

// A group of the project: its chambers "0;0;0", its geometry zero, its inlets not given.
ProjectGroup& addGroup(Project& p, int front, int back, bool twoFlow = false, Group group = Group::CND) {
    // A reference into the project, so callers can go on to change inlets, geometry and texts
    // after the group is added.
    ProjectGroup& g = p.group(group);
    g.present = true;
    g.flow = twoFlow ? FlowType::Double : FlowType::Single;
    g.front = front;
    // A two-flow group ignores the back argument and mirrors the front: addGroup(p, 4, 0, true)
    // makes 4 + 4 = 8 sections and chambers.
    g.back = twoFlow ? front : back;
    // The three vectors keep one length and one numbering: front entries first, from 0, then the
    // back ones from g.front on. The expected results index sections and chambers the same way.
    g.sections.assign(g.front + g.back, TSealGeometry{});
    g.stored.assign(g.front + g.back, false);
    g.chambers.assign(g.front + g.back, ChamberNode{});
    return g;
}

// Leaving out t and x passes zeros, which the walks treat as a state not given: inlet(10) is how
// the tests provoke the messages about missing inlet values.
InletState inlet(double p, double t = 0, double x = 0) {
    return inletState({p, t, x});
}

QStringList messageTexts(const RunOutput& out) {
    QStringList texts;
    for (const auto& m : out.messages)
        texts << m.text;
    return texts;
}
QStringList messageTexts(const TurbineResult& run) {
    QStringList texts;
    for (const ResultMessage& m : run.messages)
        texts << m.text;
    return texts;
}

// What a section's G cell shows after the run.
QString shownLeakage(const TurbineResult& run, Group g, int section) {
    // Compares by the rounded cell text, not the raw double. The group is dereferenced without a
    // check, so it must be present in the run.
    return formatResult(run.group(g)->sections[section].g);
}

// The tests speak of bar and °C, while the steam functions take Pa and K: 10 bar and 400 °C go in
// as 1e6 Pa and 673.15 K.
double steamEnthalpy(double pBar, double tC, double x) {
    return wspHPTX(pBar * 1e5, tC + 273.15, x);
}

// The same coefficients, diameter and clearance as in the flow model tables below, with ten fins.
// A group left with zero geometry gives -1 instead of a flow.
TSealGeometry sampleGeometry() {
    TSealGeometry g;
    g.KY = 1;
    g.MuY = 0.7;
    g.ShaftDiameter = 500;
    g.Clearance = 0.5;
    g.FinCount = 10;
    return g;
}

// The volume is taken at the upstream pressure but at the enthalpy passed in, which may belong to
// a place further upstream. That lets a test say whose steam feeds a section: leakage(5, 3, hIn)
// is the inlet's steam at 5 bar.
double leakage(double pUp, double pDown, double h) {
    const TSealGeometry g = sampleGeometry();
    return SectionLeakage(g.KY, g.MuY, g.ShaftDiameter, g.Clearance, wspVPH(pUp * 1e5, h), pUp * 1e5,
                          pDown * 1e5, g.FinCount);
}
} // namespace

// Each slot with a partner ending in _data runs once for every row of that table. The later slots
// build a Project, run the calculation on it and, in several cases, copy it to the shared state to
// check that the scheme routines agree.
class CalcTest : public QObject {
    Q_OBJECT
private slots:
    // The expected texts, such as "0,269", use a decimal comma, so the locale is fixed here and
    // not taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // QtTest calls this before each test function and each data row. Tests that call
    // writeSharedState leave a turbine behind in global state, and this keeps it from reaching the
    // next one.
    void init() { resetSharedState(); }
    void integers_data();
    void integers();
    void floats_data();
    void floats();
    void general_data();
    void general();
    void generalReadsBack();
    void shownResult_data();
    void shownResult();
    void conversionErrors();
    void criticalModel_data();
    void criticalModel();
    void criticalModelExampleAndLimits();
    void smoothModel_data();
    void smoothModel();
    void guardShowsAnyError();
    void chamberText_data();
    void chamberText();
    void chamberTextUnderPointLocale();
    void walks();
    void walkMessages();
    void balances_data();
    void balances();
    void backBalance();
    void writeResultCellPlaces();
    void groupRun();
    void inletMessageOrder();
    void untouchedScheme();
    void recalculateAll();
    void oneChamberSeals();
};

void CalcTest::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("spaces and sign") << "  -5 " << true << -5;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit an int, so the literal is a long long that is negated first and
    // narrowed afterwards.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    // Refused although its value is whole: the integer grammar has no place for a separator.
    QTest::newRow("fraction") << "1,0" << false << 0;
    QTest::newRow("inner space") << "1 2" << false << 0;
    // Spaces around a number are skipped, as in the row with "  -5 ", but a tab is not.
    QTest::newRow("tab is no blank") << "\t1" << false << 0;
    QTest::newRow("hex") << "$FF" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
}

void CalcTest::integers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto v = parseInteger(text);
    QCOMPARE(v.has_value(), ok);
    // The value column of a refused row is a mere filler and is not compared.
    if (ok) QCOMPARE(*v, value);
}

void CalcTest::floats_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "1,5" << true << 1.5;
    QTest::newRow("exponent") << " -2,25E+3 " << true << -2250.0;
    QTest::newRow("small e") << "1e1" << true << 10.0;
    QTest::newRow("integer") << "12" << true << 12.0;
    // Too small and too large are treated differently: an underflow is accepted as 0, an overflow
    // in the next row is refused.
    QTest::newRow("underflow reads 0") << "1e-400" << true << 0.0;
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    // Exponents at and past the edges of 64 bits: as too large or too small as any other.
    QTest::newRow("exponent 2^63-1") << "10e9223372036854775807" << false << 0.0;
    QTest::newRow("exponent past 2^63") << "1e9223372036854775808" << false << 0.0;
    // The digits 0,01 already stand for 1 times 10^-2, so joining that -2 to an exponent of -2^63
    // leaves the 64-bit range. The answer must still be an ordinary underflow to 0.
    QTest::newRow("exponent -2^63") << "0,01e-9223372036854775808" << true << 0.0;
    // The exponent alone is beyond 64 bits here. Either sign of zero passes, since -0 compares
    // equal to 0.
    QTest::newRow("exponent past -2^63") << "-123e-99999999999999999999" << true << 0.0;
    // A zero mantissa wins over a huge exponent: the value is 0 and not an overflow.
    QTest::newRow("zero with exponent 2^63-1") << "0e9223372036854775807" << true << 0.0;
    QTest::newRow("no leading digit") << ",5" << false << 0.0;
    QTest::newRow("no fraction digit") << "5," << false << 0.0;
    QTest::newRow("no exponent digit") << "1e" << false << 0.0;
    // The test passes a comma as separator, so a point is refused and not taken as an alternative.
    QTest::newRow("point") << "1.5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << " " << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
}

void CalcTest::floats() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = parseFloat(text, QLatin1Char(','));
    QCOMPARE(v.has_value(), ok);
    if (ok) QCOMPARE(*v, value);
}

void CalcTest::general_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // 16.25 is exact in binary and so a true tie at three digits. Rounding half to even would give
    // 16,2; the expected 16,3 pins rounding away from zero.
    QTest::newRow("tie away from zero") << 16.25 << 3 << "16,3";
    // Also an exact tie, 5/16: the digit before the 5 is even, so half-to-even would give 0,312.
    QTest::newRow("tie 0.3125") << 0.3125 << 3 << "0,313";
    QTest::newRow("negative tie") << -0.3125 << 3 << "-0,313";
    QTest::newRow("0.0123456") << 0.0123456 << 3 << "0,0123";
    QTest::newRow("0.5") << 0.5 << 3 << "0,5";
    QTest::newRow("12") << 12.0 << 3 << "12";
    QTest::newRow("100") << 100.0 << 3 << "100";
    QTest::newRow("123.456") << 123.456 << 3 << "123";
    // Three digits cannot hold the four-digit integer part, so the text changes to exponent form,
    // while 123.456 above still fits as 123.
    QTest::newRow("1234.5") << 1234.5 << 3 << "1,23E3";
    // The form is chosen after rounding: 999.7 becomes 1000, which has four integer digits, hence
    // 1E3.
    QTest::newRow("999.7 carries") << 999.7 << 3 << "1E3";
    QTest::newRow("0.00001234") << 0.00001234 << 3 << "1,23E-5";
    QTest::newRow("0.0001 fixed") << 0.0001 << 3 << "0,0001";
    // The same rule at the small end: before rounding the value is below 0.0001 and would take an
    // exponent, after rounding it is 0.0001 and stays fixed.
    QTest::newRow("rounds up into fixed") << 0.00009999 << 3 << "0,0001";
    QTest::newRow("-1") << -1.0 << 3 << "-1";
    QTest::newRow("0") << 0.0 << 3 << "0";
    QTest::newRow("12.5") << 12.5 << 3 << "12,5";
    QTest::newRow("editor 0.95") << 0.95 << 15 << "0,95";
    // The sum is stored as 0.30000000000000004; fifteen digits are few enough to hide the binary
    // error.
    QTest::newRow("editor 0.1+0.2") << 0.1 + 0.2 << 15 << "0,3";
    QTest::newRow("editor 15 digits") << 123456789012345.0 << 15 << "123456789012345";
    // One digit more than the row above: sixteen integer digits exceed the fifteen allowed, so the
    // exponent form takes over.
    QTest::newRow("editor 1e15") << 1e15 << 15 << "1E15";
    QTest::newRow("editor 450") << 450.0 << 15 << "450";
    // Near the largest double the rounded text must still read back.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << 3 << "1,79E308";
    QTest::newRow("largest double, editor")
        << std::numeric_limits<double>::max() << 15 << "1,79769313486231E308";
    // Rounding up would give 1.80e308, above the largest double of about 1.7977e308, and the text
    // could not be read back. The digits are cut instead.
    QTest::newRow("1.795e308 would round past it") << 1.795e308 << 3 << "1,79E308";
    QTest::newRow("1.794e308 rounds down") << 1.794e308 << 3 << "1,79E308";
    QTest::newRow("-1.795e308") << -1.795e308 << 3 << "-1,79E308";
    // Rounding up stays in range here, so 1.506 becomes 1,51 as usual: being close to the limit is
    // not enough to cause cutting.
    QTest::newRow("1.5e308 rounds as usual") << 1.506e308 << 3 << "1,51E308";
    // The marker for no value is the text -1, the same text that a real -1 gives.
    QTest::newRow("infinity is no value") << std::numeric_limits<double>::infinity() << 3 << "-1";
    QTest::newRow("-infinity is no value") << -std::numeric_limits<double>::infinity() << 3 << "-1";
    QTest::newRow("NaN is no value") << std::numeric_limits<double>::quiet_NaN() << 15 << "-1";
}

void CalcTest::generalReadsBack() {
    // Every finite normal double, written with 3 or 15 digits, reads back to a value that is
    // written the same way.
    std::mt19937_64 random(7);
    // The generator has a fixed seed, so a failing value turns up again on the next run.
    for (int i = 0; i < 50000; ++i) {
        double value;
        do {
            const std::uint64_t bits = random();
            // Copying random bits into the double spreads the samples over the whole exponent
            // range, which a uniform distribution over values would not do. The loop draws again
            // for zeros, subnormals, infinities and NaN.
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isnormal(value));
        for (int digits : {3, 15}) {
            const QString text = formatGeneral(value, digits, QLatin1Char(','));
            const auto back = parseFloat(text, QLatin1Char(','));
            QVERIFY2(back && std::isfinite(*back), qPrintable(text));
            // The texts are compared and not the values, because three digits lose part of the
            // number: 123.456 reads back as 123, and both are written 123.
            QCOMPARE(formatGeneral(*back, digits, QLatin1Char(',')), text);
        }
    }
}

void CalcTest::shownResult_data() {
    // What a result cell reads back as (the balances and the studies take the leakages so).
    // Worked by hand: 1.125 is exact in binary, a tie, rounded away from zero; 9.995 is stored as
    // 9.99499999..., so it stays below the tie; the largest double is cut, not rounded up past it.
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::newRow("tie") << 1.125 << 1.13;
    QTest::newRow("negative tie") << -1.125 << -1.13;
    QTest::newRow("just below a tie") << 9.995 << 9.99;
    // 99950 is 9.995 times 10^4 and exact as an integer, so unlike 9.995 it is a real tie and
    // carries up to 1e5.
    QTest::newRow("carry") << 99950.0 << 1e5;
    QTest::newRow("small") << 0.0012345 << 0.00123;
    QTest::newRow("exponent") << -2.5e-7 << -2.5e-7;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("no value") << -1.0 << -1.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -1.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << -1.0;
    QTest::newRow("largest") << std::numeric_limits<double>::max() << 1.79e308;
    // The literal 4.94e-324 is itself the smallest subnormal, so the value has to survive the trip
    // unchanged and not drop to 0.
    QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << 4.94e-324;
}

void CalcTest::shownResult() {
    QFETCH(double, value);
    QFETCH(double, shown);
    // An exact comparison on purpose: QCOMPARE on doubles allows a small relative difference and
    // would let a slightly wrong rounding through.
    QVERIFY2(resultAsShown(value) == shown, qPrintable(QString::number(resultAsShown(value), 'g', 17)));
    QCOMPARE(formatResult(value), formatResult(shown));
    // The same as reading the cell's text, over random doubles.
    if (QByteArray(QTest::currentDataTag()) != "tie") return;
    // Reached for the first row alone, as the loop does not depend on the row's data. Subnormals
    // and infinities stay among the samples here; just NaN is skipped.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        double v;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) continue;
        QVERIFY2(resultAsShown(v) == textToFloat(formatResult(v)), qPrintable(formatResult(v)));
    }
}

void CalcTest::general() {
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(formatGeneral(value, digits, QLatin1Char(',')), text);
}

void CalcTest::smoothModel_data() {
    // ky 1, µy 0.7, d 500 mm, δ 0.5 mm, v1 0.2 m³/kg, p1 5 bar. ε* is the published maximum of
    // (1 − ε²) / (Z − ln ε) (Z = 1: 0.4711, 2: 0.3797, 4: 0.2957, 9: 0.2127); the flows come from
    // the separately written Python calculation (tools/f5_reference.py, section_leakage with
    // model "smooth", ε* by plain bisection).
    QTest::addColumn<double>("Z");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("star");
    QTest::addColumn<double>("g");
    QTest::addColumn<bool>("choked");
    // The ratio 0.3 lies below ε*, so 0.4711 takes its place: (1 - 0.2219) / (1 + 0.7527) =
    // 0.4439, its root 0.6663, times a·b = 0.86928 gives 0.5792.
    QTest::newRow("Z 1, choked") << 1.0 << 0.3 << 0.4711 << 0.5791817933972778 << true;
    // Above ε* the real ratio counts: (1 - 0.81) / (1 + 0.1054) = 0.1719, its root 0.4146, times
    // 0.86928 gives 0.3604.
    QTest::newRow("Z 1, free") << 1.0 << 0.9 << 0.4711 << 0.36039915841682235 << false;
    QTest::newRow("Z 2, ε* only (-2: no flow to check)") << 2.0 << 0.5 << 0.3797 << -2.0 << false;
    QTest::newRow("Z 4, into vacuum") << 4.0 << 0.0 << 0.2957 << 0.36351381641078795 << true;
    QTest::newRow("Z 9, free") << 9.0 << 0.5 << 0.2127 << 0.24180048600215123 << false;
    // Barely choked, 0.2 against 0.2033. The flow is therefore almost what the free formula gives
    // at 0.2.
    QTest::newRow("Z 10, the method's example") << 10.0 << 0.2 << 0.2033 << 0.24997353503578199 << true;
    QTest::newRow("Z 10, equal pressures") << 10.0 << 1.0 << 0.2033 << 0.0 << false;
}

void CalcTest::smoothModel() {
    QFETCH(double, Z);
    QFETCH(double, ratio);
    QFETCH(double, star);
    QFETCH(double, g);
    QFETCH(bool, choked);
    // The table gives ε* to four decimals, so the tolerance is half a unit in the last of them.
    QVERIFY2(std::fabs(smoothChokingRatio(Z) - star) < 5e-5,
             qPrintable(QString::number(smoothChokingRatio(Z), 'g', 17)));
    const double p1 = 5e5;
    const SectionFlow s = sectionFlow(LeakageModel::Smooth, 1, 0.7, 500, 0.5, 0.2, p1, ratio * p1, Z);
    // A negative g marks a row without a reference flow. A zero reference needs its own exact
    // test, since the relative one would divide by zero.
    if (g >= 0)
        QVERIFY2(g == 0 ? s.g == 0 : std::fabs(s.g / g - 1) < 1e-12,
                 qPrintable(QString::number(s.g, 'g', 17)));
    QCOMPARE(s.choked, choked);
    // No jump where it chokes: just above and just below ε* the flows agree.
    const double e = smoothChokingRatio(Z);
    // The two ratios straddle ε* by one part in 10^9. The flow has its maximum there, so its slope
    // is zero and such a step changes it to second order only, near 1e-18 relative. That is why
    // the tolerance below can be as tight as 1e-12.
    const SectionFlow above =
        sectionFlow(LeakageModel::Smooth, 1, 0.7, 500, 0.5, 0.2, p1, e * (1 + 1e-9) * p1, Z);
    const SectionFlow below =
        sectionFlow(LeakageModel::Smooth, 1, 0.7, 500, 0.5, 0.2, p1, e * (1 - 1e-9) * p1, Z);
    QVERIFY(!above.choked && below.choked);
    QVERIFY(std::fabs(above.g / below.g - 1) < 1e-12);
    // Nothing to compute stays nothing.
    QCOMPARE(sectionFlow(LeakageModel::Smooth, 1, 0.7, 500, 0.5, 0.2, p1, 0, 0).g, -1.0);
    // A zero volume would put a division by zero into sqrt(p1 / v1); the answer is the -1 marker
    // instead. The line before does the same for a section without fins.
    QCOMPARE(sectionFlow(LeakageModel::Smooth, 1, 0.7, 500, 0.5, 0, p1, 0, Z).g, -1.0);
}

void CalcTest::guardShowsAnyError() {
    // Whatever escapes an event handler ends it with the standard error box, never the event loop.
    Messages m;
    runGuarded([] { throw std::runtime_error("disk on fire"); });
    runGuarded([] { textToInteger("abc"); });
    // The guard adds the closing full stop: the exception said "disk on fire" without one. The
    // order shows too that the first error did not stop the second from being reported.
    QCOMPARE(m.texts, (QStringList{"disk on fire.", "'abc' is not a valid integer value."}));
    QCOMPARE(m.kinds, (QList<MessageKind>{MessageKind::Error, MessageKind::Error}));
}

void CalcTest::criticalModel_data() {
    // ky 1, µy 0.7, d 500 mm, δ 0.5 mm, v1 0.2 m³/kg, p1 5 bar; p2 on both sides of the critical
    // ratio 0.85 / sqrt(Z + 1.5) (0.538, 0.310, 0.132). Expected values by hand:
    // method a·b·sqrt((1 - ε²) / Z), choked a·b / sqrt(Z + 1.5), a = sqrt(p1 / v1),
    // b = ky µy 3.1416 d δ 1e-6.
    QTest::addColumn<double>("Z");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("method");
    QTest::addColumn<double>("critical");
    QTest::addColumn<bool>("choked");
    // Worked through: a = sqrt(5e5 / 0.2) = 1581.14 and b = 0.7 · 3.1416 · 500 · 0.5e-6 =
    // 5.4978e-4, so a·b = 0.86928. The method gives 0.86928 · sqrt(1 - 0.0625) = 0.84168, the
    // choked formula 0.86928 / sqrt(2.5) = 0.54978.
    QTest::addRow("Z 1, p2/p1 0.25, choked") << 1.0 << 0.25 << 0.841675294242 << 0.54978 << true;
    // The same choked flow as at ratio 0.25: below the critical ratio the downstream pressure no
    // longer matters, while the method's value still changes with it.
    QTest::addRow("Z 1, p2/p1 0.53, choked") << 1.0 << 0.53 << 0.737146122903 << 0.54978 << true;
    // Just above 0.538 both models agree at 0.726, against 0.550 just below it. This model has a
    // step at its limit, unlike the smooth one.
    QTest::addRow("Z 1, p2/p1 0.55") << 1.0 << 0.55 << 0.725990683065 << 0.725990683065 << false;
    QTest::addRow("Z 1, p2/p1 0.9") << 1.0 << 0.9 << 0.378909716146 << 0.378909716146 << false;
    QTest::addRow("Z 6, p2/p1 0.15, choked") << 6.0 << 0.15 << 0.350866333945 << 0.317415630995 << true;
    // The limit for six fins is 0.85 / sqrt(7.5) = 0.310, so this row and the next, at 0.32,
    // enclose it closely.
    QTest::addRow("Z 6, p2/p1 0.3, choked") << 6.0 << 0.3 << 0.338535340378 << 0.317415630995 << true;
    QTest::addRow("Z 6, p2/p1 0.32") << 6.0 << 0.32 << 0.336220924545 << 0.336220924545 << false;
    QTest::addRow("Z 6, p2/p1 0.9") << 6.0 << 0.9 << 0.154689243857 << 0.154689243857 << false;
    QTest::addRow("Z 40, p2/p1 0.06, choked") << 40.0 << 0.06 << 0.137197375937 << 0.134938193884 << true;
    // With forty fins the limit is 0.85 / sqrt(41.5) = 0.132, between this 0.13 and the 0.135 that
    // follows.
    QTest::addRow("Z 40, p2/p1 0.13, choked") << 40.0 << 0.13 << 0.136278640885 << 0.134938193884 << true;
    QTest::addRow("Z 40, p2/p1 0.135") << 40.0 << 0.135 << 0.136186773281 << 0.136186773281 << false;
    QTest::addRow("Z 40, p2/p1 0.9") << 40.0 << 0.9 << 0.0599108865295 << 0.0599108865295 << false;
}

void CalcTest::criticalModel() {
    QFETCH(double, Z);
    QFETCH(double, ratio);
    QFETCH(double, method);
    QFETCH(double, critical);
    QFETCH(bool, choked);
    const double p1 = 5e5, p2 = ratio * p1;
    const SectionFlow m = sectionFlow(LeakageModel::Method, 1, 0.7, 500, 0.5, 0.2, p1, p2, Z);
    const SectionFlow c = sectionFlow(LeakageModel::Critical, 1, 0.7, 500, 0.5, 0.2, p1, p2, Z);
    // A relative tolerance a little wider than the twelve significant digits of the table's
    // figures.
    QVERIFY(std::fabs(m.g / method - 1) < 1e-11);
    QVERIFY(std::fabs(c.g / critical - 1) < 1e-11);
    // The method's model has no choked state, so the flag stays false even in rows where the
    // critical model sets it.
    QVERIFY(!m.choked);
    QCOMPARE(c.choked, choked);
    QCOMPARE(SectionLeakage(1, 0.7, 500, 0.5, 0.2, p1, p2, Z), m.g); // the method's function is the method
}

void CalcTest::criticalModelExampleAndLimits() {
    // The method's worked example: 0.269 by the method, about 0.256 choked (ε 0.2 < 0.2507).
    QCOMPARE(formatResult(sectionFlow(LeakageModel::Method, 1, 0.7, 500, 0.5, 0.2, 5e5, 1e5, 10).g),
             QString("0,269"));
    // By numbers: 0.86928 / sqrt(10 + 1.5) = 0.2563, against 0.86928 · sqrt((1 - 0.04) / 10) =
    // 0.2693 for the method.
    QCOMPARE(formatResult(sectionFlow(LeakageModel::Critical, 1, 0.7, 500, 0.5, 0.2, 5e5, 1e5, 10).g),
             QString("0,256"));
    for (LeakageModel model : {LeakageModel::Method, LeakageModel::Critical}) {
        QCOMPARE(sectionFlow(model, 1, 0.7, 500, 0.5, 0, 5e5, 0, 10).g, -1.0);  // no volume
        QCOMPARE(sectionFlow(model, 1, 0.7, 500, 0.5, 0.2, 5e5, 0, 0).g, -1.0); // no fins
        QCOMPARE(sectionFlow(model, 1, 0.7, 500, 0.5, 0.2, 0, 0, 10).g, -1.0);  // no pressure
        QVERIFY(!sectionFlow(model, 1, 0.7, 500, 0.5, 0.2, 0, 0, 10).choked);
        // The inputs are finite but their product passes the largest double. The infinite flow has
        // to come out as the -1 marker.
        QCOMPARE(sectionFlow(model, 1e300, 1e300, 500, 0.5, 0.2, 5e5, 0, 10).g, -1.0); // not finite
    }
}

void CalcTest::conversionErrors() {
    try {
        // A point is no separator under the Russian locale set in initTestCase. If nothing is
        // thrown, the QFAIL on the next line ends the test.
        textToFloat("0.95");
        QFAIL("no error");
    } catch (const ConversionError& e) {
        // The exception's own text has no full stop; the one in the message below appears when the
        // guard shows the error.
        QCOMPARE(e.text(), QString("'0.95' is not a valid floating point value"));
    }
    Messages m;
    runGuarded([] { textToInteger("abc"); });
    QCOMPARE(m.texts, QStringList{"'abc' is not a valid integer value."});
}

void CalcTest::chamberText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("messages");
    // Values start at 7; those a text leaves alone stay 7.
    QTest::newRow("initial text") << "0;0;0" << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("point") << "12.5;300;0" << 12.5 << 300.0 << 0.0 << 0;
    QTest::newRow("comma") << "12,5;300;0" << 12.5 << 300.0 << 0.0 << 0;
    // An empty part between separators reads as 0 and brings no message; it does not keep the old
    // value.
    QTest::newRow("empty temperature") << "1;;0.95" << 1.0 << 0.0 << 0.95 << 0;
    QTest::newRow("pressure only") << "8" << 8.0 << 0.0 << 0.0 << 0;
    QTest::newRow("8;") << "8;" << 8.0 << 0.0 << 0.0 << 0;
    QTest::newRow("8;;") << "8;;" << 8.0 << 0.0 << 0.0 << 0;
    QTest::newRow(";5") << ";5" << 0.0 << 5.0 << 0.0 << 0;
    QTest::newRow("fourth value ignored") << "5;100;0,9;7" << 5.0 << 100.0 << 0.9 << 0;
    QTest::newRow("blanks around") << " 5 " << 5.0 << 0.0 << 0.0 << 0;
    QTest::newRow("exponent") << "1e1;2;3" << 10.0 << 2.0 << 3.0 << 0;
    // The parts are independent: the refused pressure keeps its 7 and costs one message, while
    // temperature and dryness are still stored.
    QTest::newRow("two points") << "1.2.3;100;0" << 7.0 << 100.0 << 0.0 << 1;
    QTest::newRow("three bad values") << "a;b;c" << 7.0 << 7.0 << 7.0 << 3;
    // A wholly empty text returns early in effect: nothing is stored and nothing is said, although
    // an empty part of a longer text counts as 0.
    QTest::newRow("empty text") << "" << 7.0 << 7.0 << 7.0 << 0;
    // Blanks are not the same as empty: the first part is tried as a number and refused with a
    // message, and the two missing parts become 0.
    QTest::newRow("blanks only") << "   " << 7.0 << 0.0 << 0.0 << 1;
    // The third part is a 3 behind 300 spaces, so neither a length limit nor the leading blanks
    // may lose it.
    QTest::newRow("longer than 255") << "1;2;" + QString(300, ' ') + "3" << 1.0 << 2.0 << 3.0 << 0;
}

void CalcTest::chamberText() {
    QFETCH(QString, text);
    QFETCH(double, p);
    QFETCH(double, t);
    QFETCH(double, x);
    QFETCH(int, messages);
    Messages m;
    double rp = 7, rt = 7, rx = 7;
    ReadChamberState(text, rp, rt, rx);
    QCOMPARE(rp, p);
    QCOMPARE(rt, t);
    QCOMPARE(rx, x);
    QCOMPARE(m.texts.size(), messages);
    for (const QString& s : m.texts)
        QCOMPARE(s, QString("Ошибка ввода данных"));
}

void CalcTest::chamberTextUnderPointLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Messages m;
    double p = 0, t = 0, x = 0;
    // Both separators in one text: the point in the pressure and the comma in the dryness are
    // accepted whatever the default locale is.
    ReadChamberState("12.5;300;0,95", p, t, x);
    // Restored before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave the English locale to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(p, 12.5);
    QCOMPARE(t, 300.0);
    QCOMPARE(x, 0.95);
    QVERIFY(m.texts.isEmpty());
}

namespace {
// Replaces the leading chambers' texts and leaves the rest as they were. There must be no more
// texts than chambers, since the index is not checked.
void setTexts(ProjectGroup& g, const QStringList& texts) {
    for (int n = 0; n < texts.size(); ++n)
        g.chambers[n].text = texts[n];
}

// A walk along a seal of the project's CND group, its messages added to `said`.
double walk(const Project& p, Seal seal, int a, int b, Direction direction, QStringList& said) {
    // A fresh output for each walk, so that its messages are appended once; `said` then holds them
    // in the order of the calls.
    RunOutput out;
    const double h = chainEnthalpy(projectGroupInput(p, Group::CND), out, seal, a, b, direction);
    said << messageTexts(out);
    return h;
}

// What a chamber's G cell shows after a balance: the last value written to it.
QString chamberCell(const RunOutput& out, int chamber) {
    // The loop runs to the end without a break, so a later write to the same chamber replaces an
    // earlier one. A chamber never written gives an empty text.
    QString shown;
    for (const CellWrite& w : out.cells)
        if (w.chamber == chamber) shown = formatResult(w.value);
    return shown;
}
} // namespace

void CalcTest::walks() {
    Project p;
    ProjectGroup& g = addGroup(p, 5, 2);
    // Higher than the chamber pressures in the first texts, so a walk that gets past chamber 0
    // ends with the inlet's state.
    g.frontInlet = inlet(10, 400);
    QStringList said;
    setTexts(g, {"3;200;0", "2;190;0", "6;300;0", "4;250;0", "1;150;0"});
    // From (4, 3) toward the inlet: up through 3 to chamber 2, the pressure maximum.
    QCOMPARE(walk(p, Seal::Front, 4, 3, Direction::TowardInlet, said), steamEnthalpy(6, 300, 0));
    // From (1, 0): chamber 0 is below the inlet, so the inlet's state.
    QCOMPARE(walk(p, Seal::Front, 1, 0, Direction::TowardInlet, said), steamEnthalpy(10, 400, 0));
    // Outward from (1, 0) with p(1) < p(0): steps to (0, 1) and takes chamber 0.
    QCOMPARE(walk(p, Seal::Front, 1, 0, Direction::Outward, said), steamEnthalpy(3, 200, 0));
    // Outward reaching the outermost chamber with a rising pressure takes it.
    setTexts(g, {"3;200;0", "2;190;0", "6;300;0", "4;250;0", "7;150;0"});
    // The pair (3, 4) has 4 bar against 7, so the walk moves on to chamber 4. No chamber lies
    // beyond it, and its 150 °C is used.
    QCOMPARE(walk(p, Seal::Front, 3, 4, Direction::Outward, said), steamEnthalpy(7, 150, 0));
    // Equal pressures end the walk on chamber a.
    setTexts(g, {"3;200;0", "2;190;0", "4;300;0", "4;250;0", "1;150;0"});
    // Chambers 3 and 2 both hold 4 bar but differ in temperature, 250 and 300 °C, so the result
    // tells which one was taken.
    QCOMPARE(walk(p, Seal::Front, 3, 2, Direction::TowardInlet, said), steamEnthalpy(4, 250, 0));
    // A chamber lo at the inlet's pressure is taken itself.
    setTexts(g, {"10;200;0", "2;190;0", "4;300;0", "4;250;0", "1;150;0"});
    // Chamber 0 and the inlet are both at 10 bar. The expected 200 °C, not the inlet's 400, shows
    // that the walk goes on to the inlet only on a strict rise.
    QCOMPARE(walk(p, Seal::Front, 1, 0, Direction::TowardInlet, said), steamEnthalpy(10, 200, 0));
    // Only a dryness: the saturation temperature.
    setTexts(g, {"3;;0,9", "2;190;0"});
    // Chamber 0 has 3 bar, no temperature and dryness 0,9, so the temperature is the saturation
    // value at 3e5 Pa. The setTexts call above changed two chambers and the others keep their
    // earlier texts.
    QCOMPARE(walk(p, Seal::Front, 1, 0, Direction::Outward, said), wspHPTX(3e5, wspTSP(3e5), 0.9));
    QVERIFY(said.isEmpty());
    // The routine is the same walk on a scheme's texts.
    writeSharedState(p);
    MemoryScheme s;
    s.setChambers(Group::CND, {"3;;0,9", "2;190;0", "4;300;0", "4;250;0", "1;150;0"});
    Messages m;
    // The routine gets no project, hence the writeSharedState above. The group's name is in lower
    // case here and in capitals in backBalance; both must find the CND group.
    QCOMPARE(FrontChainEnthalpy(s, 1, 0, Direction::Outward, "cnd"), wspHPTX(3e5, wspTSP(3e5), 0.9));
    QVERIFY(m.texts.isEmpty());
}

void CalcTest::walkMessages() {
    Project p;
    ProjectGroup& g = addGroup(p, 5, 2);
    addGroup(p, 2, 2, false, Group::CSD);
    g.frontInlet = inlet(10);
    setTexts(g, {"3;200;0", "2;190;0", "6;;", "4;250;0", "1;150;0", "3;;", "1;100"});
    QStringList said;
    // Pressures rise from 1 through 4 to 6 bar at chamber 2, which has neither temperature nor
    // dryness. The walk reports that and returns 0 as enthalpy.
    QCOMPARE(walk(p, Seal::Front, 4, 3, Direction::TowardInlet, said), 0.0);
    // Chamber 0 at 3 bar is below the inlet's 10, so the inlet's state is wanted, and that lacks t
    // and x as well.
    QCOMPARE(walk(p, Seal::Front, 1, 0, Direction::TowardInlet, said), 0.0);
    // Back seal: chambers 5 and 6, its inlet empty, chamber 5 (shown as 6) without t or x.
    g.backInlet = inlet(10);
    // From 1 bar in chamber 6 up to 3 bar in chamber 5 and on to the back inlet at 10 bar, whose
    // missing state is reported.
    QCOMPARE(walk(p, Seal::Back, 6, 5, Direction::TowardInlet, said), 0.0);
    // The same pair walked outward stops at chamber 5, the higher of the two, so the chamber is
    // named in the message and not the inlet.
    QCOMPARE(walk(p, Seal::Back, 6, 5, Direction::Outward, said), 0.0);
    // Messages count chambers from 1: index 2 appears as 3 and index 5 as 6. Numbering runs on
    // from the front seal into the back one.
    QCOMPARE(said, (QStringList{"Необходимо задать t или x в камере 3",
                                "Необходимо задать t или x перед передним уплотнением",
                                "Необходимо задать t или x перед задним уплотнением",
                                "Необходимо задать t или x в камере 6"}));
}

void CalcTest::balances_data() {
    QTest::addColumn<QStringList>("chambers");
    QTest::addColumn<QStringList>("leakages"); // sections 0, 1, ...
    QTest::addColumn<QStringList>("row");      // G row, columns 1 .. 2F
    QTest::addColumn<QString>("marks");        // chambers 0, 1, ...: D or U
    // With the inlet at 10 bar the steam runs outward: chamber 0 keeps 0.5 - 0.3 = 0.2 and chamber
    // 1 keeps 0.3 - 0.2 = 0.1. The outermost chamber shows its section's leakage, 0.2. Each pair
    // in the row is a chamber followed by its section, outermost first.
    QTest::newRow("F=3, falling") << QStringList{"5", "3", "1"} << QStringList{"0,5", "0,3", "0,2"}
                                  << QStringList{"0,2", "0,2", "0,1", "0,3", "0,2", "0,5"} << "UUU";
    // Chamber 0 at 12 bar is above the inlet and above its neighbour, so both sections carry steam
    // away from it: 0.4 + 0.3 = 0.7, with the arrow down.
    QTest::newRow("F=2, maximum") << QStringList{"12", "1"} << QStringList{"0,4", "0,3"}
                                  << QStringList{"0,3", "0,3", "0,7", "0,4"} << "DU";
    // Chamber 0 is a minimum and takes in 0.5 + 0.3 = 0.8, chamber 1 is a maximum and gives off
    // 0.3 + 0.2 = 0.5. Both are sums; the arrow alone tells them apart.
    QTest::newRow("minimum") << QStringList{"2", "5", "1"} << QStringList{"0,5", "0,3", "0,2"}
                             << QStringList{"0,2", "0,2", "0,5", "0,3", "0,8", "0,5"} << "UDU";
    // Chamber 1 at 5 bar ties with chamber 0. Its flow is still the sum 0.3 + 0.2 = 0.5, as for a
    // maximum, but the mark stays up.
    QTest::newRow("tie with a neighbour") << QStringList{"5", "5", "1"} << QStringList{"0,5", "0,3", "0,2"}
                                          << QStringList{"0,2", "0,2", "0,5", "0,3", "0,8", "0,5"} << "UUU";
    // Section 1 has no leakage, and both chambers beside it show 0: a balance is not made from the
    // -1 marker.
    QTest::newRow("missing leakage") << QStringList{"5", "3", "1"} << QStringList{"0,5", "-1", "0,2"}
                                     << QStringList{"0,2", "0,2", "0", "-1", "0", "0,5"} << "UUU";
    // The outermost chamber copies its section's -1 as it stands, while the inner one, with the
    // same section beside it, shows 0.
    QTest::newRow("outermost -1") << QStringList{"5", "3"} << QStringList{"0,5", "-1"}
                                  << QStringList{"-1", "-1", "0", "0,5"} << "UU";
    // Pressure ties never make a maximum: the arrow stays up.
    QTest::newRow("one chamber above the inlet")
        << QStringList{"12"} << QStringList{"0,5"} << QStringList{"0,5", "0,5"} << "D";
    // At exactly 10 bar the chamber is not above its inlet, so the mark differs from the 12 bar
    // row although the flow is the same 0,5.
    QTest::newRow("one chamber at the inlet pressure")
        << QStringList{"10"} << QStringList{"0,5"} << QStringList{"0,5", "0,5"} << "U";
    QTest::newRow("outermost at its neighbour's pressure")
        << QStringList{"3", "5", "5"} << QStringList{"0,5", "0,3", "0,2"}
        << QStringList{"0,2", "0,2", "0,5", "0,3", "0,8", "0,5"} << "UUU";
    // Chamber 2 is above its neighbour and gets the down mark. Chamber 1 now lies between 3 and 6
    // bar, so it changes from a sum to a difference: 0.3 - 0.2 = 0.1.
    QTest::newRow("outermost above its neighbour")
        << QStringList{"3", "5", "6"} << QStringList{"0,5", "0,3", "0,2"}
        << QStringList{"0,2", "0,2", "0,1", "0,3", "0,8", "0,5"} << "UUD";
    // The sum for chamber 0 is 3.4E308, beyond a double, and turns into -1 rather than an
    // infinity.
    QTest::newRow("sum past the largest double")
        << QStringList{"12", "1"} << QStringList{"1,7E308", "1,7E308"}
        << QStringList{"1,7E308", "1,7E308", "-1", "1,7E308"} << "DU";
    // 1.23E-5 - 1E-5 = 2.3E-6: the balance works with the leakages as the cells show them, already
    // rounded.
    QTest::newRow("read back from 3 digits") << QStringList{"5", "3"} << QStringList{"1,23E-5", "1E-5"}
                                             << QStringList{"1E-5", "1E-5", "2,3E-6", "1,23E-5"} << "UU";
}

void CalcTest::balances() {
    QFETCH(QStringList, chambers);
    QFETCH(QStringList, leakages);
    QFETCH(QStringList, row);
    QFETCH(QString, marks);
    const int F = chambers.size();
    Project p;
    ProjectGroup& g = addGroup(p, F, 1);
    // Chamber 0 is balanced against this inlet, which the expected marks depend on.
    g.frontInlet = inlet(10);
    setTexts(g, chambers);
    std::vector<double> values;
    for (const QString& v : leakages)
        values.push_back(textToFloat(v));
    RunOutput out;
    markSealChambers(projectGroupInput(p, Group::CND), out, Seal::Front, 0, F, values);
    // The front grid's row runs outward to inward: chamber c's cell is column 2F - 2c - 1.
    for (int c = 0; c < F; ++c) {
        // The list starts at column 1, so the index is one less than the column. For F = 3 and
        // chamber 0 that is column 5 and index 4.
        QCOMPARE(chamberCell(out, c), row[2 * F - 2 * c - 2]);
        QCOMPARE(out.chambers[c], std::optional(marks[c] == 'D' ? ChamberMark::Down : ChamberMark::Up));
    }
    QVERIFY(out.messages.empty());
    // The routine puts the same on a scheme, beside the leakages its grid holds.
    writeSharedState(p);
    MemoryScheme s;
    s.setChambers(Group::CND, chambers);
    // A section's leakage stands one column right of its chamber: for F = 3, section 0 goes to
    // column 6 and section 2 to column 2. The routine reads them from these cells.
    for (int k = 0; k < F; ++k)
        s.setCellText(Seal::Front, 0, 2 * F - 2 * k, 1, leakages[k]);
    Messages m;
    MarkFrontChambers(s, F, "cnd", 0);
    QCOMPARE(s.row(Seal::Front, 0, 1), row);
    QVERIFY(m.texts.isEmpty());
}

void CalcTest::backBalance() {
    Project p;
    ProjectGroup& g = addGroup(p, 2, 3);
    g.backInlet = inlet(10);
    // Deliberately far below chamber 2's 5 bar: if the back seal were compared with the front
    // inlet by mistake, chamber 2 would become a maximum and fail the Up check.
    g.frontInlet = inlet(0.1);
    setTexts(g, {"0", "0", "5", "3", "1"});
    const std::vector<double> leakages{0.5, 0.3, 0.2};
    RunOutput out;
    markSealChambers(projectGroupInput(p, Group::CND), out, Seal::Back, 2, 3, leakages);
    // Chamber 2 has 0.5 - 0.3 = 0.2, chamber 3 has 0.3 - 0.2 = 0.1, and chamber 4, the outermost,
    // its section's 0.2.
    QCOMPARE((QStringList{chamberCell(out, 2), chamberCell(out, 3), chamberCell(out, 4)}),
             (QStringList{"0,2", "0,1", "0,2"}));
    QCOMPARE(out.chambers[2], std::optional(ChamberMark::Up));
    // The front seal's chambers stay without a mark: a call touches the seal it is given and
    // nothing else.
    QVERIFY(!out.chambers[0] && !out.chambers[1]);
    // Against the back inlet: chamber 2 above it is a maximum.
    g.backInlet = inlet(1);
    // Without this, cells and marks of the first call would still be there and could satisfy the
    // checks on the second.
    out.clear();
    markSealChambers(projectGroupInput(p, Group::CND), out, Seal::Back, 2, 3, leakages);
    QCOMPARE(out.chambers[2], std::optional(ChamberMark::Down));
    // With the inlet at 1 bar, chamber 2 feeds both sides, 0.5 + 0.3 = 0.8, where it had the
    // difference 0.2 before.
    QCOMPARE(chamberCell(out, 2), QString("0,8"));
    // On a scheme: the back grid's row runs inward to outward, each chamber after its section.
    writeSharedState(p);
    MemoryScheme s;
    s.setChambers(Group::CND, {"0", "0", "5", "3", "1"});
    for (int c = 0; c < 3; ++c)
        s.setCellText(Seal::Back, 0, 2 * c + 1, 1, QStringList{"0,5", "0,3", "0,2"}[c]);
    MarkBackChambers(s, 3, 2, "CND", 0);
    QCOMPARE(s.row(Seal::Back, 0, 1), (QStringList{"0,5", "0,8", "0,3", "0,1", "0,2", "0,2"}));
    // Field numbers continue from the front seal, so with two front chambers the first back one is
    // CNDEdit2.
    QCOMPARE(s.chamberMarks.value("CNDEdit2"), ChamberMark::Down);
    QCOMPARE(s.chamberMarks.size(), 3);
}

void CalcTest::writeResultCellPlaces() {
    Project p;
    addGroup(p, 2, 3, false, Group::CSD);
    writeSharedState(p);
    MemoryScheme s;
    // Taken after writeSharedState, since Turbine is a view of the project written there.
    const TCylinder* csd = groupCylinder(Turbine.get(), Group::CSD);
    WriteResultCell(s, 3, 0, csd, 12, 0, 0);
    // Section 3 with two front sections is the back seal's number 1, and back section k has column
    // 2k + 1 = 3.
    QCOMPARE(s.cell(Seal::Back, 0, 3, 0), QString("12"));
    WriteResultCell(s, 1, 0, csd, 12.5, 0, 0);
    // Front section 1 of two goes to column 2 · 2 - 2 · 1 = 2, as front columns run from the
    // outermost section inward.
    QCOMPARE(s.cell(Seal::Front, 0, 2, 0), QString("12,5"));
    WriteResultCell(s, 0, 0, nullptr, 1, 0, 0); // no group object: nothing
    // The two earlier writes are still the whole content, so the call with a null group added no
    // cell.
    QCOMPARE(s.cells.size(), 2);
}

void CalcTest::groupRun() {
    Project p;
    ProjectGroup& g = addGroup(p, 3, 2);
    for (TSealGeometry& geometry : g.sections)
        geometry = sampleGeometry();
    // Higher than the front chambers' 5, 3 and 1 bar, so walks from the front sections end at this
    // state.
    g.frontInlet = inlet(10, 450);
    g.backInlet = inlet(8, 0, 0.95);
    const QStringList texts{"5;300;0", "3;250;0", "1;200;0", "4;300;0", "6;;0,98"};
    setTexts(g, texts);
    const TurbineResult run = runProject(p);
    QVERIFY2(run.messages.empty(), qPrintable(messageTexts(run).join('\n')));
    const GroupResult& r = *run.group(Group::CND);
    // Front: pressures fall outward, every section takes the inlet's steam.
    const double hIn = steamEnthalpy(10, 450, 0);
    QCOMPARE(shownLeakage(run, Group::CND, 0), formatResult(leakage(10, 5, hIn)));
    // The upstream pressure is chamber 0's 5 bar, but the enthalpy remains the inlet's: the steam
    // is throttled on its way and keeps its enthalpy.
    QCOMPARE(shownLeakage(run, Group::CND, 1), formatResult(leakage(5, 3, hIn)));
    QCOMPARE(shownLeakage(run, Group::CND, 2), formatResult(leakage(3, 1, hIn)));
    for (int n = 0; n < 3; ++n)
        QCOMPARE(r.sections[n].mark, FlowMark::Left);
    // Back: inlet 8 bar wet (saturation temperature), chamber 3 at 4 bar, chamber 4 at 6 bar.
    const double hBackIn = wspHPTX(8e5, wspTSP(8e5), 0.95);
    // Steam goes from 8 bar to 4, outward, which on the back seal is to the right.
    QCOMPARE(shownLeakage(run, Group::CND, 3), formatResult(leakage(8, 4, hBackIn)));
    const double h4 = wspHPTX(6e5, wspTSP(6e5), 0.98);
    // Chamber 4 at 6 bar is above chamber 3 at 4 bar, so this section runs inward, fed by chamber
    // 4's own wet steam. Its mark is therefore Left.
    QCOMPARE(shownLeakage(run, Group::CND, 4), formatResult(leakage(6, 4, h4)));
    QCOMPARE(r.sections[3].mark, FlowMark::Right);
    QCOMPARE(r.sections[4].mark, FlowMark::Left);
    // Chamber 3 at 4 bar lies below the inlet and chamber 4, so steam enters from both sides.
    // Chamber 4 lies above its only neighbour and gets the down mark.
    QCOMPARE(r.chambers[3].mark, std::optional(ChamberMark::Up));
    QCOMPARE(r.chambers[4].mark, std::optional(ChamberMark::Down));
    QVERIFY(r.chambers[3].flow);

    // F5 through the routines on a scheme holding the same turbine shows the same.
    writeSharedState(p);
    MemoryScheme s;
    s.setChambers(Group::CND, texts);
    Messages m;
    RecalculateAll(s);
    QVERIFY(m.texts.isEmpty());
    // The front row pairs each chamber with its section from the outermost inward, the back row
    // below puts the section first and runs outward.
    QCOMPARE(s.row(Seal::Front, 0, 1),
             (QStringList{formatResult(*r.chambers[2].flow), shownLeakage(run, Group::CND, 2),
                          formatResult(*r.chambers[1].flow), shownLeakage(run, Group::CND, 1),
                          formatResult(*r.chambers[0].flow), shownLeakage(run, Group::CND, 0)}));
    QCOMPARE(s.row(Seal::Back, 0, 1),
             (QStringList{shownLeakage(run, Group::CND, 3), formatResult(*r.chambers[3].flow),
                          shownLeakage(run, Group::CND, 4), formatResult(*r.chambers[4].flow)}));
    // Five fields, three front and two back, numbered straight through like the run's sections and
    // chambers.
    for (int n = 0; n < 5; ++n) {
        const QString field = QString("CNDEdit%1").arg(n);
        QCOMPARE(s.sectionMarks.value(field), r.sections[n].mark);
        QCOMPARE(std::optional(s.chamberMarks.value(field)), r.chambers[n].mark);
    }
}

void CalcTest::inletMessageOrder() {
    Project p;
    ProjectGroup& g = addGroup(p, 3, 1);
    g.frontInlet = inlet(10);
    g.backInlet = inlet(10);
    setTexts(g, {"5;300;0", "3;250;0", "1;200;0", "10;200;0"});
    const TurbineResult run = runProject(p);
    // Sections 1 and 2 lie between chambers, and their walks both end at the front inlet, giving
    // the first message twice. The section next to the inlet has its own wording and comes after
    // them; the back seal follows the front.
    QCOMPARE(messageTexts(run), (QStringList{"Необходимо задать t или x перед передним уплотнением",
                                             "Необходимо задать t или x перед передним уплотнением",
                                             "Необходимо ввести t и x перед передним уплотнением",
                                             "Необходимо ввести t и x перед задним уплотнением"}));
    // The tie at the back inlet: the white box, g = -1 without geometry.
    QCOMPARE(run.group(Group::CND)->sections[3].mark, FlowMark::Tie);
    // No section got any geometry in this test, so there is nothing to compute, whatever the
    // steam's state.
    QCOMPARE(shownLeakage(run, Group::CND, 3), QString("-1"));
}

void CalcTest::untouchedScheme() {
    Project p;
    addGroup(p, 2, 2);
    const TurbineResult run = runProject(p);
    const GroupResult& r = *run.group(Group::CND);
    for (int n = 0; n < 4; ++n)
        QCOMPARE(shownLeakage(run, Group::CND, n), QString("-1"));
    // The outermost chambers show their section's -1; the inner ones a balance of nothing.
    QCOMPARE(r.chambers[0].flow, std::optional(0.0));
    // Chamber 1 is the outermost of the front seal, chamber 3 of the back one. With zeros
    // everywhere the sections have -1, which the outermost chambers copy, while chambers 0 and 2
    // show 0.
    QCOMPARE(r.chambers[1].flow, std::optional(-1.0));
    QCOMPARE(r.chambers[2].flow, std::optional(0.0));
    QCOMPARE(r.chambers[3].flow, std::optional(-1.0));
    // A project nobody has filled in still runs to the end; what is missing is reported in
    // messages and not by an exception.
    QVERIFY(!run.messages.empty());
    for (const QString& t : messageTexts(run))
        QVERIFY(t.startsWith("Необходимо"));
}

void CalcTest::recalculateAll() {
    Project p;
    // The second group is two-flow, so its back count of 0 is replaced by 4 and it has eight
    // sections.
    for (ProjectGroup* g : {&addGroup(p, 3, 2, false, Group::CND), &addGroup(p, 4, 0, true, Group::CVD)}) {
        for (TSealGeometry& geometry : g->sections)
            geometry = sampleGeometry();
        // Both inlets stand above every chamber pressure set below, and pressures fall outward in
        // each seal, so each section has a drop and a positive flow.
        g->frontInlet = g->backInlet = inlet(20, 400);
    }
    // The dryness is left out of these texts and reads as 0, which is enough as a temperature is
    // given.
    setTexts(p.group(Group::CND), {"5;300", "3;300", "1;300", "5;300", "1;300"});
    setTexts(p.group(Group::CVD), {"9;300", "7;300", "5;300", "3;300", "9;300", "7;300", "5;300", "3;300"});
    const TurbineResult run = runProject(p);
    QVERIFY(run.messages.empty());
    // A group that is not present has no entry in the result.
    QCOMPARE(int(run.groups.size()), 2);
    for (const GroupResult& r : run.groups)
        for (int n = 0; n < int(r.sections.size()); ++n) {
            QVERIFY(r.sections[n].computed && r.sections[n].g > 0);
            QVERIFY(r.chambers[n].flow);
        }
    QCOMPARE(int(run.group(Group::CVD)->sections.size()), 8);
}

void CalcTest::oneChamberSeals() {
    Project p;
    ProjectGroup& g = addGroup(p, 1, 1);
    for (TSealGeometry& geometry : g.sections)
        geometry = sampleGeometry();
    // Set between the two chamber pressures: the front chamber at 8 bar is above it, the back one
    // at 1 bar below.
    g.frontInlet = g.backInlet = inlet(5, 300);
    setTexts(g, {"8;350;0", "1;150;0"});
    const TurbineResult run = runProject(p);
    QVERIFY(run.messages.empty());
    const GroupResult& r = *run.group(Group::CND);
    // The front chamber lies above its inlet: its own state feeds the section.
    QCOMPARE(shownLeakage(run, Group::CND, 0), formatResult(leakage(8, 5, steamEnthalpy(8, 350, 0))));
    // A lone chamber is both next to the inlet and outermost, so no balance is made and it shows
    // its section's leakage.
    QCOMPARE(formatResult(*r.chambers[0].flow), shownLeakage(run, Group::CND, 0));
    QCOMPARE(r.chambers[0].mark, std::optional(ChamberMark::Down));
    QCOMPARE(formatResult(*r.chambers[1].flow), shownLeakage(run, Group::CND, 1));
    // Steam reaches this chamber from the inlet, 5 bar to 1, so the arrow points up, opposite to
    // the front chamber's.
    QCOMPARE(r.chambers[1].mark, std::optional(ChamberMark::Up));
    // The routines read no field beyond the seals.
    writeSharedState(p);
    MemoryScheme s;
    s.setChambers(Group::CND, {"8;350;0", "1;150;0"});
    RecalculateAll(s);
    // With one chamber on each side there is no neighbour to compare with, so asking for one would
    // mean a field this scheme does not have.
    QVERIFY(s.missingReads.isEmpty());
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(CalcTest)
#include "test_calc.moc"
