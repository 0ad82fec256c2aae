// The solve: Newton's method on ln p of the unknowns with a sparse LU of the assembled Jacobian,
// damped and searched along its line, with a bracketing sweep where it stalls; then what a
// converged network still cannot be.
#include "network/gland_solve.h"
#include "network/network.h"

#include "calc/leakage.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <array>

namespace network {

namespace {
// The imbalance Newton's method aims at, relative to the largest element flow, so that it lands
// well inside the tolerance.
constexpr double kNewtonTarget = 1e-12;
// Where water mixes into steam the mixes move with the pressures more than the Jacobian says, and
// Newton's method closes in only linearly: it may take hundreds of steps, each a single
// evaluation; the evaluations below bound the time.
constexpr int kMaxNewton = 2000;
constexpr int kMaxSweeps = 60;
// Evaluations of the whole network a solve may spend: a network that needs more (only ever one the
// fallback struggles with) is reported instead of keeping the window waiting.
constexpr int kMaxEvaluations = 20000;
// No shaft seal of any turbine passes a thousand tonnes a second: a flow above it is the law
// fed a value no seal has, not an answer.
constexpr double kLargestFlow = 1e6;
} // namespace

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

namespace {
struct Bracket {
    double a, b, fa, fb; // the balance is above zero at a, below it at b
};

// Regula falsi, Illinois variant: the bracket closed around the change of sign.
void narrow(Bracket& k, const std::function<double(double)>& balanceAt) {
    int side = 0;
    for (int i = 0; i < 200 && k.b - k.a > 1e-15 * std::max(1.0, std::fabs(k.a)); ++i) {
        double c = (k.a * k.fb - k.b * k.fa) / (k.fb - k.fa);
        if (!(c > k.a && c < k.b)) c = k.a / 2 + k.b / 2;
        const double fc = balanceAt(c);
        if (fc == 0) {
            k.a = k.b = c;
            return;
        }
        const bool above = fc > 0;
        (above ? k.a : k.b) = c;
        (above ? k.fa : k.fb) = fc;
        if (side == (above ? 1 : -1)) (above ? k.fb : k.fa) /= 2;
        side = above ? 1 : -1;
    }
}
} // namespace

// One unknown settled alone: its balance falls as its pressure rises.
void Network::settleOne(std::vector<double>& x, int u, double a, double b) {
    const auto balanceAt = [&](double value) {
        x[u] = value;
        evaluate(x);
        return residual(u);
    };
    Bracket k{a, b, balanceAt(a), balanceAt(b)};
    if (k.fa <= 0 || k.fb >= 0) {
        balanceAt(k.fa <= 0 ? a : b);
        return;
    }
    narrow(k, balanceAt);
    balanceAt(k.a / 2 + k.b / 2);
    if (jumpedAcross(k.fa, k.fb, k.a, k.b)) m_jumps.push_back(m_unknownHeader[u] < 0 ? &m_nodes[m_unknownNodes[u]] : nullptr);
}

// Whether a bracket closed to nothing around a change of sign of a few per cent of the flows: only
// the critical model's flows jump, and that is a jump, not a crossing.
bool Network::jumpedAcross(double fa, double fb, double a, double b) const {
    if (m_model != LeakageModel::Critical) return false;
    const double scale = std::max(largestFlow(), 1e-300);
    return std::fabs(fa) > 1e-4 * scale && std::fabs(fb) > 1e-4 * scale && b - a <= 1e-12 * std::max(1.0, std::fabs(a));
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
    if (largestImbalance() > kTolerance * largestFlow() && m_jumps.empty() && m_messages.empty()) polish(x);
    // The last evaluation was at x: an accepted step, or a rejected one that went back to it.
    m_x = x;
    snapTies();
    m_converged = largestImbalance() <= kTolerance * largestFlow() && checkSolution() && checkJumps();
    if (!m_converged && m_messages.empty()) reportFailure();
    if (m_converged && m_messages.empty()) {
        checkLimits();
        checkHall();
    }
}

// Where Newton's method on the Jacobian at fixed enthalpies stalls, water mixing into steam moves
// the mixes more than that Jacobian says: steps on the Jacobian of the whole evaluation, mixes
// recomputed, from where it stopped. Dense and by differences, so only after everything else.
void Network::polish(std::vector<double>& x) {
    constexpr int kSteps = 40;
    for (int step = 0; step < kSteps && unknowns() > 0; ++step) {
        if (largestImbalance() <= kNewtonTarget * largestFlow()) return;
        const Eigen::MatrixXd J = wholeJacobian(x);
        Eigen::VectorXd f(unknowns());
        for (int u = 0; u < unknowns(); ++u)
            f[u] = -residual(u);
        const Eigen::VectorXd dx = J.fullPivLu().solve(f);
        if (!dx.allFinite() || !lineSearch(x, dx)) return;
    }
}

// A closed chamber that settles at a neighbour's pressure (a dead end, or between equal ones)
// takes exactly that pressure, so that F5 on the written states sees the tie too.
void Network::snapTies() {
    const std::vector<double> before = m_x;
    m_exact.assign(unknowns(), kNaN);
    bool any = false;
    // A chamber between two given pressures both within the band would swing between them: the
    // passes are bounded.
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
                m_exact[n.unknown] = n.p = other.p;
                moved = any = true;
            }
        }
    }
    if (any) evaluate(m_x);
    if (!any || largestImbalance() <= kTolerance * largestFlow()) return;
    // So close to its neighbour, a chamber still passes a flow of its own: the tie is not one.
    m_exact.clear();
    m_x = before;
    evaluate(m_x);
}

GlandChamberState Network::chamberResult(const Node& n) const {
    const ChamberNode& chamber = m_project.group(n.group).chambers[n.chamber];
    GlandChamberState c;
    c.group = n.group;
    c.chamber = n.chamber;
    c.seal = n.seal;
    c.connection = chamber.connection;
    c.header = chamber.header;
    if (n.kind == NodeKind::OnHeader && n.header < 0) return c;
    c.p = n.p;
    if (std::isfinite(n.h)) c.h = n.h / 1000;
    c.solved = n.kind != NodeKind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0 && c.h);
    if (n.kind == NodeKind::OnHeader) c.fromHeader = n.outflow - n.inflow;
    // What reaches it from a header through its own elements (a pipe with a resistance).
    const int self = int(&n - m_nodes.data());
    for (int ei : n.elements)
        if (const Element& e = m_elements[ei]; e.header >= 0) c.fromHeader += e.inner == self ? -e.g : e.g;
    return c;
}

namespace {
bool finite(const std::optional<double>& v) {
    return !v || std::isfinite(*v);
}

// A flow the answer may give: a number, and not 1e303 kg/s.
bool flow(double v) {
    return std::isfinite(v) && std::fabs(v) <= kLargestFlow;
}

bool finiteHeader(const GlandHeaderState& h) {
    const auto flows = {h.supply, h.intake, h.source, h.spill, h.spray, h.drawn, h.air};
    if (!std::all_of(flows.begin(), flows.end(), flow)) return false;
    if (!finite(h.p) || !finite(h.hIntake) || !finite(h.hMix) || !finite(h.hFed)) return false;
    if (!h.condenser) return true;
    const auto load = {h.condenser->air, h.condenser->vapour, h.condenser->volume, h.condenser->condensate,
                       h.condenser->heat};
    return std::all_of(load.begin(), load.end(), [](double v) { return std::isfinite(v); });
}

// Every number of a converged answer is one.
bool finiteAnswer(const GlandSolution& s) {
    for (const GlandChamberState& c : s.chambers)
        if (!finite(c.p) || !finite(c.h) || !std::isfinite(c.fromHeader)) return false;
    if (!std::all_of(s.headers.begin(), s.headers.end(), finiteHeader)) return false;
    for (const GlandSealFlows& f : s.seals)
        if (!flow(f.outward) || !flow(f.inward) || !flow(f.air) || !flow(f.toHall)) return false;
    return std::all_of(s.orifices.begin(), s.orifices.end(),
                       [](const GlandOrificeFlow& o) { return flow(o.flow) && std::isfinite(o.dp); });
}
} // namespace

GlandHeaderState Network::headerResult(const Header& h) const {
    GlandHeaderState out;
    out.id = h.def->id;
    out.name = h.def->name;
    out.free = h.def->free;
    out.hasSource = h.def->hasSource();
    out.from = h.def->free ? QString() : h.def->from;
    out.hasCondenser = h.def->condenserT.has_value() && !h.def->free;
    if (!h.members.empty())
        out.p = m_nodes[h.members.front()].p;
    else if (!h.def->free)
        out.p = h.def->p;
    out.supply = h.supply;
    out.intake = h.intake;
    if (h.intake > 0) out.hIntake = h.intakeH / h.intake / 1000;
    if (h.def->free) {
        out.hMix = out.hIntake;
        if (h.supply > 0 && std::isfinite(h.hFed)) out.hFed = h.hFed / 1000;
        return out;
    }
    out.source = h.mix.source;
    out.spill = h.mix.spill;
    out.spray = h.mix.spray;
    out.drawn = branchesDraw(h);
    if (std::isfinite(h.mix.hMix)) out.hMix = h.mix.hMix / 1000;
    if (out.supply + out.drawn > 0 && std::isfinite(h.mix.hFed)) out.hFed = h.mix.hFed / 1000;
    return out;
}

GlandSolution Network::result() const {
    GlandSolution s;
    s.converged = m_converged && m_messages.empty();
    s.iterations = m_iterations;
    s.residual = m_x.empty() ? 0 : largestImbalance();
    s.messages = m_messages;
    s.warnings = m_warnings;
    for (const Node& n : m_nodes)
        if (n.chamber >= 0) s.chambers.push_back(chamberResult(n));
    for (const Header& h : m_headers)
        s.headers.push_back(headerResult(h));
    // Per seal, from what its elements report: what enters it through its innermost section and
    // leaves through its outermost. What ends on a header is its pipe's.
    for (const Element& e : m_elements) {
        if (e.innermost || e.outermost) {
            auto seal = std::find_if(s.seals.begin(), s.seals.end(), [&](const GlandSealFlows& f) {
                return f.group == e.group && f.seal == e.seal;
            });
            if (seal == s.seals.end()) seal = s.seals.insert(s.seals.end(), {e.group, e.seal});
            if (e.outermost) seal->outward = e.g;
            if (e.innermost) seal->inward = -e.g;
        }
        if (e.header >= 0) {
            const Node& from = m_nodes[e.inner];
            s.orifices.push_back({from.group, from.chamber, m_headers[e.header].def->id, e.g,
                               from.p - m_nodes[e.outer].p});
        }
    }
    airSide(s);
    if (s.converged && !finiteAnswer(s)) {
        s.converged = false;
        s.messages.push_back({std::nullopt, Seal::Front, -1, QString(),
                              QStringLiteral("Решение не найдено: расчёт дал бесконечное или нечисловое значение — "
                                             "проверьте геометрию отсеков и давления")});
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
