// The gland system's solve on small networks whose answer is known without the program: an
// analytic chamber, the networks that have no answer, and the states written back as texts.
// The solve's agreement with a separately written one over the examples and random networks is
// in test_reference (tools/gland_reference.py).
#include "calc/chamber_state.h"
#include "calc/gland.h"
#include "format/project_file.h"
#include "network/gland_solve.h"
#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "analyses/results.h"
#include "steam/wsp.h"

#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(Project)

namespace {
TSealGeometry section(double fins, double diameter = 400) {
    TSealGeometry r;
    r.Clearance = 0.5;
    r.ShaftDiameter = diameter;
    r.FinThickness = 0.3;
    r.FinPitch = 5;
    r.MuY = 0.7;
    r.KY = 1;
    r.FinCount = fins;
    return r;
}

ChamberNode typed(const QString& text) {
    ChamberNode c;
    c.text = text;
    return c;
}
ChamberNode closed() {
    ChamberNode c;
    c.connection = ChamberConnection::Closed;
    return c;
}
ChamberNode onHeader(const QString& id) {
    ChamberNode c;
    c.connection = ChamberConnection::Header;
    c.header = id;
    return c;
}

// ЦВД with a front seal of the given chambers and sections, and a back seal of one typed chamber.
Project frontSeal(InletState inlet, std::vector<ChamberNode> chambers, std::vector<TSealGeometry> sections) {
    Project p;
    ProjectGroup& g = p.group(Group::CVD);
    g.present = true;
    g.front = int(chambers.size());
    g.back = 1;
    g.frontInlet = inlet;
    g.backInlet = inlet;
    g.chambers = std::move(chambers);
    g.chambers.push_back(typed(QStringLiteral("1;200;0")));
    g.sections = std::move(sections);
    g.sections.push_back(section(4));
    g.stored.assign(g.sections.size(), true);
    return p;
}
} // namespace

class GlandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void analyticChamber();
    void marksFollowTheBalance();
    void noSolution_data();
    void noSolution();
    void solvedTextsReadBack_data();
    void solvedTextsReadBack();
    void onlyProjectsWithAGlandSystem();
    void solvedStatesAsNumbers();
    void headerMixByHand_data();
    void headerMixByHand();
    void fedSteamWarnings_data();
    void fedSteamWarnings();
    void warningsDoNotFailTheSolve();
    void airAndCondenserByHand();
    void airSideOfANetwork();
    void steamOutIntoTheHall();
    void orificeByHand();
};

void GlandTest::analyticChamber() {
    // Two equal sections between 1.2 bar and 1.0 bar of superheated steam, the chamber between them
    // closed. The method's formula gives G² Z / (ky µy π d δ)² = (p1² − p2²) / (p1 v1): where p·v
    // stays the same along the throttling, both sections drop the same p², and the chamber settles
    // at sqrt((1.2² + 1.0²) / 2) = 1.104536 bar. At 200 °C steam's p·v differs by under 0.1 % between
    // 1.0 and 1.2 bar (compressibility 0.992-0.994), which moves the answer by at most
    // 0.1 % × (1.2² − 1.0²) / (4 · 1.1²) ≈ 1e-4 of itself: that is the tolerance.
    const Project p = frontSeal({1.2, 200, std::nullopt}, {closed(), typed("1;200;0")}, {section(6), section(6)});
    const GlandSolution s = solveGland(p);
    QVERIFY2(s.converged, s.messages.empty() ? "" : qPrintable(s.messages.front().text));
    QVERIFY(s.chambers[0].p && s.chambers[0].solved);
    const double expected = std::sqrt((1.2 * 1.2 + 1.0 * 1.0) / 2);
    QVERIFY2(std::fabs(*s.chambers[0].p / expected - 1) < 1e-4, qPrintable(QString::number(*s.chambers[0].p)));
    // What enters the closed chamber leaves it: the seal passes one flow from the cylinder outward.
    const GlandSealFlows& front = s.seals[0];
    QVERIFY(front.outward > 0);
    QVERIFY(std::fabs(front.outward + front.inward) <= 1e-9 * front.outward);
    QVERIFY(s.residual <= 1e-9 * front.outward);
    // Throttling keeps the enthalpy: the closed chamber holds the inlet's steam.
    QVERIFY(std::fabs(*s.chambers[0].h - wspHPTX(1.2e5, 473.15, 0) / 1000) < 1e-9);
    QVERIFY(!s.chambers[1].solved && *s.chambers[1].p == 1.0);
}

void GlandTest::marksFollowTheBalance() {
    // Steam at 1 bar and 150 °C in front of the seal and on the sealing header (chamber 1, a tie
    // with the cylinder: section 1 carries nothing); chamber 2 closed; chamber 3 on the suction at
    // 0,5 bar. Sections of Z = 4, d = 400 mm, δ = 0,5 mm, µy = 0,7, ky = 1: b = ky µy π d δ 1e-6 =
    // 4,39824e-4 m². Two equal sections in series with p·v unchanged along the throttling pass
    // G = b sqrt((p1² − p3²) / (2 Z p1 v1)); v1 = 1,9364 m³/kg at 1 bar, 150 °C (steam tables):
    // G = 4,39824e-4 · sqrt(0,75e10 / 1,54912e6) = 0,03060 kg/s, shown as 0,0306.
    const InletState inlet{1.0, 150, std::nullopt};
    Project p = frontSeal(inlet, {onHeader("seal"), closed(), onHeader("suction")},
                          {section(4), section(4), section(4)});
    p.headers.push_back({"seal", "Уплотняющий пар", false, 1.0, 150, {}});
    p.headers.push_back({"suction", "Отсос", false, 0.5, {}, {}});
    const GlandSolution s = solveGland(p);
    QVERIFY2(s.converged, s.messages.empty() ? "" : qPrintable(s.messages.front().text));
    applyGlandSolution(p, s);
    const GroupResult cvd = runProject(p).groups.front();
    // The method's pressure rule marks chamber 1 "up" (1 bar is no strict maximum); it is fed.
    QCOMPARE(formatResult(*cvd.chambers[0].flow), QString("0,0306"));
    QCOMPARE(cvd.chambers[0].mark, std::optional(ChamberMark::Down));
    QCOMPARE(formatResult(*cvd.chambers[0].fed), QString("0,0306"));
    // No pipe: 0, no arrow.
    QVERIFY(cvd.chambers[1].closed);
    QCOMPARE(*cvd.chambers[1].flow, 0.0);
    QVERIFY(!cvd.chambers[1].mark);
    QCOMPARE(*cvd.chambers[1].fed, 0.0);
    QCOMPARE(cvd.chambers[2].mark, std::optional(ChamberMark::Up));
    QCOMPARE(formatResult(*cvd.chambers[2].fed), QString("-0,0306"));
    const RunResults shown = turbineResults(p, runProject(p));
    QStringList words, signedFlows;
    for (const ResultItem& item : shown.items)
        if (!item.section && item.group == Group::CVD && item.seal == Seal::Front) {
            words << item.direction;
            signedFlows << item.signedG;
        }
    QCOMPARE(words, (QStringList{"вниз", "закрыта", "вверх"}));
    QCOMPARE(signedFlows, (QStringList{"0,0306", "0", "-0,0306"}));

    // The same states typed, with no gland system: the method's marks stay, the signed flow follows
    // the balance.
    Project typedOnly = p;
    typedOnly.headers.clear();
    for (ChamberNode& c : typedOnly.group(Group::CVD).chambers) {
        c.connection = ChamberConnection::Typed;
        c.header.clear();
    }
    const GroupResult method = runProject(typedOnly).groups.front();
    QCOMPARE(method.chambers[0].mark, std::optional(ChamberMark::Up));
    QCOMPARE(formatResult(*method.chambers[0].fed), QString("0,0306"));
    QCOMPARE(method.chambers[1].mark, std::optional(ChamberMark::Up));
    QVERIFY(!method.chambers[1].closed);
}

void GlandTest::noSolution_data() {
    QTest::addColumn<Project>("project");
    QTest::addColumn<QStringList>("said"); // fragments of one message
    const InletState hp{10, 400, std::nullopt};
    QTest::newRow("closed chamber cut off")
        << frontSeal(hp, {closed(), typed("1;200;0")}, {section(0), section(0)})
        << QStringList{"ЦВД, переднее уплотнение, камера 1", "не связана"};
    {
        Project p = frontSeal(hp, {onHeader("link"), typed("1;200;0")}, {section(0), section(0)});
        p.headers.push_back({"link", "Перепуск", true, {}, {}, {}});
        QTest::newRow("free header cut off") << p << QStringList{"Коллектор «Перепуск»", "свободный коллектор"};
    }
    {
        // The suction header lies between a vacuum and the air: it would have to feed the cylinder.
        Project p = frontSeal({0.1, 0, 0.95}, {onHeader("suction"), typed("1,013;100;0")}, {section(2, 600), section(20, 300)});
        p.headers.push_back({"suction", "Отсос", false, 0.97, {}, {}});
        QTest::newRow("header feeds without a state")
            << p
            << QStringList{"Коллектор «Отсос»: давление коллектора (0,97 бар) выше",
                           "ЦВД, переднее уплотнение, пар перед уплотнением: 0,1 бар", "не задано"};
    }
    {
        // A branch drawing on a header that has no steam: nothing flows into it and it has no source.
        Project p = frontSeal({1.0, 150, std::nullopt}, {onHeader("lp"), typed("1;150;0")}, {section(4), section(4)});
        p.headers.push_back({"main", "Главный", false, 1.03, {}, {}});
        p.headers.push_back({"lp", "ЦНД", false, 1.03, {}, {}, "main"});
        QTest::newRow("branch of a header without steam")
            << p << QStringList{"Коллектор «ЦНД»: должен брать", "из коллектора «Главный», но у того нет пара"};
    }
    {
        Project p = frontSeal({1.03, 150, std::nullopt}, {onHeader("seal"), typed("1;150;0")}, {section(4), section(4)});
        p.headers.push_back({"seal", "Уплотняющий пар", false, 1.03, 50, {}});
        QTest::newRow("water as sealing steam")
            << p << QStringList{"Коллектор «Уплотняющий пар»: t = 50 °C", "100,4 °C"};
        p.headers.back().p = -1;
        QTest::newRow("negative header pressure") << p << QStringList{"Уплотняющий пар", "больше нуля"};
    }
    {
        // Under the critical model this chamber's balance jumps from negative to positive as the
        // inner section leaves the critical regime; under the smooth model it has one answer.
        Project p = frontSeal(hp, {closed(), typed("1;300;0")}, {section(1), section(1, 800)});
        p.leakageModel = LeakageModel::Critical;
        QTest::newRow("critical jump") << p
                                       << QStringList{"ЦВД, переднее уплотнение, камера 1", "с плавным запиранием"};
    }
    {
        // Wet steam (x = 0,5 at 0,05 bar, h ≈ 1350 kJ/kg) drawn into a header below the triple point
        // (0,00611 bar): no steam there has so low an enthalpy, so the state cannot be written.
        Project p = frontSeal({0.05, std::nullopt, 0.5}, {onHeader("vacuum"), onHeader("vacuum")}, {section(4), section(4)});
        p.headers.push_back({"vacuum", "Вакуум", false, 0.005, {}, {}});
        QTest::newRow("below the triple point")
            << p << QStringList{"ЦВД, переднее уплотнение, камера 1", "0,005 бар", "нет свойств IAPWS-IF97"};
    }
    {
        // An outer section on a shaft of 1e308 mm (set aside the reader, which refuses it) lets
        // some 1e303 kg/s of air in from the hall: a number, but no answer.
        Project p = frontSeal(hp, {closed(), typed("0,97;100;0")}, {section(6), section(6)});
        TSealGeometry huge = section(3);
        huge.ShaftDiameter = 1e308;
        p.outerSections.push_back({Group::CVD, Seal::Front, huge});
        QTest::newRow("air no seal lets in") << p << QStringList{"Решение не найдено", "бесконечное или нечисловое значение"};
    }
    {
        // The gland condenser at 45 °C on a header at 0,05 bar, where steam condenses only below
        // 32,88 °C (IAPWS-IF97, python3-iapws): the air would carry out more steam than comes in.
        Project p = frontSeal(hp, {closed(), onHeader("suction")}, {section(6), section(6)});
        p.headers.push_back({"suction", "Отсос", false, 0.05, {}, {}});
        p.headers.back().condenserT = 45;
        QTest::newRow("a condenser above saturation")
            << p << QStringList{"Коллектор «Отсос»", "45 °C не ниже температуры насыщения при 0,05 бар"};
    }
    QTest::newRow("typed text not a number")
        << frontSeal(hp, {closed(), typed("1;abc;0")}, {section(6), section(6)})
        << QStringList{"камера 2", "Ошибка ввода данных", "«1;abc;0»"};
    QTest::newRow("typed chamber sends steam it has no state for")
        << frontSeal({3, 200, std::nullopt}, {typed("5;0;0"), closed(), typed("1;200;0")},
                     {section(6), section(6), section(6)})
        << QStringList{"камера 1", "необходимо задать t или x"};
}

void GlandTest::noSolution() {
    QFETCH(Project, project);
    QFETCH(QStringList, said);
    const GlandSolution s = solveGland(project);
    QVERIFY(!s.converged);
    QStringList texts;
    for (const GlandMessage& m : s.messages)
        texts << m.text;
    const bool found = std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return std::all_of(said.begin(), said.end(), [&](const QString& f) { return t.contains(f); });
    });
    QVERIFY2(found, qPrintable(texts.join("\n")));
    // Each fault is said once, in the locale's numbers.
    if (QByteArray(QTest::currentDataTag()) == "negative header pressure") QCOMPARE(texts.size(), 1);
    for (const QString& t : texts)
        QVERIFY2(!QRegularExpression("\\d\\.\\d").match(t).hasMatch(), qPrintable(t));
    // No chamber changes when there is no solution.
    Project after = project;
    applyGlandSolution(after, s);
    for (Group g : kGroups)
        for (std::size_t c = 0; c < project.group(g).chambers.size(); ++c)
            QVERIFY(after.group(g).chambers[c] == project.group(g).chambers[c]);
    if (QByteArray(QTest::currentDataTag()) == "critical jump") {
        project.leakageModel = LeakageModel::Smooth;
        QVERIFY(solveGland(project).converged);
    }
}

void GlandTest::solvedTextsReadBack_data() {
    QTest::addColumn<double>("p"); // bar
    QTest::addColumn<double>("T"); // K
    QTest::addColumn<double>("x");
    QTest::newRow("sealing steam") << 1.03 << 423.15 << 0.0;
    QTest::newRow("wet, vacuum") << 0.12 << 0.0 << 0.95;
    QTest::newRow("high pressure") << 39.289987293071626 << 710.5 << 0.0;
    QTest::newRow("just superheated") << 0.97 << 372.0 << 0.0;
}

void GlandTest::solvedTextsReadBack() {
    // A solved state written as a text reads back, as F5 reads it, to the same state.
    QFETCH(double, p);
    QFETCH(double, T);
    QFETCH(double, x);
    const double Ts = wspTSP(p * 1e5);
    const double h = wspHPTX(p * 1e5, T > 0 ? T : Ts, x) / 1000;
    const QString text = solvedChamberText(p, h);
    const ChamberReading r = readChamberText(text);
    QVERIFY2(r.values[0] && r.values[1] && r.values[2], qPrintable(text));
    QCOMPARE(*r.values[0], p);
    const double t = *r.values[1], dryness = *r.values[2];
    const double back = wspHPTX(p * 1e5, (t != 0 ? t : Ts - 273.15) + 273.15, dryness) / 1000;
    QVERIFY2(std::fabs(back - h) <= 1e-11 * h, qPrintable(text));
    QCOMPARE(x > 0, dryness > 0);
}

void GlandTest::onlyProjectsWithAGlandSystem() {
    Project p = frontSeal({10, 400, std::nullopt}, {typed("5;350;0"), typed("1;200;0")}, {section(6), section(6)});
    QVERIFY(!hasGlandSystem(p));
    p.group(Group::CVD).chambers[0].connection = ChamberConnection::Closed;
    QVERIFY(hasGlandSystem(p));
    // The solve writes the solved chamber only, and F5 over it shows the solved flow.
    const GlandSolution s = solveGland(p);
    QVERIFY(s.converged);
    Project solved = p;
    applyGlandSolution(solved, s);
    QCOMPARE(solved.group(Group::CVD).chambers[1].text, QStringLiteral("1;200;0"));
    QVERIFY(solved.group(Group::CVD).chambers[0].solved);
    const TurbineResult run = runProject(solved);
    QVERIFY(run.messages.empty());
    const GroupResult& g = run.groups.front();
    QVERIFY(std::fabs(g.sections[0].g - s.seals[0].outward) <= 1e-9 * s.seals[0].outward);
    QVERIFY(std::fabs(g.sections[1].g - s.seals[0].outward) <= 1e-9 * s.seals[0].outward);
}

void GlandTest::solvedStatesAsNumbers() {
    // A solved chamber keeps the solve's p and h, and F5 takes them while its text is the one the
    // solve wrote. The chamber on a 1,2 bar header between the cylinder (1,0 bar) and a 0,9 bar
    // chamber sends its own steam both ways: hotter steam (h moved up 50 kJ/kg under the same
    // text) has a larger volume and passes less into the cylinder. Once the engineer's text differs
    // (the same numbers with a point instead of a comma), F5 reads the text again.
    Project p = frontSeal({1.0, 200, std::nullopt}, {onHeader("seal"), typed("0,9;200;0")}, {section(6), section(6)});
    p.headers = {{"seal", "Уплотняющий пар", false, 1.2, 200, std::nullopt}};
    const GlandSolution s = solveGland(p);
    QVERIFY2(s.converged, s.messages.empty() ? "" : qPrintable(s.messages.front().text));
    applyGlandSolution(p, s);
    ChamberNode& chamber = p.group(Group::CVD).chambers[0];
    QVERIFY(chamber.solvedState());
    const auto flowOut = [&] { return runProject(p).groups.front().sections[0].g; };
    const double solved = flowOut();
    chamber.solved->h += 50;
    QVERIFY(flowOut() < solved * (1 - 1e-3));
    chamber.text.replace(QLatin1Char(','), QLatin1Char('.'));
    QVERIFY(!chamber.solvedState());
    QVERIFY(std::fabs(flowOut() / solved - 1) < 1e-12);
    QCOMPARE(shownChamberText(chamber), chamber.text);
}

void GlandTest::headerMixByHand_data() {
    // Two intakes: 0,3 kg/s at 1 bar and 300 °C (h = 3074,5 kJ/kg) and 0,1 kg/s at 1 bar and
    // 200 °C (2875,5), from the IAPWS-IF97 tables: I = 0,4 kg/s at
    // hI = (0,3 · 3074,5 + 0,1 · 2875,5) / 0,4 = (922,35 + 287,55) / 0,4 = 3024,75.
    // Source: 1 bar, 150 °C (2776,6). Desuperheater: set to 200 °C (2875,5), water at 40 °C (167,6).
    QTest::addColumn<double>("feed");
    QTest::addColumn<bool>("cooled");
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("spill");
    QTest::addColumn<double>("spray");
    QTest::addColumn<double>("hMix");
    QTest::addColumn<double>("hFed");
    // Feeds more than it takes in: draws 0,5 − 0,4 = 0,1, mix (1209,9 + 0,1 · 2776,6) / 0,5 = 2975,12.
    QTest::newRow("draws, no desuperheater") << 0.5 << false << 0.1 << 0.0 << 0.0 << 2975.12 << 2975.12;
    // 2975,12 is above the set point, so the desuperheater sprays. Mass I + S + W = 0,5; energy
    // 1209,9 + 2776,6 S + 167,6 W = 0,5 · 2875,5. S = (0,5 · (2875,5 − 167,6) − 0,4 · (3024,75 − 167,6))
    // / (2776,6 − 167,6) = (1353,95 − 1142,86) / 2609 = 0,0809084; W = 0,1 − S = 0,0190916; the mix
    // (1209,9 + 0,0809084 · 2776,6) / 0,4809084 = 1434,5503 / 0,4809084 = 2983,001.
    QTest::newRow("draws, sprays") << 0.5 << true << 0.0809084 << 0.0 << 0.0190916 << 2983.001 << 2875.5;
    // Feeds less than it takes in: spills 0,4 − 0,2 = 0,2 at the intake's 3024,75.
    QTest::newRow("spills, no desuperheater") << 0.2 << false << 0.0 << 0.2 << 0.0 << 3024.75 << 3024.75;
    // The mix is the intake, hotter than the set point: W = 0,2 · (3024,75 − 2875,5) / (3024,75 − 167,6)
    // = 0,2 · 149,25 / 2857,15 = 0,0104475; the line takes 0,2 − W = 0,1895525 and 0,4 − 0,1895525
    // = 0,2104475 is spilled.
    QTest::newRow("spills, sprays") << 0.2 << true << 0.0 << 0.2104475 << 0.0104475 << 3024.75 << 2875.5;
}

void GlandTest::headerMixByHand() {
    QFETCH(double, feed);
    QFETCH(bool, cooled);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HeaderMix m = mixHeader(0.4, 3024.75, feed, 2776.6, cooled ? 2875.5 : nan, cooled ? 167.6 : nan);
    QFETCH(double, source);
    QFETCH(double, spill);
    QFETCH(double, spray);
    QFETCH(double, hMix);
    QFETCH(double, hFed);
    QVERIFY2(std::fabs(m.source - source) < 1e-7, qPrintable(QString::number(m.source, 'g', 10)));
    QVERIFY2(std::fabs(m.spill - spill) < 1e-7, qPrintable(QString::number(m.spill, 'g', 10)));
    QVERIFY2(std::fabs(m.spray - spray) < 1e-7, qPrintable(QString::number(m.spray, 'g', 10)));
    QVERIFY2(std::fabs(m.hMix - hMix) < 1e-3, qPrintable(QString::number(m.hMix, 'g', 10)));
    QVERIFY2(std::fabs(m.hFed - hFed) < 1e-9, qPrintable(QString::number(m.hFed, 'g', 10)));
    QVERIFY(!m.lacksSource && !m.colder);
    // Never the source and the spill both.
    QVERIFY(m.source == 0 || m.spill == 0);

    // Without a source, drawing is what it cannot do; with a set point above the mix, the
    // desuperheater does nothing and says so; with nothing in or out there is no mix at all.
    const HeaderMix none = mixHeader(0.4, 3024.75, feed, nan, nan, nan);
    QCOMPARE(none.lacksSource, feed > 0.4);
    const HeaderMix cold = mixHeader(0.4, 3024.75, feed, 2776.6, 3100, 167.6);
    QVERIFY(cold.colder && cold.spray == 0);
    const HeaderMix empty = mixHeader(0, nan, 0, 2776.6, nan, nan);
    QVERIFY(std::isnan(empty.hMix) && std::isnan(empty.hFed) && empty.source == 0 && empty.spill == 0);
}

void GlandTest::fedSteamWarnings_data() {
    // States at 1 bar from the IAPWS-IF97 tables (python3-iapws): 120 °C is h = 2716,6 kJ/kg,
    // 350 °C is 3175,8; saturation 99,61 °C, h' = 417,44, h'' = 2674,95, so h = 2000 is wet with
    // x = (2000 − 417,44) / 2257,51 = 0,7010.
    QTest::addColumn<double>("h");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("cold and little superheat")
        << 2716.6
        << QStringList{"Коллектор «ЦНД»: температура подаваемого пара 120 °C ниже допустимой 150 °C",
                       "Коллектор «ЦНД»: перегрев подаваемого пара 20,39 K меньше допустимого 50 K"};
    QTest::newRow("hot") << 3175.8
                         << QStringList{"Коллектор «ЦНД»: температура подаваемого пара 350 °C выше допустимой 300 °C"};
    QTest::newRow("wet")
        << 2000.0
        << QStringList{"Коллектор «ЦНД»: подаваемый в уплотнения пар влажный (x = 0,701)",
                       "Коллектор «ЦНД»: температура подаваемого пара 99,61 °C ниже допустимой 150 °C",
                       "Коллектор «ЦНД»: перегрев подаваемого пара 0 K меньше допустимого 50 K"};
    QTest::newRow("within") << 2875.5 << QStringList{}; // 200 °C
}

void GlandTest::fedSteamWarnings() {
    QFETCH(double, h);
    QFETCH(QStringList, said);
    GlandHeader header{"lp", "ЦНД", false, 1.0, {}, {}};
    header.limits = {150.0, 300.0, 50.0};
    QCOMPARE(::fedSteamWarnings(header, 1.0, h, false, h), said);
    // A desuperheater given colder steam than its set point says so first.
    header.desuperheater = Desuperheater{150, 40};
    if (h < 2776.6)
        QCOMPARE(::fedSteamWarnings(header, 1.0, h, true, h).front().left(60),
                 QString("Коллектор «ЦНД»: пар перед охладителем (%1 °C) холоднее уставки 150 °C, впрыска нет")
                     .arg(h == 2000.0 ? "99,61" : "120")
                     .left(60));
}

void GlandTest::warningsDoNotFailTheSolve() {
    // The sealing header feeds steam of 1,03 bar and 120 °C (its saturation temperature 100,43 °C,
    // python3-iapws) both ways into a seal at 1 bar: below its 150 °C and 50 K limits.
    Project p = frontSeal({1.0, 150, std::nullopt}, {onHeader("seal"), typed("1;150;0")}, {section(4), section(4)});
    p.headers.push_back({"seal", "Уплотняющий пар", false, 1.03, 120, {}});
    p.headers.back().limits.tMin = 150;
    p.headers.back().limits.superheatMin = 50;
    const GlandSolution s = solveGland(p);
    QVERIFY(s.converged);
    QCOMPARE(int(s.warnings.size()), 2);
    QCOMPARE(s.warnings[0].header, QString("seal"));
    QCOMPARE(s.warnings[0].text, QString("Коллектор «Уплотняющий пар»: температура подаваемого пара 120 °C ниже "
                                         "допустимой 150 °C"));
    QCOMPARE(s.warnings[1].text, QString("Коллектор «Уплотняющий пар»: перегрев подаваемого пара 19,57 K меньше "
                                         "допустимого 50 K"));
    // It draws on its source all it feeds.
    QVERIFY(s.headers[0].source > 0 && std::fabs(s.headers[0].source - s.headers[0].supply) <= 1e-12);
}

namespace {
TSealGeometry outerSection() {
    TSealGeometry r = section(3, 500);
    r.Clearance = 0.4;
    r.MuY = 0.75;
    return r;
}
} // namespace

void GlandTest::airAndCondenserByHand() {
    // Air from a hall at 1,013 bar and 25 °C: v1 = R T / p = 287,05 · 298,15 / 101300 = 0,844856 m³/kg.
    // Into a chamber at 0,97 bar through 3 fins, ky 1, µy 0,75, d 500 mm, δ 0,4 mm: b = 1 · 0,75 ·
    // 3,1416 · 500 · 0,4e-6 = 4,7124e-4 m², ε = 0,97 / 1,013 = 0,957552, and the method's
    // G = b sqrt(p1 / v1) sqrt((1 − ε²) / Z) = 4,7124e-4 · 346,27 · 0,166427 = 0,027157 kg/s.
    const Hall hall;
    QVERIFY(std::fabs(outerAirFlow(LeakageModel::Method, outerSection(), hall, 0.97) - 0.027157) < 2e-6);
    // Nothing comes in at or above the hall's pressure.
    QCOMPARE(outerAirFlow(LeakageModel::Method, outerSection(), hall, 1.013), 0.0);
    QCOMPARE(outerAirFlow(LeakageModel::Smooth, outerSection(), hall, 1.2), 0.0);

    // A condenser at 0,97 bar with its outlet at 45 °C takes 0,1 kg/s of air (hall at 25 °C) and
    // 0,2 kg/s of steam at 2700 kJ/kg. At 45 °C: p_s = 9,5944 kPa, h′ = 188,44 and h″ = 2582,45
    // kJ/kg (IAPWS-IF97, python3-iapws).
    //   vapour G_v = 0,1 · 0,622 · 9594,4 / (97000 − 9594,4) = 0,0068276 kg/s
    //   volume V = (0,1 · 287,05 + 0,0068276 · 461,52) · 318,15 / 97000 · 3600 = 376,145 m³/h
    //   condensate 0,2 − 0,0068276 = 0,1931724 kg/s
    //   heat Q = 0,2 · 2700 + 0,1 · 1,005 · 25 − 0,0068276 · 2582,45 − 0,1931724 · 188,44
    //          − 0,1 · 1,005 · 45 = 483,957 kW
    const CondenserLoad load = condenserLoad(0.97, 45, 0.1, 0.2, 2700, 25);
    QCOMPARE(load.air, 0.1);
    QVERIFY2(std::fabs(load.vapour - 0.0068276) < 1e-7, qPrintable(QString::number(load.vapour, 'g', 10)));
    QVERIFY2(std::fabs(load.volume - 376.145) < 2e-3, qPrintable(QString::number(load.volume, 'g', 10)));
    QVERIFY2(std::fabs(load.condensate - 0.1931724) < 1e-7,
             qPrintable(QString::number(load.condensate, 'g', 10)));
    QVERIFY2(std::fabs(load.heat - 483.957) < 2e-3, qPrintable(QString::number(load.heat, 'g', 10)));
    // Less steam than the air carries away saturated: all of it leaves with the air, none condenses.
    const CondenserLoad dry = condenserLoad(0.97, 45, 0.1, 0.001, 2700, 25);
    QCOMPARE(dry.vapour, 0.001);
    QCOMPARE(dry.condensate, 0.0);
    // The outlet must be colder than the saturation temperature at the header's pressure (98,76 °C
    // at 0,97 bar, python3-iapws).
    QVERIFY(condenserFault(0.97, 98.8));
    QVERIFY(!condenserFault(0.97, 98.7));
    QVERIFY(condenserFault(0.97, -1));
    QVERIFY(!condenserFault(0.97, 45));
}

void GlandTest::airSideOfANetwork() {
    // The front seal's outermost chamber on the suction at 0,97 bar, with the section of the hand
    // example above to the hall and a condenser at 45 °C: the air is that section's 0,027157 kg/s,
    // and the steam network is exactly what it was without them.
    Project p =
        frontSeal({1.2, 200, std::nullopt}, {closed(), onHeader("suction")}, {section(6), section(6)});
    p.headers.push_back({"suction", "Отсос", false, 0.97, {}, {}});
    const GlandSolution before = solveGland(p);
    p.headers.back().condenserT = 45;
    p.outerSections.push_back({Group::CVD, Seal::Front, outerSection()});
    const GlandSolution s = solveGland(p);
    QVERIFY(before.converged && s.converged);
    QCOMPARE(int(s.chambers.size()), int(before.chambers.size()));
    for (std::size_t i = 0; i < s.chambers.size(); ++i) {
        QCOMPARE(s.chambers[i].p, before.chambers[i].p);
        QCOMPARE(s.chambers[i].h, before.chambers[i].h);
        QCOMPARE(s.chambers[i].fromHeader, before.chambers[i].fromHeader);
    }
    QCOMPARE(s.headers[0].intake, before.headers[0].intake);
    QCOMPARE(s.headers[0].spill, before.headers[0].spill);
    QVERIFY(s.seals[0].hasOuter && !s.seals[1].hasOuter);
    QCOMPARE(s.seals[0].outward, before.seals[0].outward);
    QVERIFY(std::fabs(s.seals[0].air - 0.027157) < 2e-6);
    QCOMPARE(s.seals[0].toHall, 0.0);
    QCOMPARE(s.headers[0].air, s.seals[0].air);
    QVERIFY(s.headers[0].condenser);
    const CondenserLoad& c = *s.headers[0].condenser;
    QCOMPARE(c.air, s.seals[0].air);
    QVERIFY(c.vapour > 0 && std::fabs(c.condensate + c.vapour - s.headers[0].intake) <= 1e-15);
    QVERIFY(s.warnings.empty());
}

void GlandTest::steamOutIntoTheHall() {
    // The outermost chamber on a header at 1,05 bar, above the hall's 1,013 bar, fed from its
    // source at 150 °C. The header takes nothing in, so the chamber holds that steam: v1 = 1,84371
    // m³/kg (1,05 bar, 150 °C, python3-iapws). Through the section of the hand example, ε = 1,013 /
    // 1,05 = 0,964762: G = 4,7124e-4 · sqrt(105000 / 1,84371) · sqrt((1 − ε²) / 3) = 0,017084 kg/s
    // out into the hall, which the header feeds besides what goes into the cylinder.
    Project p =
        frontSeal({1.0, 150, std::nullopt}, {typed("1;150;0"), onHeader("seal")}, {section(4), section(4)});
    p.headers.push_back({"seal", "Уплотняющий пар", false, 1.05, 150, {}});
    const GlandSolution before = solveGland(p);
    p.outerSections.push_back({Group::CVD, Seal::Front, outerSection()});
    const GlandSolution s = solveGland(p);
    QVERIFY(before.converged && s.converged);
    QVERIFY2(std::fabs(s.seals[0].toHall - 0.017084) < 2e-6,
             qPrintable(QString::number(s.seals[0].toHall, 'g', 10)));
    QCOMPARE(s.seals[0].air, 0.0);
    QVERIFY(std::fabs(s.headers[0].supply - before.headers[0].supply - s.seals[0].toHall) <= 1e-12);
    QVERIFY(std::fabs(s.headers[0].source - s.headers[0].supply) <= 1e-12);
    QCOMPARE(int(s.warnings.size()), 1);
    QCOMPARE(s.warnings[0].header, QString());
    QVERIFY(s.warnings[0].group == Group::CVD && s.warnings[0].seal == Seal::Front);
    QCOMPARE(s.warnings[0].text,
             QString("ЦВД, переднее уплотнение: пар выходит в машинный зал, 0,01708 кг/с"));
    // The same seal's chamber closed cannot end in the hall: its pressure is not known.
    p.group(Group::CVD).chambers[1] = closed();
    const GlandSolution refused = solveGland(p);
    QVERIFY(!refused.converged && !refused.messages.empty());
    QVERIFY2(refused.messages.front().text.contains("концевой отсек"),
             qPrintable(refused.messages.front().text));
}

void GlandTest::orificeByHand() {
    // ЦВД's front seal: one section of 6 fins from the cylinder at 1,2 bar and 200 °C into chamber 1,
    // whose pipe reaches the fixed header "leak" at 1,0 bar through an orifice of 300 mm², cd 0,62.
    // The chamber settles where the section passes what the orifice does; tools/gen_orifice_case.py
    // works it out apart (python3-iapws, bisection): pc = 1,0987284480226647 bar,
    // G = 0,018596820517475496 kg/s.
    ChamberNode piped = onHeader(QStringLiteral("leak"));
    piped.orifice = Orifice{300, 0.62};
    Project p = frontSeal({1.2, 200, std::nullopt}, {piped}, {section(6)});
    GlandHeader leak;
    leak.id = QStringLiteral("leak");
    leak.p = 1.0;
    p.headers.push_back(leak);
    const double pc = 1.0987284480226647, g = 0.018596820517475496;
    const GlandSolution s = solveGland(p);
    QVERIFY2(s.converged, s.messages.empty() ? "" : qPrintable(s.messages.front().text));
    QVERIFY2(std::fabs(*s.chambers[0].p / pc - 1) < 1e-9, qPrintable(QString::number(*s.chambers[0].p, 'g', 17)));
    QVERIFY2(std::fabs(s.seals[0].outward / g - 1) < 1e-9, qPrintable(QString::number(s.seals[0].outward, 'g', 17)));
    // The orifice reports its own flow and drop; the header takes it in and spills it; the seal's
    // sums stay the seal's (no third section of ЦВД).
    QCOMPARE(s.orifices.size(), std::size_t(1));
    QCOMPARE(s.orifices[0].header, QString("leak"));
    QCOMPARE(s.orifices[0].chamber, 0);
    QVERIFY(std::fabs(s.orifices[0].flow / g - 1) < 1e-9);
    QVERIFY(std::fabs(s.orifices[0].dp - (pc - 1.0)) < 1e-9);
    QVERIFY(std::fabs(s.chambers[0].fromHeader + g) < 1e-9 * g);
    QVERIFY(std::fabs(s.headers[0].intake / g - 1) < 1e-9);
    QVERIFY(std::fabs(s.headers[0].spill / g - 1) < 1e-9);
    QCOMPARE(s.seals.size(), std::size_t(2));
    // Warm from its own answer, the same answer.
    const GlandSolution warm = solveGland(p, &s);
    QVERIFY(warm.converged);
    QVERIFY(std::fabs(*warm.chambers[0].p / pc - 1) < 1e-9);
    // The file keeps the orifice, and a pipe without one as a plain id.
    const QByteArray file = writeProject(p);
    QVERIFY(file.contains(R"("orifice": {)"));
    const ProjectReadResult read = parseProject(file);
    QVERIFY2(read.project, qPrintable(read.error));
    QCOMPARE(read.project->group(Group::CVD).chambers[0].orifice, std::optional(Orifice{300, 0.62}));
    QCOMPARE(read.project->group(Group::CVD).chambers[0].header, QString("leak"));
    // A seal whose outermost chamber has its own pressure behind an orifice has no section to the hall.
    QVERIFY(outerSectionFault(p, OuterSection{Group::CVD, Seal::Front, section(2)}).has_value());
}

QTEST_GUILESS_MAIN(GlandTest)
#include "test_gland.moc"
