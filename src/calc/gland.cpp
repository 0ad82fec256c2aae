#include "calc/gland.h"

#include "calc/chamber_state.h"
#include "calc/leakage.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The imbalance a solution may keep, relative to the largest section flow, and the one Newton's
// method aims at so that the approximate Jacobian still lands well inside it.
constexpr double kTolerance = 1e-9;
constexpr double kNewtonTarget = 1e-12;
constexpr int kMaxNewton = 200;
constexpr int kMaxSweeps = 60;
// Evaluations of the whole network a solve may spend: a network that needs more (only ever one the
// fallback struggles with) is reported instead of keeping the window waiting.
constexpr int kMaxEvaluations = 20000;
// Pressures closer than this (relative) are equal: the flow between them, which falls as the
// square root of the difference, is below what doubles resolve.
constexpr double kTieBand = 1e-12;

enum class Kind { Fixed, Closed, OnHeader };

struct Node {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    int chamber = -1; // -1: the steam in front of the seal
    Kind kind = Kind::Fixed;
    int header = -1;  // OnHeader: index into the headers
    int unknown = -1; // index of the pressure among the unknowns (closed, or a free header's member)
    double pFixed = 0;            // bar
    double hGiven = kNaN;         // J/kg where the typed state gives it
    std::vector<int> edges;
    // The evaluation's values.
    double p = 0, h = kNaN, hLast = kNaN;
    double inflow = 0, inflowH = 0, outflow = 0;
    bool needsState = false; // sends steam on with no state of its own and none entering
};

struct Edge {
    int inner, outer; // nodes; the flow is counted positive from inner to outer
    TSealGeometry geometry;
    double coefficient; // ky µy π d δ 1e-6
    double fins;
    bool conducts;
    Group group;
    Seal seal;
    int section;
    // The evaluation's values.
    double g = 0;           // kg/s
    double dInner = 0, dOuter = 0; // dg / d ln p of either node (approximate)
    bool failed = false;
};

struct Header {
    const GlandHeader* def;
    std::vector<int> members;
    int unknown = -1;
    double hSupply = kNaN; // J/kg of the steam it feeds (fixed header with a state)
    // The evaluation's values.
    double supply = 0, intake = 0, intakeH = 0, hFed = kNaN;
};

// dψ/dr of the flow function ψ(r) = G / (ky µy π d δ sqrt(p1/v1)), and ψ itself.
struct Psi {
    double value, slope;
};
Psi psi(LeakageModel model, double r, double Z) {
    // ψ falls to 0 as sqrt(1 - r) at equal pressures: its slope is bounded there so that a tie
    // still gives Newton's method a finite, very steep step.
    constexpr double kFloor = 1e-9;
    if (model == LeakageModel::Smooth) {
        const double star = smoothChokingRatio(Z);
        if (r < star) return {std::sqrt((1 - star * star) / (Z - std::log(star))), 0};
        const double d = Z - std::log(r);
        const double phi = (1 - r * r) / d;
        const double dphi = (-2 * r * d + (1 - r * r) / r) / (d * d);
        const double value = std::sqrt(std::max(phi, 0.0));
        return {value, dphi / (2 * std::max(value, kFloor))};
    }
    if (model == LeakageModel::Critical && r < criticalPressureRatio(Z)) return {std::sqrt(1 / (Z + 1.5)), 0};
    const double value = std::sqrt(std::max((1 - r * r) / Z, 0.0));
    return {value, -r / (Z * std::max(value, kFloor))};
}

QString where(const Node& n) {
    return QStringLiteral("%1, %2").arg(groupTitle(n.group), sealTitle(n.seal));
}

class Network {
public:
    explicit Network(const Project& project) : m_project(project), m_model(project.leakageModel) {}

    bool build();
    void solve();
    GlandSolution result() const;

private:
    void fail(const Node* node, const QString& text, const QString& header = {}) {
        GlandMessage m;
        if (node) {
            m.group = node->group;
            m.seal = node->seal;
            m.chamber = node->chamber;
        }
        m.header = header;
        m.text = text;
        m_messages.push_back(m);
    }
    void failHeader(const Header& h, const QString& text) {
        fail(nullptr, QStringLiteral("Коллектор «%1»: %2").arg(headerName(h), text), h.def->id);
    }
    static QString headerName(const Header& h) { return headerTitle(*h.def); }
    static QString chamberName(const Node& n) {
        return QStringLiteral("%1, камера %2").arg(where(n)).arg(n.chamber + 1);
    }

    bool addSeal(Group g, Seal seal, int first, int count, const InletState& inlet);
    bool checkConnected();
    void initialGuess();
    double pressureOf(const Node& n, const std::vector<double>& x) const;
    void evaluate(const std::vector<double>& x);
    void flowOut(Node& n, int self);
    void tieSlopes();
    void snapTies();
    void processHeader(Header& header);
    double imbalance(int u) const;
    double largestFlow() const;
    double largestImbalance() const;
    bool newtonStep(std::vector<double>& x);
    void sweep(std::vector<double>& x);
    bool checkSolution();
    QString feedWithoutState(const Header& h) const;
    double localBalance(int self, double p) const;
    bool checkJumps();

    const Project& m_project;
    LeakageModel m_model;
    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::vector<Header> m_headers;
    std::vector<int> m_closed; // node of each closed unknown, in chain order
    std::vector<int> m_free;   // header of each free-header unknown (after the closed ones)
    std::vector<double> m_x;   // ln p (bar) of the unknowns
    std::vector<int> m_order;
    std::vector<GlandMessage> m_messages;
    std::vector<const Node*> m_jumps; // where a balance changes sign across the critical jump
    int m_iterations = 0;
    int m_evaluations = 0;
    bool m_converged = false;
};

bool Network::addSeal(Group g, Seal seal, int first, int count, const InletState& inlet) {
    const ProjectGroup& group = m_project.group(g);
    Node in;
    in.group = g;
    in.seal = seal;
    in.pFixed = inlet.p;
    if (inlet.t || inlet.x) {
        const double T = inlet.t.value_or(0) != 0 ? *inlet.t : wspTSP(inlet.p * kPa) - kKelvin;
        in.hGiven = wspHPTX(inlet.p * kPa, T + kKelvin, inlet.x.value_or(0));
        if (!std::isfinite(in.hGiven)) {
            fail(&in, QStringLiteral("%1: состояние пара перед уплотнением вне области расчёта").arg(where(in)));
            return false;
        }
    }
    int previous = int(m_nodes.size());
    m_nodes.push_back(in);
    bool ok = true;
    for (int c = first; c < first + count; ++c) {
        const ChamberNode& chamber = group.chambers[c];
        Node n;
        n.group = g;
        n.seal = seal;
        n.chamber = c;
        if (chamber.connection == ChamberConnection::Closed) {
            n.kind = Kind::Closed;
            n.unknown = int(m_closed.size());
            m_closed.push_back(int(m_nodes.size()));
        } else if (chamber.connection == ChamberConnection::Header) {
            n.kind = Kind::OnHeader;
            const auto it = std::find_if(m_headers.begin(), m_headers.end(),
                                         [&](const Header& h) { return h.def->id == chamber.header; });
            if (it == m_headers.end()) {
                fail(&n, QStringLiteral("%1: подключена к коллектору «%2», которого нет в проекте")
                             .arg(chamberName(n), chamber.header));
                ok = false;
            } else {
                n.header = int(it - m_headers.begin());
                it->members.push_back(int(m_nodes.size()));
            }
        } else {
            const ChamberReading reading = readChamberText(chamber.text);
            if (reading.empty) {
                fail(&n, QStringLiteral("%1: состояние не задано").arg(chamberName(n)));
                ok = false;
            } else if (!reading.values[0] || !reading.values[1] || !reading.values[2]) {
                fail(&n, QStringLiteral("%1: %2, «%3»").arg(chamberName(n), kInputError, chamber.text));
                ok = false;
            } else {
                const double p = *reading.values[0], t = *reading.values[1], x = *reading.values[2];
                n.pFixed = p;
                if (t != 0 || x != 0) {
                    const double T = t != 0 ? t : wspTSP(p * kPa) - kKelvin;
                    n.hGiven = wspHPTX(p * kPa, T + kKelvin, x);
                    if (!std::isfinite(n.hGiven)) {
                        fail(&n, QStringLiteral("%1: состояние «%2» вне области расчёта")
                                     .arg(chamberName(n), chamber.text));
                        ok = false;
                    }
                }
            }
        }
        const int self = int(m_nodes.size());
        m_nodes.push_back(n);
        const TSealGeometry r = c < int(group.sections.size()) ? group.sections[c] : TSealGeometry{};
        Edge e;
        e.inner = previous;
        e.outer = self;
        e.geometry = r;
        e.coefficient = r.KY * r.MuY * 3.1416 * r.ShaftDiameter * r.Clearance * 1e-6;
        e.fins = r.FinCount;
        // A section without fins or with a non-positive passage carries nothing the formula gives.
        e.conducts = e.fins > 0 && std::isfinite(e.fins) && e.coefficient > 0 && std::isfinite(e.coefficient);
        e.group = g;
        e.seal = seal;
        e.section = c;
        m_nodes[previous].edges.push_back(int(m_edges.size()));
        m_nodes[self].edges.push_back(int(m_edges.size()));
        m_edges.push_back(e);
        previous = self;
    }
    return ok;
}

bool Network::build() {
    for (const GlandHeader& h : m_project.headers) {
        Header header;
        header.def = &h;
        if (h.t || h.x) {
            const double p = h.p.value_or(0);
            const double T = h.t.value_or(0) != 0 ? *h.t : wspTSP(p * kPa) - kKelvin;
            header.hSupply = wspHPTX(p * kPa, T + kKelvin, h.x.value_or(0));
        }
        m_headers.push_back(header);
    }
    bool ok = true;
    for (Group g : kGroups) {
        const ProjectGroup& group = m_project.group(g);
        if (!group.present) continue;
        const int F = std::max(group.front, 0), B = std::max(group.back, 0);
        if (int(group.chambers.size()) < F + B) {
            Node n;
            n.group = g;
            fail(&n, QStringLiteral("%1: в проекте меньше камер, чем в схеме").arg(groupTitle(g)));
            return false;
        }
        ok = addSeal(g, Seal::Front, 0, F, group.frontInlet) && ok;
        ok = addSeal(g, Seal::Back, F, B, group.backInlet) && ok;
    }
    for (Header& h : m_headers) {
        if (h.members.empty()) continue;
        if (!h.def->free) {
            if (!h.def->p || !(*h.def->p > 0)) {
                // Nothing of its steam can be said at such a pressure.
                failHeader(h, QStringLiteral("давление должно быть больше нуля"));
                ok = false;
            } else if (const auto fault = headerSteamFault(h.def->p, h.def->t, h.def->x)) {
                failHeader(h, *fault);
                ok = false;
            } else if ((h.def->t || h.def->x) && !std::isfinite(h.hSupply)) {
                failHeader(h, QStringLiteral("состояние подаваемого пара вне области расчёта"));
                ok = false;
            }
            continue;
        }
        h.unknown = int(m_closed.size() + m_free.size());
        m_free.push_back(int(&h - m_headers.data()));
    }
    for (Node& n : m_nodes)
        if (n.kind == Kind::OnHeader && n.header >= 0) n.unknown = m_headers[n.header].unknown;
    return ok && checkConnected();
}

// Every closed chamber and free header must reach a given pressure through sections that carry
// steam, or its pressure is anything at all.
bool Network::checkConnected() {
    const int unknowns = int(m_closed.size() + m_free.size());
    std::vector<int> parent(unknowns);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int u) {
        while (parent[u] != u)
            u = parent[u] = parent[parent[u]];
        return u;
    };
    std::vector<bool> anchored(unknowns, false);
    for (const Edge& e : m_edges) {
        if (!e.conducts) continue;
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        if (a >= 0 && b >= 0) parent[root(a)] = root(b);
    }
    for (const Edge& e : m_edges) {
        if (!e.conducts) continue;
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        if (a >= 0 && b < 0) anchored[root(a)] = true;
        if (b >= 0 && a < 0) anchored[root(b)] = true;
    }
    std::vector<bool> told(unknowns, false);
    bool ok = true;
    for (int u = 0; u < unknowns; ++u) {
        const int r = root(u);
        if (anchored[r]) continue;
        ok = false;
        if (u < int(m_closed.size())) {
            const Node& n = m_nodes[m_closed[u]];
            fail(&n, QStringLiteral("%1: камера закрыта, но ни через один отсек с гребнями не связана с заданным "
                                    "давлением; задайте её состояние или подключите к коллектору")
                         .arg(chamberName(n)));
        } else if (!told[r]) {
            failHeader(m_headers[m_free[u - m_closed.size()]],
                       QStringLiteral("свободный коллектор ни через один отсек с гребнями не связан с заданным "
                                      "давлением; задайте его давление"));
        }
        told[r] = true;
    }
    return ok;
}

double Network::pressureOf(const Node& n, const std::vector<double>& x) const {
    if (n.unknown >= 0) return std::exp(x[n.unknown]);
    if (n.kind == Kind::OnHeader) return *m_headers[n.header].def->p;
    return n.pFixed;
}

// A start the solve need not be near: free headers at the geometric mean of the given pressures
// around them, closed chambers between the known pressures of their seal with p² falling in step
// with the fins, as in a labyrinth of equal sections.
void Network::initialGuess() {
    m_x.assign(m_closed.size() + m_free.size(), 0.0);
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const Node& n : m_nodes)
        if (n.unknown < 0) {
            const double p = n.kind == Kind::OnHeader ? *m_headers[n.header].def->p : n.pFixed;
            if (p > 0) {
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
        }
    if (!(hi > 0)) lo = hi = 1;
    for (int f = 0; f < int(m_free.size()); ++f) {
        const Header& h = m_headers[m_free[f]];
        double sum = 0;
        int count = 0;
        for (int m : h.members)
            for (int e : m_nodes[m].edges) {
                const Edge& edge = m_edges[e];
                const Node& other = m_nodes[edge.inner == m ? edge.outer : edge.inner];
                if (other.unknown < 0) {
                    const double p = pressureOf(other, m_x);
                    if (p > 0) {
                        sum += std::log(p);
                        ++count;
                    }
                }
            }
        m_x[h.unknown] = count ? sum / count : std::log(std::sqrt(lo * hi));
    }
    // Along each seal (nodes are stored seal by seal, inlet first) between known pressures.
    for (std::size_t start = 0; start < m_nodes.size();) {
        std::size_t end = start + 1;
        while (end < m_nodes.size() && m_nodes[end].chamber >= 0)
            ++end;
        for (std::size_t i = start; i < end; ++i) {
            if (m_nodes[i].kind == Kind::Closed) continue;
            std::size_t j = i + 1;
            while (j < end && m_nodes[j].kind == Kind::Closed)
                ++j;
            const double pa = std::max(pressureOf(m_nodes[i], m_x), lo * 1e-3);
            const double pb = j < end ? std::max(pressureOf(m_nodes[j], m_x), lo * 1e-3) : pa;
            double total = 0;
            for (std::size_t k = i + 1; k <= std::min(j, end - 1); ++k)
                total += std::max(m_edges[m_nodes[k].edges.front()].fins, 1.0);
            double walked = 0;
            for (std::size_t k = i + 1; k < j; ++k) {
                walked += std::max(m_edges[m_nodes[k].edges.front()].fins, 1.0);
                const double s = j < end && total > 0 ? walked / total : 0;
                m_x[m_nodes[k].unknown] = 0.5 * std::log(pa * pa + (pb * pb - pa * pa) * s);
            }
            i = j - 1;
        }
        start = end;
    }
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
    for (Node& n : m_nodes)
        n.hLast = std::isfinite(n.hGiven) ? n.hGiven : hStart;
}

// Sends the node's steam into every lower-pressure neighbour, its enthalpy being settled.
void Network::flowOut(Node& n, int self) {
    n.outflow = 0;
    n.needsState = false;
    for (int ei : n.edges) {
        Edge& e = m_edges[ei];
        const bool inner = e.inner == self;
        Node& other = m_nodes[inner ? e.outer : e.inner];
        if (!e.conducts || !(n.p > other.p) || other.p > n.p * (1 - kTieBand)) continue;
        if (!std::isfinite(n.h)) n.needsState = true;
        const double h = std::isfinite(n.h) ? n.h : n.hLast;
        const TSealGeometry& r = e.geometry;
        const double v = wspVPH(n.p * kPa, h);
        double g = sectionFlow(m_model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v, n.p * kPa, other.p * kPa,
                               r.FinCount)
                       .g;
        if (g < 0 || !std::isfinite(g)) {
            e.failed = true;
            g = 0;
        }
        const double ratio = other.p / n.p;
        const Psi s = psi(m_model, ratio, e.fins);
        const double a = s.value > 0 ? g / s.value : 0;
        // With p·v nearly constant along the throttling, sqrt(p1/v1) grows as p1.
        const double dUp = a * (s.value - ratio * s.slope), dDown = a * ratio * s.slope;
        e.g = inner ? g : -g;
        e.dInner = inner ? dUp : -dDown;
        e.dOuter = inner ? dDown : -dUp;
        n.outflow += g;
        other.inflow += g;
        other.inflowH += g * h;
    }
}

// Equal pressures pass nothing, but the flow rises steeply either way: Newton's method is given
// that slope, taken just outside the tie.
void Network::tieSlopes() {
    for (Edge& e : m_edges) {
        const Node& a = m_nodes[e.inner];
        const Node& b = m_nodes[e.outer];
        if (!e.conducts || e.g != 0 || !(a.p > 0) || !(b.p > 0)) continue;
        if (std::fabs(a.p - b.p) > kTieBand * std::max(a.p, b.p)) continue;
        const TSealGeometry& r = e.geometry;
        const double v = wspVPH(a.p * kPa, a.hLast);
        const double unit = sectionFlow(m_model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v, a.p * kPa, 0,
                                        r.FinCount)
                                .g /
                            psi(m_model, 0, e.fins).value;
        if (!(unit > 0) || !std::isfinite(unit)) continue;
        const double ratio = 1 - kTieBand;
        const Psi s = psi(m_model, ratio, e.fins);
        e.dInner = unit * (s.value - ratio * s.slope);
        e.dOuter = unit * ratio * s.slope;
    }
}

void Network::processHeader(Header& header) {
    header.supply = header.intake = header.intakeH = 0;
    std::vector<double> fed(header.members.size(), 0.0);
    // Members that take no steam from the header first: their own mixes make the intake.
    for (std::size_t i = 0; i < header.members.size(); ++i) {
        Node& n = m_nodes[header.members[i]];
        n.h = n.inflow > 0 ? n.inflowH / n.inflow : kNaN;
        if (!std::isfinite(n.h)) n.h = std::isfinite(header.hSupply) ? header.hSupply : n.hLast;
        flowOut(n, header.members[i]);
        n.needsState = false;
        fed[i] = n.outflow - n.inflow;
        if (fed[i] <= 0) {
            header.intake -= fed[i];
            header.intakeH -= fed[i] * n.h;
        }
    }
    double hFed = header.hSupply;
    if (header.def->free || !std::isfinite(hFed)) {
        if (header.intake > 0)
            hFed = header.intakeH / header.intake;
        else if (!std::isfinite(hFed))
            hFed = m_nodes[header.members.front()].h;
    }
    header.hFed = hFed;
    for (std::size_t i = 0; i < header.members.size(); ++i) {
        if (fed[i] <= 0) continue;
        Node& n = m_nodes[header.members[i]];
        // The mix depends on what flows on, which depends weakly on the mix: a few passes settle it.
        for (int pass = 0; pass < 20; ++pass) {
            const double h = (n.inflowH + fed[i] * hFed) / (n.inflow + fed[i]);
            const double before = n.h;
            n.h = h;
            // Undo this member's previous sends before sending again.
            for (int ei : n.edges) {
                Edge& e = m_edges[ei];
                const bool inner = e.inner == header.members[i];
                Node& other = m_nodes[inner ? e.outer : e.inner];
                const double g = inner ? e.g : -e.g;
                if (g > 0 && other.p < n.p) {
                    other.inflow -= g;
                    other.inflowH -= g * before;
                }
            }
            flowOut(n, header.members[i]);
            fed[i] = std::max(n.outflow - n.inflow, 0.0);
            if (std::fabs(n.h - before) <= 1e-13 * std::fabs(n.h)) break;
        }
        header.supply += fed[i];
    }
}

void Network::evaluate(const std::vector<double>& x) {
    ++m_evaluations;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        n.p = pressureOf(n, x);
        n.inflow = n.inflowH = n.outflow = 0;
        n.h = kNaN;
        n.needsState = false;
    }
    for (Edge& e : m_edges) {
        e.g = e.dInner = e.dOuter = 0;
        e.failed = false;
    }
    m_order.resize(m_nodes.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return m_nodes[a].p > m_nodes[b].p; });
    std::vector<bool> headerDone(m_headers.size(), false);
    for (int i : m_order) {
        Node& n = m_nodes[i];
        if (n.kind == Kind::OnHeader) {
            if (!headerDone[n.header]) processHeader(m_headers[n.header]);
            headerDone[n.header] = true;
            continue;
        }
        if (std::isfinite(n.hGiven)) {
            n.h = n.hGiven;
        } else if (n.inflow > 0) {
            n.h = n.inflowH / n.inflow;
        }
        flowOut(n, i);
    }
    // A closed chamber nothing enters holds the steam of a neighbour it reaches, the inner first.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            Node& n = m_nodes[i];
            if (n.kind != Kind::Closed || std::isfinite(n.h)) continue;
            for (int ei : n.edges) {
                const Edge& e = m_edges[ei];
                const Node& other = m_nodes[e.inner == int(i) ? e.outer : e.inner];
                if (e.conducts && std::isfinite(other.h)) {
                    n.h = other.h;
                    moved = true;
                    break;
                }
            }
        }
    }
    tieSlopes();
    for (Node& n : m_nodes)
        if (std::isfinite(n.h)) n.hLast = n.h;
}

double Network::imbalance(int u) const {
    if (u < int(m_closed.size())) {
        const Node& n = m_nodes[m_closed[u]];
        return n.inflow - n.outflow;
    }
    const Header& h = m_headers[m_free[u - m_closed.size()]];
    return h.intake - h.supply;
}

double Network::largestFlow() const {
    double g = 0;
    for (const Edge& e : m_edges)
        g = std::max(g, std::fabs(e.g));
    return g;
}

double Network::largestImbalance() const {
    double worst = 0;
    for (int u = 0; u < int(m_x.size()); ++u)
        worst = std::max(worst, std::fabs(imbalance(u)));
    return worst;
}

// One damped Newton step on ln p. The Jacobian is tridiagonal over the closed chambers (they are
// numbered along their seals) bordered by the free headers, and is solved as such.
bool Network::newtonStep(std::vector<double>& x) {
    const int n = int(m_closed.size()), m = int(m_free.size()), size = n + m;
    std::vector<double> sub(n, 0), diag(n, 0), sup(n, 0), f(size);
    std::vector<double> B(std::size_t(n) * m, 0), C(std::size_t(m) * n, 0), D(std::size_t(m) * m, 0);
    for (int u = 0; u < size; ++u)
        f[u] = imbalance(u);
    // d(balance of node a's unknown) / d(ln p of node b's unknown)
    const auto add = [&](int rowNode, int colNode, double value) {
        const int r = m_nodes[rowNode].unknown, c = m_nodes[colNode].unknown;
        if (r < 0 || c < 0 || value == 0) return;
        if (r < n && c < n) {
            if (c == r) diag[r] += value;
            else if (c == r - 1) sub[r] += value;
            else if (c == r + 1) sup[r] += value;
        } else if (r < n) {
            B[std::size_t(r) * m + (c - n)] += value;
        } else if (c < n) {
            C[std::size_t(r - n) * n + c] += value;
        } else {
            D[std::size_t(r - n) * m + (c - n)] += value;
        }
    };
    for (const Edge& e : m_edges) {
        if (e.g == 0 && e.dInner == 0 && e.dOuter == 0) continue;
        // The outer node gains g, the inner loses it.
        add(e.outer, e.inner, e.dInner);
        add(e.outer, e.outer, e.dOuter);
        add(e.inner, e.inner, -e.dInner);
        add(e.inner, e.outer, -e.dOuter);
    }
    // Thomas over the tridiagonal part for the right-hand side -f and the border's columns.
    const int cols = m + 1;
    std::vector<double> Y(std::size_t(n) * cols);
    for (int r = 0; r < n; ++r) {
        Y[std::size_t(r) * cols] = -f[r];
        for (int c = 0; c < m; ++c)
            Y[std::size_t(r) * cols + 1 + c] = B[std::size_t(r) * m + c];
    }
    std::vector<double> cp(n, 0);
    for (int r = 0; r < n; ++r) {
        const double pivot = diag[r] - (r > 0 ? sub[r] * cp[r - 1] : 0);
        if (!(std::fabs(pivot) > 0) || !std::isfinite(pivot)) return false;
        cp[r] = sup[r] / pivot;
        for (int c = 0; c < cols; ++c) {
            double& y = Y[std::size_t(r) * cols + c];
            if (r > 0) y -= sub[r] * Y[std::size_t(r - 1) * cols + c];
            y /= pivot;
        }
    }
    for (int r = n - 2; r >= 0; --r)
        for (int c = 0; c < cols; ++c)
            Y[std::size_t(r) * cols + c] -= cp[r] * Y[std::size_t(r + 1) * cols + c];
    // The free headers: (D - C T⁻¹B) z = -f₂ - C T⁻¹(-f₁), by elimination with pivoting.
    std::vector<double> S(std::size_t(m) * cols);
    for (int r = 0; r < m; ++r) {
        S[std::size_t(r) * cols] = -f[n + r];
        for (int c = 0; c < m; ++c)
            S[std::size_t(r) * cols + 1 + c] = D[std::size_t(r) * m + c];
        for (int k = 0; k < n; ++k) {
            const double ck = C[std::size_t(r) * n + k];
            if (ck == 0) continue;
            for (int c = 0; c < cols; ++c)
                S[std::size_t(r) * cols + c] -= ck * Y[std::size_t(k) * cols + c];
        }
    }
    std::vector<double> z(m, 0);
    {
        std::vector<int> perm(m);
        std::iota(perm.begin(), perm.end(), 0);
        for (int k = 0; k < m; ++k) {
            int best = k;
            for (int r = k + 1; r < m; ++r)
                if (std::fabs(S[std::size_t(perm[r]) * cols + 1 + k]) >
                    std::fabs(S[std::size_t(perm[best]) * cols + 1 + k]))
                    best = r;
            std::swap(perm[k], perm[best]);
            const double pivot = S[std::size_t(perm[k]) * cols + 1 + k];
            if (!(std::fabs(pivot) > 0) || !std::isfinite(pivot)) return false;
            for (int r = k + 1; r < m; ++r) {
                const double factor = S[std::size_t(perm[r]) * cols + 1 + k] / pivot;
                if (factor == 0) continue;
                for (int c = 0; c < cols; ++c)
                    S[std::size_t(perm[r]) * cols + c] -= factor * S[std::size_t(perm[k]) * cols + c];
            }
        }
        for (int k = m - 1; k >= 0; --k) {
            double v = S[std::size_t(perm[k]) * cols];
            for (int c = k + 1; c < m; ++c)
                v -= S[std::size_t(perm[k]) * cols + 1 + c] * z[c];
            z[k] = v / S[std::size_t(perm[k]) * cols + 1 + k];
        }
    }
    std::vector<double> dx(size);
    for (int r = 0; r < n; ++r) {
        double v = Y[std::size_t(r) * cols];
        for (int c = 0; c < m; ++c)
            v -= Y[std::size_t(r) * cols + 1 + c] * z[c];
        dx[r] = v;
    }
    for (int c = 0; c < m; ++c)
        dx[n + c] = z[c];
    double longest = 0;
    for (double d : dx) {
        if (!std::isfinite(d)) return false;
        longest = std::max(longest, std::fabs(d));
    }
    // A step of more than a factor e² in any pressure is cut to that.
    const double scale = longest > 2 ? 2 / longest : 1;
    const auto norm = [&] {
        double s = 0;
        for (int u = 0; u < size; ++u)
            s += imbalance(u) * imbalance(u);
        return s;
    };
    const double before = norm();
    std::vector<double> trial(size);
    for (double t = scale; t > 1e-6; t /= 2) {
        for (int u = 0; u < size; ++u)
            trial[u] = x[u] + t * dx[u];
        evaluate(trial);
        if (norm() < before * (1 - 1e-4 * t) || norm() == 0) {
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
    lo -= 1e-9;
    hi += 1e-9;
    m_jumps.clear();
    for (int u = 0; u < int(x.size()) && m_evaluations < kMaxEvaluations; ++u) {
        // Unknowns already balanced stay as they are.
        if (std::fabs(imbalance(u)) <= kNewtonTarget * largestFlow()) continue;
        double a = lo, b = hi;
        x[u] = a;
        evaluate(x);
        double fa = imbalance(u);
        x[u] = b;
        evaluate(x);
        double fb = imbalance(u);
        if (fa <= 0) {
            x[u] = a;
        } else if (fb >= 0) {
            x[u] = b;
        } else {
            // Regula falsi, Illinois variant: the balance falls as the unknown's pressure rises.
            int side = 0;
            for (int i = 0; i < 200 && b - a > 1e-15 * std::max(1.0, std::fabs(a)); ++i) {
                double c = (a * fb - b * fa) / (fb - fa);
                if (!(c > a && c < b)) c = a / 2 + b / 2;
                x[u] = c;
                evaluate(x);
                const double fc = imbalance(u);
                if (fc == 0) {
                    a = b = c;
                    break;
                }
                if (fc > 0) {
                    a = c;
                    fa = fc;
                    if (side == 1) fb /= 2;
                    side = 1;
                } else {
                    b = c;
                    fb = fc;
                    if (side == -1) fa /= 2;
                    side = -1;
                }
            }
            x[u] = a / 2 + b / 2;
            evaluate(x);
            const double scale = std::max(largestFlow(), 1e-300);
            // Only the critical model's flows jump; a jump is a few per cent of a section's flow.
            if (m_model == LeakageModel::Critical && std::fabs(fa) > 1e-4 * scale && std::fabs(fb) > 1e-4 * scale &&
                b - a <= 1e-12 * std::max(1.0, std::fabs(a))) {
                if (u < int(m_closed.size())) m_jumps.push_back(&m_nodes[m_closed[u]]);
                else m_jumps.push_back(nullptr);
            }
        }
        evaluate(x);
    }
}

void Network::solve() {
    initialGuess();
    std::vector<double> x = m_x;
    evaluate(x);
    int sweeps = 0;
    for (m_iterations = 0; m_iterations < kMaxNewton && m_evaluations < kMaxEvaluations; ++m_iterations) {
        const double scale = largestFlow();
        const double worst = largestImbalance();
        if (worst <= kNewtonTarget * scale) break;
        if (newtonStep(x)) continue;
        if (largestImbalance() <= kTolerance * largestFlow()) break; // as close as doubles get
        if (++sweeps > kMaxSweeps) break;
        sweep(x);
        if (!m_jumps.empty() && largestImbalance() > kTolerance * largestFlow()) break;
    }
    m_x = x;
    evaluate(m_x);
    snapTies();
    m_converged = largestImbalance() <= kTolerance * largestFlow() && checkSolution() && checkJumps();
    if (!m_converged && m_messages.empty()) {
        if (!m_jumps.empty()) {
            for (const Node* n : m_jumps) {
                const QString what = n ? chamberName(*n) : QStringLiteral("Свободный коллектор");
                QString text = QStringLiteral("%1: баланс пара не сходится ни при каком давлении").arg(what);
                if (m_model == LeakageModel::Critical)
                    text += QStringLiteral(" — расход отсека скачком меняется на границе критического режима; "
                                           "выберите модель «с плавным запиранием»");
                fail(n, text);
            }
        } else {
            fail(nullptr, QStringLiteral("Система уплотнений: решение не найдено за %1 итераций (небаланс %2 кг/с)")
                              .arg(m_iterations)
                              .arg(formatReading(largestImbalance())));
        }
    }
}

// A closed chamber that settles at a neighbour's pressure (a dead end, or between equal ones)
// takes exactly that pressure, so that F5 on the written states sees the tie too.
void Network::snapTies() {
    bool moved = true;
    for (int pass = 0; moved && pass < int(m_nodes.size()); ++pass) {
        moved = false;
        for (const Edge& e : m_edges) {
            if (!e.conducts) continue;
            for (const auto& [a, b] : {std::pair{e.inner, e.outer}, std::pair{e.outer, e.inner}}) {
                Node& n = m_nodes[a];
                const Node& other = m_nodes[b];
                if (n.kind != Kind::Closed || n.p == other.p || !(other.p > 0)) continue;
                if (std::fabs(n.p - other.p) > kTieBand * std::max(n.p, other.p)) continue;
                m_x[n.unknown] = std::log(other.p);
                n.p = other.p;
                moved = true;
            }
        }
    }
    if (moved) {
        // Pressures are now exact copies; the evaluation takes them as they stand.
        std::vector<double> exact(m_nodes.size());
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            exact[i] = m_nodes[i].p;
        evaluate(m_x);
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            m_nodes[i].p = exact[i];
    }
}

// A closed chamber's balance at pressure p, everything else as it stands.
double Network::localBalance(int self, double p) const {
    const Node& n = m_nodes[self];
    double f = 0;
    for (int ei : n.edges) {
        const Edge& e = m_edges[ei];
        const Node& other = m_nodes[e.inner == self ? e.outer : e.inner];
        if (!e.conducts) continue;
        const TSealGeometry& r = e.geometry;
        if (other.p > p)
            f += sectionFlow(m_model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, wspVPH(other.p * kPa, other.h),
                             other.p * kPa, p * kPa, r.FinCount)
                     .g;
        else if (p > other.p)
            f -= sectionFlow(m_model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, wspVPH(p * kPa, n.h), p * kPa,
                             other.p * kPa, r.FinCount)
                     .g;
    }
    return f;
}

// Under the critical model a section's flow jumps up as its pressure ratio rises past the
// critical one, so a chamber's balance can jump from taking too little to taking too much: then
// it has a balance on either side of the jump, and no single answer.
bool Network::checkJumps() {
    if (m_model != LeakageModel::Critical) return true;
    bool ok = true;
    for (int self : m_closed) {
        const Node& n = m_nodes[self];
        double lo = std::numeric_limits<double>::infinity(), hi = 0;
        for (int ei : n.edges) {
            const Edge& e = m_edges[ei];
            if (!e.conducts) continue;
            const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
        bool ambiguous = false;
        for (int ei : n.edges) {
            const Edge& e = m_edges[ei];
            const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
            if (!e.conducts || !(q > 0)) continue;
            const double ratio = criticalPressureRatio(e.fins);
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

// What a converged network still cannot be: a header feeding steam it has no state for, a typed
// chamber passing on steam of no state, a section the formula gives no flow for.
bool Network::checkSolution() {
    bool ok = true;
    const double tolerance = kTolerance * largestFlow();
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
    // Every state the solve writes must read back: below the triple point no steam state has so
    // low an enthalpy as a wet mix may bring.
    const auto hasProperties = [](double p, double h) {
        return std::isfinite(wspTPH(p * kPa, h)) && std::isfinite(wspVPH(p * kPa, h));
    };
    for (const Node& n : m_nodes) {
        if (n.chamber < 0 || !std::isfinite(n.h) || (n.kind == Kind::OnHeader && n.header < 0)) continue;
        const bool written = n.kind != Kind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0);
        if (!written || hasProperties(n.p, n.h)) continue;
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
    for (const Edge& e : m_edges)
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
        for (int ei : m_nodes[member].edges) {
            const Edge& e = m_edges[ei];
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
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        if (n.chamber < 0) continue;
        const ChamberNode& chamber = m_project.group(n.group).chambers[n.chamber];
        GlandChamberState c;
        c.group = n.group;
        c.chamber = n.chamber;
        c.seal = n.seal;
        c.connection = chamber.connection;
        c.header = chamber.header;
        if (n.kind == Kind::OnHeader && n.header < 0) {
            s.chambers.push_back(c);
            continue;
        }
        c.p = n.p;
        if (std::isfinite(n.h)) c.h = n.h / 1000;
        c.solved = n.kind != Kind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0 && c.h);
        if (n.kind == Kind::OnHeader) c.fromHeader = n.outflow - n.inflow;
        s.chambers.push_back(c);
    }
    for (const Header& h : m_headers) {
        GlandHeaderState out;
        out.id = h.def->id;
        out.name = h.def->name;
        out.free = h.def->free;
        out.hasSupplyState = !h.def->free && (h.def->t || h.def->x);
        if (!h.members.empty()) out.p = m_nodes[h.members.front()].p;
        else if (!h.def->free) out.p = h.def->p;
        out.supply = h.supply;
        out.intake = h.intake;
        if (h.intake > 0) out.hIntake = h.intakeH / h.intake / 1000;
        s.headers.push_back(out);
    }
    // Per seal: the outermost and innermost sections (edges are stored seal by seal, inward first).
    for (std::size_t i = 0; i < m_edges.size();) {
        std::size_t j = i;
        while (j + 1 < m_edges.size() && m_edges[j + 1].group == m_edges[i].group &&
               m_edges[j + 1].seal == m_edges[i].seal)
            ++j;
        s.seals.push_back({m_edges[i].group, m_edges[i].seal, m_edges[j].g, -m_edges[i].g});
        i = j + 1;
    }
    return s;
}
} // namespace

bool hasGlandSystem(const Project& project) {
    if (!project.headers.empty()) return true;
    for (const ProjectGroup& g : project.groups)
        if (g.present)
            for (const ChamberNode& c : g.chambers)
                if (c.connection != ChamberConnection::Typed) return true;
    return false;
}

std::optional<QString> headerSteamFault(std::optional<double> p, std::optional<double> t, std::optional<double> x) {
    if (!t && !x) return std::nullopt;
    if (x && (*x < 0 || *x > 1)) return QStringLiteral("степень сухости x должна быть от 0 до 1");
    if (x && *x > 0) return std::nullopt;
    if (!p || !(*p > 0)) return std::nullopt;
    const double ts = wspTSP(*p * kPa) - kKelvin;
    if (!std::isfinite(ts)) return std::nullopt; // above the critical pressure: no water to mistake it for
    if (t && *t > ts) return std::nullopt;
    const QString at = QStringLiteral("температура насыщения при %1 бар — %2 °C").arg(formatReading(*p), formatReading(ts));
    if (!t) return QStringLiteral("x = 0 без t — это вода, а не пар (%1); задайте t выше неё или x больше 0").arg(at);
    return QStringLiteral("t = %1 °C не выше температуры насыщения: это вода, а не пар (%2); задайте t выше неё "
                          "или x больше 0")
        .arg(formatReading(*t), at);
}

GlandSolution solveGland(const Project& project) {
    Network network(project);
    if (network.build()) network.solve();
    GlandSolution s = network.result();
    return s;
}

namespace {
QString stateText(double p, double h, const std::function<QString(double)>& number) {
    const double x = wspXPH(p * kPa, h * 1000);
    if (std::isfinite(x) && x > 0) return number(p) + QStringLiteral(";0;") + number(x);
    return number(p) + QLatin1Char(';') + number(wspTPH(p * kPa, h * 1000) - kKelvin) + QStringLiteral(";0");
}
} // namespace

QString solvedChamberText(double p, double h) {
    // The chamber-text grammar's comma, whatever the locale.
    return stateText(p, h, [](double v) { return formatShortest(v, QLatin1Char(',')); });
}

QString shownChamberText(const ChamberNode& chamber) {
    if (!chamber.solved || chamber.text != solvedChamberText(chamber.solved->p, chamber.solved->h))
        return chamber.text;
    return stateText(chamber.solved->p, chamber.solved->h, [](double v) { return formatGeneral(v, 4, QLatin1Char(',')); });
}

void applyGlandSolution(Project& project, const GlandSolution& solution) {
    if (!solution.converged) return;
    for (const GlandChamberState& c : solution.chambers) {
        if (!c.solved || !c.p || !c.h) continue;
        ChamberNode& node = project.group(c.group).chambers[c.chamber];
        node.text = solvedChamberText(*c.p, *c.h);
        node.solved = SolvedState{*c.p, *c.h};
    }
}
