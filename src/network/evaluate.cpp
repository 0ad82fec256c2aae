// One evaluation of the network at given pressures: the enthalpy mixing, one pass over the nodes
// from the highest pressure down, the element flows, the residuals and their Jacobian.
#include "network/network.h"

#include "steam/wsp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace network {

namespace {
bool tied(double a, double b) {
    return std::fabs(a - b) <= kTieBand * std::max(a, b);
}

// Two values a pass took and found, the same to what doubles carry through a mix.
bool settled(double taken, double found) {
    return std::isnan(taken) == std::isnan(found) && !(std::fabs(found - taken) > 1e-12 * std::fabs(found));
}

// The state a node sends its steam at, with the volume's slope the Jacobian needs.
void send(Node& n, double h) {
    const WspVolume v = wspVolumePH(n.p * kPa, h);
    n.hSent = h;
    n.vSent = v.v;
    n.dvdpSent = v.dvdp;
}
} // namespace

double Network::pressureOf(const Node& n, const std::vector<double>& x) const {
    if (n.unknown >= 0 && !m_exact.empty() && std::isfinite(m_exact[n.unknown])) return m_exact[n.unknown];
    if (n.unknown >= 0) return std::exp(x[n.unknown]);
    if (n.kind == NodeKind::OnHeader) return *m_headers[n.header].def->p;
    return n.pFixed;
}

void Network::resetFlows(const std::vector<double>& x) {
    ++m_evaluations;
    for (Node& n : m_nodes) {
        n.p = pressureOf(n, x);
        n.inflow = n.inflowH = n.outflow = 0;
        n.h = n.hSent = n.vSent = n.dvdpSent = kNaN;
        n.needsState = false;
    }
    for (Element& e : m_elements) {
        e.g = e.dgdp1 = e.dgdp2 = e.dgdv1 = 0;
        e.fromInner = true;
        e.failed = false;
    }
}

// Sends the node's steam through every element to a lower-pressure neighbour, its enthalpy being
// settled (or, where it has none, the last one it had: what it sends then is reported).
void Network::flowOut(int self) {
    Node& n = m_nodes[self];
    n.outflow = 0;
    n.needsState = false;
    if (n.kind == NodeKind::Hall) return;
    for (int ei : n.elements) {
        Element& e = m_elements[ei];
        const bool inner = e.inner == self;
        Node& other = m_nodes[inner ? e.outer : e.inner];
        if (!e.conducts || !(n.p > other.p) || other.p > n.p * (1 - kTieBand)) continue;
        if (!std::isfinite(n.h)) n.needsState = true;
        const double h = std::isfinite(n.h) ? n.h : n.hLast;
        if (h != n.hSent) send(n, h);
        ElementFlow f = elementFlow(e, m_model, n.p * kPa, n.vSent, other.p * kPa);
        e.failed = f.failed;
        e.fromInner = inner;
        e.g = inner ? f.g : -f.g;
        e.dgdp1 = f.dgdp1;
        e.dgdp2 = f.dgdp2;
        e.dgdv1 = f.dgdv1;
        n.outflow += f.g;
        other.inflow += f.g;
        other.inflowH += f.g * h;
    }
}

// Takes back what the node sent, before it sends again at another enthalpy.
void Network::unsend(int self) {
    const Node& n = m_nodes[self];
    for (int ei : n.elements) {
        const Element& e = m_elements[ei];
        const bool inner = e.inner == self;
        Node& other = m_nodes[inner ? e.outer : e.inner];
        const double g = inner ? e.g : -e.g;
        if (g > 0 && other.p < n.p) {
            other.inflow -= g;
            other.inflowH -= g * n.hSent;
        }
    }
}

// Members that take no steam from the header first: their own mixes make the intake. The header's
// own node takes in all that enters it and sends on at the steam the header feeds.
void Network::takeFromMembers(Header& header, std::vector<double>& fed) {
    for (std::size_t i = 0; i < header.members.size(); ++i) {
        const int self = header.members[i];
        Node& n = m_nodes[self];
        if (n.ofHeader) {
            header.intake += n.inflow;
            header.intakeH += n.inflowH;
            n.h = std::isfinite(header.hFed) ? header.hFed : n.hLast;
            flowOut(self);
            n.needsState = false;
            fed[i] = n.outflow;
            continue;
        }
        n.h = n.inflow > 0 ? n.inflowH / n.inflow : kNaN;
        if (!std::isfinite(n.h)) n.h = std::isfinite(header.hFed) ? header.hFed : n.hLast;
        flowOut(self);
        n.needsState = false;
        fed[i] = n.outflow - n.inflow;
        if (fed[i] <= 0) {
            header.intake -= fed[i];
            header.intakeH -= fed[i] * n.h;
        }
    }
}

// A member the header feeds: its mix depends on what flows on, which depends weakly on the mix;
// a few passes settle it.
void Network::feedMember(Header& header, int self, double& fed) {
    Node& n = m_nodes[self];
    if (n.ofHeader) {
        n.h = header.hFed;
        unsend(self);
        flowOut(self);
        fed = n.outflow;
        header.supply += fed;
        return;
    }
    for (int pass = 0; pass < 20; ++pass) {
        const double before = n.h;
        n.h = (n.inflowH + fed * header.hFed) / (n.inflow + fed);
        unsend(self);
        flowOut(self);
        fed = std::max(n.outflow - n.inflow, 0.0);
        if (std::fabs(n.h - before) <= 1e-13 * std::fabs(n.h)) break;
    }
    header.supply += fed;
}

// What the header's source gives: its state, or the fed steam of the header it draws on (as its
// balance stands, else as that header fed it, else what that one draws on).
double Network::sourceEnthalpy(const Header& header) const {
    if (header.source < 0) return header.hSource;
    const Header& from = m_headers[header.source];
    if (std::isfinite(from.mix.hFed)) return from.mix.hFed;
    return std::isfinite(from.hFed) ? from.hFed : sourceEnthalpy(from);
}

// What a branch draws when its source feeds steam at hSource: a branch this pass has processed
// answers for its flows as they now stand; one it has not, as it stood.
double Network::branchDraw(const Header& branch, double hSource) const {
    if (!branch.done) return std::max(branch.mix.source, 0.0);
    return std::max(mixOf(branch, branch.supply + branchesDraw(branch), hSource).source, 0.0);
}

double Network::branchesDraw(const Header& header) const {
    double drawn = 0;
    for (int b : header.branches)
        drawn += std::max(m_headers[b].mix.source, 0.0);
    return drawn;
}

HeaderMix Network::mixOf(const Header& header, double feed, double hSource) const {
    const double hIntake = header.intake > 0 ? header.intakeH / header.intake : kNaN;
    return mixHeader(header.intake, hIntake, feed, hSource, header.hSet, header.hWater);
}

// The header's balance for its chambers' supply: its branches draw at the steam it feeds, and
// what it feeds shifts with what they draw; a few rounds of arithmetic settle both.
HeaderMix Network::balanceOf(Header& header, double supply) const {
    double hFed = std::isfinite(header.mix.hFed) ? header.mix.hFed : header.hSourceUsed;
    HeaderMix mix;
    for (int round = 0; round < 50; ++round) {
        header.drawn = 0;
        for (int b : header.branches)
            header.drawn += branchDraw(m_headers[b], hFed);
        mix = mixOf(header, supply + header.drawn, header.hSourceUsed);
        if (header.branches.empty() || settled(hFed, mix.hFed)) break;
        hFed = mix.hFed;
    }
    return mix;
}

// The fed steam depends on how much is fed (the mix shifts with the source's share), and that on
// the fed steam (through the volume its chambers pass on): a few passes settle both.
void Network::processFixedHeader(Header& header, std::vector<double>& fed) {
    header.hSourceUsed = sourceEnthalpy(header);
    double feed = 0;
    for (double f : fed)
        feed += std::max(f, 0.0);
    const auto fedOf = [&](const HeaderMix& mix) {
        return std::isfinite(mix.hFed) ? mix.hFed : m_nodes[header.members.front()].h;
    };
    header.mix = balanceOf(header, feed);
    header.hFed = fedOf(header.mix);
    for (int pass = 0; pass < 20; ++pass) {
        header.supply = 0;
        for (std::size_t i = 0; i < header.members.size(); ++i)
            if (fed[i] > 0) feedMember(header, header.members[i], fed[i]);
        header.mix = balanceOf(header, header.supply);
        const double hFed = fedOf(header.mix);
        if (header.supply == 0 || std::fabs(hFed - header.hFed) <= 1e-13 * std::fabs(hFed)) break;
        header.hFed = hFed;
    }
}

void Network::processHeader(Header& header) {
    header.supply = header.intake = header.intakeH = 0;
    std::vector<double> fed(header.members.size(), 0.0);
    if (header.members.empty()) {
        // Only branches draw on it.
        header.hSourceUsed = sourceEnthalpy(header);
        header.mix = balanceOf(header, 0);
        header.hFed = header.mix.hFed;
        return;
    }
    takeFromMembers(header, fed);
    if (!header.def->free) return processFixedHeader(header, fed);
    header.hFed = header.intake > 0 ? header.intakeH / header.intake : m_nodes[header.members.front()].h;
    for (std::size_t i = 0; i < header.members.size(); ++i)
        if (fed[i] > 0) feedMember(header, header.members[i], fed[i]);
}

void Network::settleEnthalpy(int self) {
    Node& n = m_nodes[self];
    if (std::isfinite(n.hGiven))
        n.h = n.hGiven;
    else if (n.inflow > 0)
        n.h = n.inflowH / n.inflow;
}

// A closed chamber nothing enters holds the steam of a neighbour it reaches, the inner first.
void Network::fillDeadEnds() {
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            Node& n = m_nodes[i];
            if (n.kind != NodeKind::Closed || std::isfinite(n.h)) continue;
            for (int ei : n.elements) {
                const Element& e = m_elements[ei];
                const Node& other = m_nodes[e.inner == int(i) ? e.outer : e.inner];
                if (e.conducts && std::isfinite(other.h)) {
                    n.h = other.h;
                    moved = true;
                    break;
                }
            }
        }
    }
}

void Network::evaluate(const std::vector<double>& x) {
    // Headers drawing on one another may be processed before what they draw on: each pass starts
    // from the last one's balances, until the steam every header fed its chambers is what its
    // settled balance feeds.
    for (int pass = 0; pass < 30; ++pass) {
        onePass(x);
        if (!m_branched) break;
        settleBalances();
        if (passSettled()) break;
    }
}

// The headers' balances for the flows as they stand: arithmetic only, no flow changes.
void Network::settleBalances() {
    for (int round = 0; round < 100; ++round) {
        bool moved = false;
        for (Header& h : m_headers) {
            if (h.def->free) continue;
            const HeaderMix mix = mixOf(h, h.supply + branchesDraw(h), sourceEnthalpy(h));
            moved = moved || !settled(h.mix.hFed, mix.hFed) || !settled(h.mix.source, mix.source) ||
                    !settled(h.mix.spill, mix.spill);
            h.mix = mix;
        }
        if (!moved) break;
    }
}

bool Network::passSettled() const {
    for (const Header& h : m_headers)
        if (!h.def->free && !h.members.empty() && std::isfinite(h.mix.hFed) && !settled(h.hFed, h.mix.hFed))
            return false;
    return true;
}

void Network::onePass(const std::vector<double>& x) {
    resetFlows(x);
    for (Header& h : m_headers)
        h.done = false;
    m_order.resize(m_nodes.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return m_nodes[a].p > m_nodes[b].p; });
    std::vector<bool> headerDone(m_headers.size(), false);
    for (int i : m_order) {
        const Node& n = m_nodes[i];
        if (n.kind == NodeKind::OnHeader) {
            if (!headerDone[n.header]) processHeader(m_headers[n.header]);
            headerDone[n.header] = m_headers[n.header].done = true;
            continue;
        }
        settleEnthalpy(i);
        flowOut(i);
    }
    for (std::size_t k = 0; k < m_headers.size(); ++k)
        if (!headerDone[k] && !m_headers[k].def->free) {
            processHeader(m_headers[k]);
            m_headers[k].done = true;
        }
    fillDeadEnds();
    for (Node& n : m_nodes)
        if (std::isfinite(n.h)) n.hLast = n.h;
}

std::vector<double> Network::sentEnthalpies() const {
    std::vector<double> h(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        // What it sent at, where it sent: a dead end sends at its last state before it is filled.
        h[i] = std::isfinite(n.hSent) ? n.hSent : std::isfinite(n.h) ? n.h : n.hLast;
    }
    return h;
}

void Network::evaluateAtEnthalpies(const std::vector<double>& x) {
    const std::vector<double> h = sentEnthalpies();
    resetFlows(x);
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_nodes[i].h = h[i];
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        flowOut(int(i));
}

double Network::residual(int u) const {
    const int header = m_unknownHeader[u];
    if (header < 0) {
        const Node& n = m_nodes[m_unknownNodes[u]];
        return n.inflow - n.outflow;
    }
    double sum = 0;
    for (int m : m_headers[header].members)
        sum += m_nodes[m].inflow - m_nodes[m].outflow;
    return sum;
}

std::vector<double> Network::residuals() const {
    std::vector<double> r(m_unknownNodes.size());
    for (int u = 0; u < unknowns(); ++u)
        r[u] = residual(u);
    return r;
}

double Network::largestFlow() const {
    double g = 0;
    for (const Element& e : m_elements)
        g = std::max(g, std::fabs(e.g));
    return g;
}

double Network::largestImbalance() const {
    double worst = 0;
    for (int u = 0; u < unknowns(); ++u)
        worst = std::max(worst, std::fabs(residual(u)));
    return worst;
}

void Network::buildPattern() {
    std::vector<Eigen::Triplet<double>> entries;
    for (const Element& e : m_elements) {
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        for (int row : {a, b})
            for (int column : {a, b})
                if (e.conducts && row >= 0 && column >= 0) entries.emplace_back(row, column, 0.0);
    }
    for (int u = 0; u < unknowns(); ++u)
        entries.emplace_back(u, u, 0.0);
    m_jacobian.resize(unknowns(), unknowns());
    m_jacobian.setFromTriplets(entries.begin(), entries.end());
    m_jacobian.makeCompressed();
    const auto slot = [&](int row, int column) {
        if (row < 0 || column < 0) return -1;
        const int* rows = m_jacobian.innerIndexPtr();
        const int* first = rows + m_jacobian.outerIndexPtr()[column];
        const int* last = rows + m_jacobian.outerIndexPtr()[column + 1];
        return int(std::lower_bound(first, last, row) - rows);
    };
    m_slots.clear();
    for (const Element& e : m_elements) {
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        m_slots.push_back({slot(b, a), slot(b, b), slot(a, a), slot(a, b)});
    }
}

// The slopes of the element's flow from inner to outer against ln p of either node.
void Network::elementSlopes(Element& e, double& dInner, double& dOuter) {
    dInner = dOuter = 0;
    if (!e.conducts) return;
    Node& inner = m_nodes[e.inner];
    Node& outer = m_nodes[e.outer];
    if (e.g == 0 && inner.p > 0 && outer.p > 0 && tied(inner.p, outer.p)) {
        // Equal pressures pass nothing, but the flow rises steeply either way: the slope is the
        // one just outside the tie (an approximation: at the tie itself it is infinite).
        if (inner.hSent != inner.hLast) send(inner, inner.hLast);
        const ElementFlow f = elementFlow(e, m_model, inner.p * kPa, inner.vSent, inner.p * (1 - kTieBand) * kPa);
        if (f.failed) return;
        e.fromInner = true;
        e.dgdp1 = f.dgdp1;
        e.dgdp2 = f.dgdp2;
        e.dgdv1 = f.dgdv1;
    } else if (e.g == 0) {
        return;
    }
    const Node& up = e.fromInner ? inner : outer;
    const Node& down = e.fromInner ? outer : inner;
    const double sign = e.fromInner ? 1 : -1;
    const double dUp = sign * up.p * kPa * (e.dgdp1 + e.dgdv1 * up.dvdpSent);
    const double dDown = sign * down.p * kPa * e.dgdp2;
    dInner = e.fromInner ? dUp : dDown;
    dOuter = e.fromInner ? dDown : dUp;
}

const Eigen::SparseMatrix<double>& Network::jacobian() {
    if (m_slots.size() != m_elements.size()) buildPattern();
    double* values = m_jacobian.valuePtr();
    std::fill(values, values + m_jacobian.nonZeros(), 0.0);
    for (std::size_t k = 0; k < m_elements.size(); ++k) {
        double dInner, dOuter;
        elementSlopes(m_elements[k], dInner, dOuter);
        const std::array<int, 4>& at = m_slots[k];
        // The outer node gains the flow, the inner loses it.
        const double add[4] = {dInner, dOuter, -dInner, -dOuter};
        for (int i = 0; i < 4; ++i)
            if (at[i] >= 0) values[at[i]] += add[i];
    }
    return m_jacobian;
}

} // namespace network
