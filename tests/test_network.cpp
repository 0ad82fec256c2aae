// The network layer on random gland networks: its assembled Jacobian against central differences
// of its own residuals (the enthalpies held, as the Jacobian describes them), whatever the
// numbering of the unknowns; warm solves against cold ones; and the volume slope the Jacobian
// takes from the property library against python3-iapws.
#include "calc/leakage.h"
#include "network/gland_solve.h"
#include "network/network.h"
#include "analyses/cases.h"
#include "format/project_file.h"
#include "steam/wsp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <random>

namespace {
// Three groups whose seals end on a suction header (0,97 bar), with the chamber next to it on the
// sealing-steam header where the seal is long enough, one chamber of each group on a free header
// that joins all three, a typed chamber here and there, and every other chamber closed.
// With `orifices`, about half the chambers on the sealing steam and the free link reach it through
// an orifice (drawn after everything else, so that the other networks stay as they were).
Project randomNetwork(std::mt19937& random, LeakageModel model, bool orifices = false) {
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const auto count = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    Project p;
    p.leakageModel = model;
    p.headers = {{"seal", "Уплотняющий пар", false, uniform(1.02, 1.3), uniform(140, 260), std::nullopt},
                 {"suction", "Отсос", false, 0.97, std::nullopt, std::nullopt},
                 {"link", "Перепуск", true, std::nullopt, std::nullopt, std::nullopt}};
    // The LP seals on a branch of the sealing steam through a desuperheater.
    GlandHeader lp{"lp", "Уплотняющий пар ЦНД", false, p.headers[0].p, std::nullopt, std::nullopt, "seal"};
    lp.desuperheater = Desuperheater{150, 40};
    p.headers.push_back(lp);
    const double inlets[3] = {uniform(40, 120), uniform(6, 30), uniform(1.5, 4)};
    int k = 0;
    for (Group g : {Group::CVD, Group::CSD, Group::CND}) {
        ProjectGroup& group = p.group(g);
        group.present = true;
        group.front = count(2, 6);
        group.back = count(2, 6);
        group.frontInlet = {inlets[k], uniform(380, 520), std::nullopt};
        group.backInlet = {inlets[k] * uniform(0.6, 1), uniform(380, 520), std::nullopt};
        const int linked = count(0, group.front - 2);
        for (Seal seal : {Seal::Front, Seal::Back}) {
            const int n = seal == Seal::Front ? group.front : group.back;
            for (int c = 0; c < n; ++c) {
                ChamberNode chamber;
                chamber.connection = ChamberConnection::Closed;
                if (c == n - 1) {
                    chamber.connection = ChamberConnection::Header;
                    chamber.header = "suction";
                } else if (c == n - 2 && n > 2) {
                    chamber.connection = ChamberConnection::Header;
                    chamber.header = g == Group::CND ? "lp" : "seal";
                } else if (seal == Seal::Front && c == linked) {
                    chamber.connection = ChamberConnection::Header;
                    chamber.header = "link";
                } else if (count(0, 7) == 0) {
                    chamber.connection = ChamberConnection::Typed;
                    chamber.text = QStringLiteral("%1;%2;0").arg(inlets[k] * uniform(0.2, 0.6)).arg(uniform(300, 450));
                }
                group.chambers.push_back(chamber);
                TSealGeometry r;
                r.KY = 1;
                r.MuY = uniform(0.6, 0.8);
                r.ShaftDiameter = uniform(300, 700);
                r.Clearance = uniform(0.3, 0.8);
                r.FinThickness = 0.3;
                r.FinPitch = 5;
                r.FinCount = count(2, 20);
                group.sections.push_back(r);
            }
        }
        group.stored.assign(group.sections.size(), true);
        // Most seals end in a section to the hall, whose pressure is now and then below the
        // suction's: steam then goes out of the suction's chambers, which the suction feeds.
        for (Seal seal : {Seal::Front, Seal::Back})
            if (count(0, 3) > 0) {
                TSealGeometry r = group.sections.back();
                r.FinCount = count(1, 6);
                p.outerSections.push_back({g, seal, r});
            }
        ++k;
    }
    p.hall = {uniform(0.96, 1.03), uniform(5, 40)};
    p.headers[1].condenserT = uniform(30, 60);
    if (orifices)
        for (Group g : {Group::CVD, Group::CSD, Group::CND})
            for (ChamberNode& c : p.group(g).chambers)
                if (c.connection == ChamberConnection::Header && c.header != "suction" && count(0, 1) == 0)
                    c.orifice = Orifice{uniform(200, 3000), uniform(0.5, 0.8)};
    return p;
}

// Whether every element's pressures lie `gap` (in ln p) apart and every section's ratio `choke`
// away from the ratio where its law bends or jumps.
bool wellSeparated(const network::Network& net, LeakageModel model, double gap, double choke) {
    for (const network::Element& e : net.elements()) {
        if (!e.conducts) continue;
        const double a = net.nodes()[e.inner].p, b = net.nodes()[e.outer].p;
        if (std::fabs(std::log(a / b)) < gap) return false;
        const double ratio = std::min(a, b) / std::max(a, b);
        if (e.kind == network::ElementKind::Orifice) continue; // its law bends nowhere
        const double bend = model == LeakageModel::Critical ? criticalPressureRatio(e.geometry.FinCount)
                            : model == LeakageModel::Smooth  ? smoothChokingRatio(e.geometry.FinCount)
                                                             : 0;
        if (std::fabs(ratio - bend) < choke) return false;
    }
    return true;
}

double relativeDifference(double a, double b) {
    return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-300});
}
} // namespace

class NetworkTest : public QObject {
    Q_OBJECT
private slots:
    void jacobianAgainstDifferences_data();
    void jacobianAgainstDifferences();
    void warmEqualsCold_data();
    void warmEqualsCold();
    void warmCasesOfTheExample();
    void harderSmoothNetworks_data();
    void harderSmoothNetworks();
    void volumeSlope_data();
    void volumeSlope();
};

void NetworkTest::jacobianAgainstDifferences_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("orifices");
    for (const bool orifices : {false, true}) {
        const char* with = orifices ? ", orifices" : "";
        QTest::addRow("method%s", with) << int(LeakageModel::Method) << orifices;
        QTest::addRow("critical%s", with) << int(LeakageModel::Critical) << orifices;
        QTest::addRow("smooth%s", with) << int(LeakageModel::Smooth) << orifices;
    }
}

void NetworkTest::jacobianAgainstDifferences() {
    // At random pressures around the cold start, with the unknowns numbered at random every other
    // network (so that a closed chamber is out of seal order, and the free header anywhere), every
    // column of the Jacobian against (r(x + δ) − r(x − δ)) / 2δ. Adjacent pressures are kept 1 %
    // apart so that δ = 1e-5 resolves the square-root flow, and no section sits within δ of its
    // choking ratio (where the critical model's flow jumps and the others' slopes bend).
    QFETCH(int, model);
    QFETCH(bool, orifices);
    std::mt19937 random(20261216 + model);
    int checked = 0;
    double worst = 0;
    for (int trial = 0; trial < 200 && checked < 25; ++trial) {
        const Project project = randomNetwork(random, LeakageModel(model), orifices);
        network::Network net(project);
        QVERIFY(net.build());
        if (trial % 2) {
            std::vector<int> order(net.unknowns());
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            net.renumber(order);
        }
        net.initialGuess(nullptr);
        std::vector<double> x = net.unknownValues();
        for (double& v : x)
            v += std::uniform_real_distribution<double>(-0.05, 0.05)(random);
        net.evaluate(x);
        if (!wellSeparated(net, LeakageModel(model), 0.01, 1e-3)) continue;
        const Eigen::MatrixXd J = Eigen::MatrixXd(net.jacobian());
        constexpr double delta = 1e-5;
        for (int j = 0; j < net.unknowns(); ++j) {
            std::vector<double> up = x, down = x;
            up[j] += delta;
            down[j] -= delta;
            net.evaluateAtEnthalpies(up);
            const std::vector<double> rUp = net.residuals();
            net.evaluateAtEnthalpies(down);
            const std::vector<double> rDown = net.residuals();
            double scale = 0;
            for (int i = 0; i < net.unknowns(); ++i)
                scale = std::max(scale, std::fabs(J(i, j)));
            QVERIFY(scale > 0);
            for (int i = 0; i < net.unknowns(); ++i) {
                const double fd = (rUp[i] - rDown[i]) / (2 * delta);
                const double difference = std::fabs(J(i, j) - fd) / scale;
                worst = std::max(worst, difference);
                QVERIFY2(difference <= 1e-5, qPrintable(QString("network %1, J(%2, %3) = %4, differences %5")
                                                            .arg(trial)
                                                            .arg(i)
                                                            .arg(j)
                                                            .arg(J(i, j), 0, 'g', 12)
                                                            .arg(fd, 0, 'g', 12)));
            }
        }
        ++checked;
    }
    QVERIFY2(checked >= 25, qPrintable(QString("only %1 networks checked").arg(checked)));
    qInfo("largest relative difference %.3g over %d networks", worst, checked);
}

void NetworkTest::warmEqualsCold_data() {
    jacobianAgainstDifferences_data();
}

void NetworkTest::warmEqualsCold() {
    // A network solved, then its inlets lowered by 1-3 %: solved cold, and warm from the first
    // solution. Both meet the solve's tolerance (1e-9 of the largest flow); their pressures agree
    // to far better than what is shown, and their header flows to that tolerance.
    QFETCH(int, model);
    QFETCH(bool, orifices);
    std::mt19937 random(7 + model);
    int compared = 0;
    for (int trial = 0; trial < 60 && compared < 12; ++trial) {
        const Project project = randomNetwork(random, LeakageModel(model), orifices);
        const GlandSolution start = solveGland(project);
        if (!start.converged) continue;
        Project neighbour = project;
        const double factor = std::uniform_real_distribution<double>(0.97, 0.99)(random);
        for (Group g : {Group::CVD, Group::CSD, Group::CND}) {
            neighbour.group(g).frontInlet.p *= factor;
            neighbour.group(g).backInlet.p *= factor;
        }
        const GlandSolution cold = solveGland(neighbour), warm = solveGland(neighbour, &start);
        QCOMPARE(warm.converged, cold.converged);
        if (!cold.converged) continue;
        double largest = 0;
        for (const GlandSealFlows& s : cold.seals)
            largest = std::max({largest, std::fabs(s.inward), std::fabs(s.outward)});
        QCOMPARE(warm.chambers.size(), cold.chambers.size());
        for (std::size_t i = 0; i < cold.chambers.size(); ++i) {
            QCOMPARE(bool(warm.chambers[i].p), bool(cold.chambers[i].p));
            if (cold.chambers[i].p) QVERIFY(relativeDifference(*warm.chambers[i].p, *cold.chambers[i].p) <= 1e-7);
            if (cold.chambers[i].h && warm.chambers[i].h)
                QVERIFY(relativeDifference(*warm.chambers[i].h, *cold.chambers[i].h) <= 1e-7);
        }
        for (std::size_t i = 0; i < cold.headers.size(); ++i) {
            const GlandHeaderState &w = warm.headers[i], &c = cold.headers[i];
            for (const auto& [a, b] : {std::pair{w.supply, c.supply}, std::pair{w.intake, c.intake},
                                       std::pair{w.source, c.source}, std::pair{w.spill, c.spill},
                                       std::pair{w.spray, c.spray}, std::pair{w.air, c.air}})
                QVERIFY(std::fabs(a - b) <= 1e-7 * largest);
        }
        for (std::size_t i = 0; i < cold.seals.size(); ++i)
            QVERIFY(std::fabs(warm.seals[i].air - cold.seals[i].air) <= 1e-7 * largest &&
                    std::fabs(warm.seals[i].toHall - cold.seals[i].toHall) <= 1e-7 * largest);
        QCOMPARE(warm.orifices.size(), cold.orifices.size());
        QCOMPARE(cold.orifices.empty(), !orifices);
        for (std::size_t i = 0; i < cold.orifices.size(); ++i)
            QVERIFY(std::fabs(warm.orifices[i].flow - cold.orifices[i].flow) <= 1e-7 * largest);
        ++compared;
    }
    QVERIFY2(compared >= 12, qPrintable(QString("only %1 networks compared").arg(compared)));
}

void NetworkTest::warmCasesOfTheExample() {
    // The example's load cases, each solved cold and warm from the case before it.
    const auto read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    QVERIFY(read.project);
    const Project& project = *read.project;
    QVERIFY(project.cases.size() >= 3);
    std::optional<GlandSolution> previous;
    for (const LoadCase& c : project.cases) {
        const Project one = projectForCase(project, c);
        const GlandSolution cold = solveGland(one);
        QVERIFY(cold.converged);
        if (previous) {
            const GlandSolution warm = solveGland(one, &*previous);
            QVERIFY(warm.converged);
            for (std::size_t i = 0; i < cold.chambers.size(); ++i)
                if (cold.chambers[i].p) QVERIFY(relativeDifference(*warm.chambers[i].p, *cold.chambers[i].p) <= 1e-7);
            double largest = 0;
            for (const GlandSealFlows& s : cold.seals)
                largest = std::max({largest, std::fabs(s.inward), std::fabs(s.outward)});
            for (std::size_t i = 0; i < cold.headers.size(); ++i) {
                const GlandHeaderState &w = warm.headers[i], &c = cold.headers[i];
                for (const auto& [a, b] : {std::pair{w.net(), c.net()}, std::pair{w.source, c.source},
                                           std::pair{w.spill, c.spill}, std::pair{w.spray, c.spray}})
                    QVERIFY(std::fabs(a - b) <= 1e-7 * largest);
            }
        }
        previous = cold;
    }
}

void NetworkTest::harderSmoothNetworks_data() {
    // Networks a random search turned up (three groups, a fixed header at 0,973 bar, a free suction
    // header, water or steam in front of the seals, the smooth model), each with the answer of the
    // separate solve, tools/gland_reference.py, beside it (.reference.json).
    QTest::addColumn<QString>("name");
    // The method solves it in 100 iterations; the smooth model stopped after 131 with
    // "решение не найдено" (imbalance 0,0028 kg/s) before the solve had an exact Jacobian.
    QTest::newRow("method in 100 iterations") << "smooth-network-1";
    // Likewise: 58 iterations by the method, 200 without an answer under the smooth model.
    QTest::newRow("method in 58 iterations") << "smooth-network-2";
    // Converged, then lost its balance when a chamber 1e-12 from its neighbour was given the
    // neighbour's pressure although a flow of its own still passed it.
    QTest::newRow("near tie with a flow") << "smooth-network-3";
    // Water just above the saturated liquid's enthalpy at 4,2-4,6 bar in its chambers: the volume at
    // fixed h bends sharply where the pressure crosses saturation; the method solves it in 29
    // iterations, and the smooth model once stalled at an imbalance of 2,6e-5 kg/s.
    QTest::newRow("water at saturation") << "smooth-network-4";
    // Water mixing into steam: a step on the whole evaluation's Jacobian once led to another balanced
    // state (5,334 bar in the suction header); the separate solve's is 5,132 bar.
    QTest::newRow("water mixing into steam") << "smooth-network-5";
    // Newton's method closed in only linearly (6e-9 kg/s after 2000 steps) until steps on the whole
    // evaluation's Jacobian finished it: the suction header at 19,26 bar. The separate solve's own
    // bracket closes on a jump of that header's balance at 15,18 bar, which is no balanced state;
    // its answer here is its solve with the header held at 19,26 bar, where it finds the header's
    // supply equal to its intake within 5e-12 kg/s.
    QTest::newRow("linear close, balance checked") << "smooth-network-6";
}

void NetworkTest::harderSmoothNetworks() {
    QFETCH(QString, name);
    const auto read = readProjectFile(QStringLiteral(SEALCALC_TEST_DATA_DIR "/") + name + ".json");
    QVERIFY(read.project);
    QCOMPARE(read.project->leakageModel, LeakageModel::Smooth);
    const GlandSolution s = solveGland(*read.project);
    QVERIFY2(s.converged, s.messages.empty() ? "" : qPrintable(s.messages.front().text));
    QFile file(QStringLiteral(SEALCALC_TEST_DATA_DIR "/") + name + ".reference.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject reference = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(reference.value("converged").toBool());
    int compared = 0;
    for (const QJsonValue& value : reference.value("chambers").toArray()) {
        const QJsonObject c = value.toObject();
        for (const GlandChamberState& mine : s.chambers) {
            if (QString::fromLatin1(groupPrefix(mine.group)) != c.value("group").toString() || mine.chamber + 1 != c.value("chamber").toInt()) continue;
            QVERIFY(mine.p);
            QVERIFY2(relativeDifference(*mine.p, c.value("p").toDouble()) <= 1e-6,
                     qPrintable(QString("%1 %2: %3 against %4").arg(c.value("group").toString()).arg(mine.chamber + 1)
                                    .arg(*mine.p, 0, 'g', 12).arg(c.value("p").toDouble(), 0, 'g', 12)));
            ++compared;
        }
    }
    QCOMPARE(compared, reference.value("chambers").toArray().size());
    for (const QJsonValue& value : reference.value("headers").toArray()) {
        const QJsonObject h = value.toObject();
        for (const GlandHeaderState& mine : s.headers)
            if (mine.id == h.value("id").toString()) {
                QVERIFY(std::fabs(mine.supply - h.value("supply").toDouble()) <= 1e-6 * std::max(1.0, mine.supply));
                QVERIFY(std::fabs(mine.intake - h.value("intake").toDouble()) <= 1e-6 * std::max(1.0, mine.intake));
            }
    }
}

void NetworkTest::volumeSlope_data() {
    // (∂v/∂p)_h by the chain rule over python3-iapws' forward functions at (p, T), h being that
    // state's (tools/gen_volume_slopes.py wrote tests/data/volume_slopes.csv).
    QTest::addColumn<double>("p");    // MPa
    QTest::addColumn<double>("h");    // kJ/kg
    QTest::addColumn<double>("v");    // m³/kg
    QTest::addColumn<double>("dvdp"); // m³/kg per MPa
    QFile file(QStringLiteral(SEALCALC_TEST_DATA_DIR "/volume_slopes.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        if (f.size() < 6) continue;
        QTest::newRow(f[0].constData()) << f[1].toDouble() << f[2].toDouble() << f[3].toDouble() << f[4].toDouble();
    }
}

void NetworkTest::volumeSlope() {
    QFETCH(double, p);
    QFETCH(double, h);
    QFETCH(double, v);
    QFETCH(double, dvdp);
    const WspVolume s = wspVolumePH(p * 1e6, h * 1000);
    QVERIFY2(relativeDifference(s.v, v) <= 1e-8, qPrintable(QString::number(s.v, 'g', 12)));
    QVERIFY2(relativeDifference(s.dvdp * 1e6, dvdp) <= 1e-6, qPrintable(QString::number(s.dvdp * 1e6, 'g', 12)));
}

QTEST_MAIN(NetworkTest)
#include "test_network.moc"
