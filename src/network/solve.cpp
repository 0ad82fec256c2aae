// The solve: Newton's method on ln p of the unknowns with a sparse LU of the assembled Jacobian,
// damped and searched along its line, with a bracketing sweep where it stalls; then what a
// converged network still cannot be.
#include "network/gland_solve.h"
#include "network/network.h"

#include "calc/leakage.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <cmath>
#include <array>

namespace network {

namespace {
// The imbalance a solution may keep, relative to the largest element flow, and the one Newton's
// method aims at so that it lands well inside it.
constexpr double kTolerance = 1e-9;
constexpr double kNewtonTarget = 1e-12;
constexpr int kMaxNewton = 200;
constexpr int kMaxSweeps = 60;
// Evaluations of the whole network a solve may spend: a network that needs more (only ever one the
// fallback struggles with) is reported instead of keeping the window waiting.
constexpr int kMaxEvaluations = 20000;
constexpr double kTieBand = 1e-12;

QString where(const Node& n) {
    return QStringLiteral("%1, %2").arg(groupTitle(n.group), sealTitle(n.seal));
}

} // namespace

// A start's chamber states by group and chamber.
class StartStates {
public:
    explicit StartStates(const GlandSolution* start) {
        if (!start) return;
        for (const GlandChamberState& c : start->chambers) {
            auto& list = m_states[std::size_t(c.group)];
            if (c.chamber >= int(list.size())) list.resize(c.chamber + 1);
            list[c.chamber] = &c;
        }
    }
    const GlandChamberState* find(Group g, int chamber) const {
        const auto& list = m_states[std::size_t(g)];
        return chamber >= 0 && chamber < int(list.size()) ? list[chamber] : nullptr;
    }

private:
    std::array<std::vector<const GlandChamberState*>, kGroups.size()> m_states;
};

// A cold start need not be near: free headers at the geometric mean of the given pressures around
// them, closed chambers between the known pressures of their seal with p² falling in step with
// the fins, as in a labyrinth of equal sections. A warm start takes a neighbour's solution where
// it has one.
void Network::initialGuess(const GlandSolution* start) {
    m_x.assign(unknowns(), 0.0);
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const Node& n : m_nodes)
        if (n.unknown < 0) {
            const double p = pressureOf(n, m_x);
            if (p > 0) {
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
        }
    if (!(hi > 0)) lo = hi = 1;
    for (int u = 0; u < unknowns(); ++u) {
        if (m_unknownHeader[u] < 0) continue;
        double sum = 0;
        int count = 0;
        for (int m : m_headers[m_unknownHeader[u]].members)
            for (int ei : m_nodes[m].elements) {
                const Element& e = m_elements[ei];
                const Node& other = m_nodes[e.inner == m ? e.outer : e.inner];
                const double p = other.unknown < 0 ? pressureOf(other, m_x) : 0;
                if (p > 0) {
                    sum += std::log(p);
                    ++count;
                }
            }
        m_x[u] = count ? sum / count : std::log(std::sqrt(lo * hi));
    }
    startAlongSeals();
    const StartStates states(start);
    startEnthalpies(states);
    if (!start) return;
    for (int u = 0; u < unknowns(); ++u) {
        const int header = m_unknownHeader[u];
        if (header >= 0) {
            for (const GlandHeaderState& h : start->headers)
                if (h.id == m_headers[header].def->id && h.p && *h.p > 0) m_x[u] = std::log(*h.p);
            continue;
        }
        const Node& n = m_nodes[m_unknownNodes[u]];
        const GlandChamberState* c = states.find(n.group, n.chamber);
        if (c && c->p && *c->p > 0) m_x[u] = std::log(*c->p);
    }
}

// Along each seal (its nodes follow one another, the steam in front of it first) between known
// pressures.
void Network::startAlongSeals() {
    double lo = std::numeric_limits<double>::infinity();
    for (const Node& n : m_nodes)
        if (n.unknown < 0 && pressureOf(n, m_x) > 0) lo = std::min(lo, pressureOf(n, m_x));
    if (!std::isfinite(lo)) lo = 1;
    const auto finsBefore = [&](std::size_t k) { return std::max(m_elements[m_nodes[k].elements.front()].geometry.FinCount, 1.0); };
    for (std::size_t start = 0; start < m_nodes.size();) {
        std::size_t end = start + 1;
        while (end < m_nodes.size() && m_nodes[end].chamber >= 0)
            ++end;
        for (std::size_t i = start; i < end; ++i) {
            if (m_nodes[i].kind == NodeKind::Closed) continue;
            std::size_t j = i + 1;
            while (j < end && m_nodes[j].kind == NodeKind::Closed)
                ++j;
            const double pa = std::max(pressureOf(m_nodes[i], m_x), lo * 1e-3);
            const double pb = j < end ? std::max(pressureOf(m_nodes[j], m_x), lo * 1e-3) : pa;
            double total = 0;
            for (std::size_t k = i + 1; k <= std::min(j, end - 1); ++k)
                total += finsBefore(k);
            double walked = 0;
            for (std::size_t k = i + 1; k < j; ++k) {
                walked += finsBefore(k);
                const double s = j < end && total > 0 ? walked / total : 0;
                m_x[m_nodes[k].unknown] = 0.5 * std::log(pa * pa + (pb * pb - pa * pa) * s);
            }
            i = j - 1;
        }
        start = end;
    }
}

void Network::startEnthalpies(const StartStates& states) {
    double hSum = 0;
    int hCount = 0;
    for (const Node& n : m_nodes)
        if (std::isfinite(n.hGiven)) {
            hSum += n.hGiven;
            ++hCount;
        }
    for (const Header& h : m_headers)
        if (std::isfinite(h.hSupply) && !h.members.empty()) {
            hSum += h.hSupply;
            ++hCount;
        }
    const double hStart = hCount ? hSum / hCount : 2.7e6;
    for (Node& n : m_nodes) {
        n.hLast = std::isfinite(n.hGiven) ? n.hGiven : hStart;
        const GlandChamberState* c = states.find(n.group, n.chamber);
        if (!std::isfinite(n.hGiven) && c && c->h && std::isfinite(*c->h)) n.hLast = *c->h * 1000;
    }
}

// One damped Newton step on ln p.
bool Network::newtonStep(std::vector<double>& x) {
    const Eigen::SparseMatrix<double>& J = jacobian();
    Eigen::VectorXd f(unknowns());
    for (int u = 0; u < unknowns(); ++u)
        f[u] = -residual(u);
    if (!m_analysed) {
        m_lu.analyzePattern(J);
        m_analysed = true;
    }
    m_lu.factorize(J);
    if (m_lu.info() != Eigen::Success) return false;
    const Eigen::VectorXd dx = m_lu.solve(f);
    if (!dx.allFinite()) return false;
    return lineSearch(x, dx);
}

bool Network::lineSearch(std::vector<double>& x, const Eigen::VectorXd& dx) {
    // A step of more than a factor e² in any pressure is cut to that.
    const double longest = dx.cwiseAbs().maxCoeff();
    const double scale = longest > 2 ? 2 / longest : 1;
    const auto norm = [&] {
        double s = 0;
        for (int u = 0; u < unknowns(); ++u)
            s += residual(u) * residual(u);
        return s;
    };
    const double before = norm();
    std::vector<double> trial(x.size());
    for (double t = scale; t > 1e-6; t /= 2) {
        for (int u = 0; u < unknowns(); ++u)
            trial[u] = x[u] + t * dx[u];
        evaluate(trial);
        const double after = norm();
        if (after < before * (1 - 1e-4 * t) || after == 0) {
            x = trial;
            return true;
        }
    }
    evaluate(x);
    return false;
}

// Each unknown in turn settled alone between the lowest and highest given pressure (the
// solution lies between them): slow, but it never steps astray, and it finds where a balance
// jumps over zero instead of crossing it.
void Network::sweep(std::vector<double>& x) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const Node& n : m_nodes)
        if (n.unknown < 0 && n.p > 0) {
            lo = std::min(lo, std::log(n.p));
            hi = std::max(hi, std::log(n.p));
        }
    if (!(lo <= hi)) return;
    m_jumps.clear();
    for (int u = 0; u < unknowns() && m_evaluations < kMaxEvaluations; ++u) {
        // Unknowns already balanced stay as they are.
        if (std::fabs(residual(u)) <= kNewtonTarget * largestFlow()) continue;
        settleOne(x, u, lo - 1e-9, hi + 1e-9);
    }
}

// Regula falsi, Illinois variant, on one unknown: its balance falls as its pressure rises.
void Network::settleOne(std::vector<double>& x, int u, double a, double b) {
    x[u] = a;
    evaluate(x);
    double fa = residual(u);
    x[u] = b;
    evaluate(x);
    double fb = residual(u);
    if (fa <= 0 || fb >= 0) {
        x[u] = fa <= 0 ? a : b;
        evaluate(x);
        return;
    }
    int side = 0;
    for (int i = 0; i < 200 && b - a > 1e-15 * std::max(1.0, std::fabs(a)); ++i) {
        double c = (a * fb - b * fa) / (fb - fa);
        if (!(c > a && c < b)) c = a / 2 + b / 2;
        x[u] = c;
        evaluate(x);
        const double fc = residual(u);
        if (fc == 0) {
            a = b = c;
            break;
        }
        const bool above = fc > 0;
        (above ? a : b) = c;
        (above ? fa : fb) = fc;
        if (side == (above ? 1 : -1)) (above ? fb : fa) /= 2;
        side = above ? 1 : -1;
    }
    x[u] = a / 2 + b / 2;
    evaluate(x);
    const double scale = std::max(largestFlow(), 1e-300);
    // Only the critical model's flows jump; a jump is a few per cent of a section's flow.
    if (m_model == LeakageModel::Critical && std::fabs(fa) > 1e-4 * scale && std::fabs(fb) > 1e-4 * scale &&
        b - a <= 1e-12 * std::max(1.0, std::fabs(a)))
        m_jumps.push_back(m_unknownHeader[u] < 0 ? &m_nodes[m_unknownNodes[u]] : nullptr);
}

void Network::solve() {
    std::vector<double> x = m_x;
    evaluate(x);
    int sweeps = 0;
    for (m_iterations = 0; m_iterations < kMaxNewton && m_evaluations < kMaxEvaluations; ++m_iterations) {
        if (largestImbalance() <= kNewtonTarget * largestFlow()) break;
        if (newtonStep(x)) continue;
        if (largestImbalance() <= kTolerance * largestFlow()) break; // as close as doubles get
        if (++sweeps > kMaxSweeps) break;
        sweep(x);
        if (!m_jumps.empty() && largestImbalance() > kTolerance * largestFlow()) break;
    }
    // The last evaluation was at x: an accepted step, or a rejected one that went back to it.
    m_x = x;
    snapTies();
    m_converged = largestImbalance() <= kTolerance * largestFlow() && checkSolution() && checkJumps();
    if (!m_converged && m_messages.empty()) reportFailure();
}

void Network::reportFailure() {
    if (m_jumps.empty()) {
        fail(nullptr, QStringLiteral("Система уплотнений: решение не найдено за %1 итераций (небаланс %2 кг/с)")
                          .arg(m_iterations)
                          .arg(formatReading(largestImbalance())));
        return;
    }
    for (const Node* n : m_jumps) {
        const QString what = n ? chamberName(*n) : QStringLiteral("Свободный коллектор");
        QString text = QStringLiteral("%1: баланс пара не сходится ни при каком давлении").arg(what);
        if (m_model == LeakageModel::Critical)
            text += QStringLiteral(" — расход отсека скачком меняется на границе критического режима; "
                                   "выберите модель «с плавным запиранием»");
        fail(n, text);
    }
}

// A closed chamber that settles at a neighbour's pressure (a dead end, or between equal ones)
// takes exactly that pressure, so that F5 on the written states sees the tie too.
void Network::snapTies() {
    bool moved = true;
    for (int pass = 0; moved && pass < int(m_nodes.size()); ++pass) {
        moved = false;
        for (const Element& e : m_elements) {
            if (!e.conducts) continue;
            for (const auto& [a, b] : {std::pair{e.inner, e.outer}, std::pair{e.outer, e.inner}}) {
                Node& n = m_nodes[a];
                const Node& other = m_nodes[b];
                if (n.kind != NodeKind::Closed || n.p == other.p || !(other.p > 0)) continue;
                if (std::fabs(n.p - other.p) > kTieBand * std::max(n.p, other.p)) continue;
                m_x[n.unknown] = std::log(other.p);
                n.p = other.p;
                moved = true;
            }
        }
    }
    if (!moved) return;
    // Pressures are now exact copies; the evaluation takes them as they stand.
    std::vector<double> exact(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        exact[i] = m_nodes[i].p;
    evaluate(m_x);
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_nodes[i].p = exact[i];
}

// A closed chamber's balance at pressure p, everything else as it stands.
double Network::localBalance(int self, double p) const {
    const Node& n = m_nodes[self];
    double f = 0;
    for (int ei : n.elements) {
        const Element& e = m_elements[ei];
        const Node& other = m_nodes[e.inner == self ? e.outer : e.inner];
        if (!e.conducts) continue;
        if (other.p > p)
            f += elementFlow(e, m_model, other.p * kPa, wspVPH(other.p * kPa, other.h), p * kPa).g;
        else if (p > other.p)
            f -= elementFlow(e, m_model, p * kPa, wspVPH(p * kPa, n.h), other.p * kPa).g;
    }
    return f;
}

// Under the critical model a section's flow jumps up as its pressure ratio rises past the
// critical one, so a chamber's balance can jump from taking too little to taking too much: then
// it has a balance on either side of the jump, and no single answer.
bool Network::checkJumps() {
    if (m_model != LeakageModel::Critical) return true;
    bool ok = true;
    for (int u = 0; u < unknowns(); ++u) {
        if (m_unknownHeader[u] >= 0) continue;
        const int self = m_unknownNodes[u];
        const Node& n = m_nodes[self];
        double lo = std::numeric_limits<double>::infinity(), hi = 0;
        for (int ei : n.elements) {
            const Element& e = m_elements[ei];
            if (!e.conducts) continue;
            const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
        bool ambiguous = false;
        for (int ei : n.elements) {
            const Element& e = m_elements[ei];
            const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
            if (!e.conducts || !(q > 0)) continue;
            const double ratio = criticalPressureRatio(e.geometry.FinCount);
            for (const double jump : {q * ratio, q / ratio})
                if (jump > lo && jump < hi && localBalance(self, jump * (1 - 1e-9)) < 0 &&
                    localBalance(self, jump * (1 + 1e-9)) > 0)
                    ambiguous = true;
        }
        if (!ambiguous) continue;
        ok = false;
        fail(&n, QStringLiteral("%1: при модели «с учётом критического режима» расход отсека меняется скачком, и "
                                "баланс камеры меняет знак на этом скачке — давление в ней не определено "
                                "однозначно; выберите модель «с плавным запиранием»")
                     .arg(chamberName(n)));
    }
    return ok;
}

// A header feeding steam it has no state for, a typed chamber passing on steam of no state.
bool Network::checkFeeds(double tolerance) {
    bool ok = true;
    for (const Header& h : m_headers) {
        if (h.def->free || std::isfinite(h.hSupply) || h.members.empty()) continue;
        if (h.supply > tolerance) {
            failHeader(h, feedWithoutState(h));
            ok = false;
        }
    }
    for (const Node& n : m_nodes) {
        if (!n.needsState || n.outflow <= tolerance) continue;
        ok = false;
        if (n.chamber < 0)
            fail(&n, QStringLiteral("%1: необходимо ввести t и x перед уплотнением — пар идёт из цилиндра")
                         .arg(where(n)));
        else
            fail(&n, QStringLiteral("%1: необходимо задать t или x — из камеры идёт пар, а в неё не входит")
                         .arg(chamberName(n)));
    }
    return ok;
}

// Every state the solve writes must read back: below the triple point no steam state has so low
// an enthalpy as a wet mix may bring.
bool Network::checkProperties(double tolerance) {
    // A state with a volume has a temperature too: both come from the one state at (p, h).
    const auto hasProperties = [](double p, double h) { return std::isfinite(wspVPH(p * kPa, h)); };
    bool ok = true;
    for (const Node& n : m_nodes) {
        if (n.chamber < 0 || !std::isfinite(n.h) || (n.kind == NodeKind::OnHeader && n.header < 0)) continue;
        const bool written = n.kind != NodeKind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0);
        const bool sent = n.hSent == n.h && std::isfinite(n.vSent);
        if (!written || sent || hasProperties(n.p, n.h)) continue;
        ok = false;
        fail(&n, QStringLiteral("%1: у пара при %2 бар и h = %3 кДж/кг нет свойств IAPWS-IF97 (давление ниже "
                                "тройной точки воды, 0,00611 бар, или состояние вне области расчёта)")
                     .arg(chamberName(n), formatReading(n.p), formatReading(n.h / 1000)));
    }
    for (const Header& h : m_headers) {
        if (h.members.empty() || !(h.intake > tolerance)) continue;
        const double p = m_nodes[h.members.front()].p;
        if (hasProperties(p, h.intakeH / h.intake)) continue;
        ok = false;
        failHeader(h, QStringLiteral("у принятого пара при %1 бар нет свойств IAPWS-IF97 (давление ниже тройной "
                                     "точки воды, 0,00611 бар, или состояние вне области расчёта)")
                          .arg(formatReading(p)));
    }
    return ok;
}

// What a converged network still cannot be: the above, and an element the law gives no flow for.
bool Network::checkSolution() {
    const double tolerance = kTolerance * largestFlow();
    bool ok = checkFeeds(tolerance);
    ok = checkProperties(tolerance) && ok;
    for (const Element& e : m_elements)
        if (e.failed) {
            ok = false;
            const Node& n = m_nodes[e.outer];
            fail(&n, QStringLiteral("%1, отсек %2: утечку нельзя вычислить — проверьте геометрию и давления")
                         .arg(where(n))
                         .arg(e.section + 1));
        }
    return ok;
}

// Why a header without a supply state must feed: its pressure is above that of a neighbour of one
// of its chambers, which draws steam from it (the neighbour taking the most is named).
QString Network::feedWithoutState(const Header& h) const {
    const Node* lower = nullptr;
    double most = 0;
    for (int member : h.members)
        for (int ei : m_nodes[member].elements) {
            const Element& e = m_elements[ei];
            const int other = e.inner == member ? e.outer : e.inner;
            const double leaving = e.inner == member ? e.g : -e.g;
            if (leaving > most) {
                most = leaving;
                lower = &m_nodes[other];
            }
        }
    const double p = h.members.empty() ? 0 : m_nodes[h.members.front()].p;
    const QString missing = QStringLiteral("состояние подаваемого пара (t или x) не задано");
    if (!lower)
        return QStringLiteral("должен подавать в камеры %1 кг/с пара, но %2").arg(formatReading(h.supply), missing);
    const QString neighbour = lower->chamber < 0 ? QStringLiteral("%1, пар перед уплотнением").arg(where(*lower))
                                                 : chamberName(*lower);
    return QStringLiteral("давление коллектора (%1 бар) выше, чем рядом с его камерой (%2: %3 бар), и пар "
                          "из коллектора идёт туда: %4 кг/с, но %5. Понизьте давление коллектора или "
                          "задайте t или x его пара")
        .arg(formatReading(p), neighbour, formatReading(lower->p), formatReading(h.supply), missing);
}

GlandSolution Network::result() const {
    GlandSolution s;
    s.converged = m_converged && m_messages.empty();
    s.iterations = m_iterations;
    s.residual = m_x.empty() ? 0 : largestImbalance();
    s.messages = m_messages;
    for (const Node& n : m_nodes) {
        if (n.chamber < 0) continue;
        const ChamberNode& chamber = m_project.group(n.group).chambers[n.chamber];
        GlandChamberState c;
        c.group = n.group;
        c.chamber = n.chamber;
        c.seal = n.seal;
        c.connection = chamber.connection;
        c.header = chamber.header;
        if (n.kind == NodeKind::OnHeader && n.header < 0) {
            s.chambers.push_back(c);
            continue;
        }
        c.p = n.p;
        if (std::isfinite(n.h)) c.h = n.h / 1000;
        c.solved = n.kind != NodeKind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0 && c.h);
        if (n.kind == NodeKind::OnHeader) c.fromHeader = n.outflow - n.inflow;
        s.chambers.push_back(c);
    }
    for (const Header& h : m_headers) {
        GlandHeaderState out;
        out.id = h.def->id;
        out.name = h.def->name;
        out.free = h.def->free;
        out.hasSupplyState = !h.def->free && (h.def->t || h.def->x);
        if (!h.members.empty())
            out.p = m_nodes[h.members.front()].p;
        else if (!h.def->free)
            out.p = h.def->p;
        out.supply = h.supply;
        out.intake = h.intake;
        if (h.intake > 0) out.hIntake = h.intakeH / h.intake / 1000;
        s.headers.push_back(out);
    }
    // Per seal: the outermost and innermost sections (a seal's sections follow one another, inward first).
    for (std::size_t i = 0; i < m_elements.size();) {
        std::size_t j = i;
        while (j + 1 < m_elements.size() && m_elements[j + 1].group == m_elements[i].group &&
               m_elements[j + 1].seal == m_elements[i].seal)
            ++j;
        s.seals.push_back({m_elements[i].group, m_elements[i].seal, m_elements[j].g, -m_elements[i].g});
        i = j + 1;
    }
    return s;
}

} // namespace network

namespace {
GlandSolution solveFrom(const Project& project, const GlandSolution* start) {
    network::Network net(project);
    if (net.build()) {
        net.initialGuess(start);
        net.solve();
    }
    return net.result();
}
} // namespace

GlandSolution solveGland(const Project& project, const GlandSolution* start) {
    if (!start || !start->converged) return solveFrom(project, nullptr);
    GlandSolution warm = solveFrom(project, start);
    // A start that leads astray costs a cold solve, never an answer.
    return warm.converged ? warm : solveFrom(project, nullptr);
}
