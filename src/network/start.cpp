// Where a solve starts. Cold, it need not be near: free headers at the geometric mean of the given
// pressures around them, closed chambers between the known pressures of their seal with p² falling
// in step with the fins, as in a labyrinth of equal sections. Warm, it takes a neighbour's
// solution where that has one.
#include "network/network.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace network {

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

namespace {
std::optional<double> positive(const std::optional<double>& p) {
    return p && *p > 0 ? p : std::nullopt;
}
} // namespace

void Network::initialGuess(const GlandSolution* start) {
    m_x.assign(unknowns(), 0.0);
    for (int u = 0; u < unknowns(); ++u)
        if (m_unknownHeader[u] >= 0) m_x[u] = freeHeaderStart(m_headers[m_unknownHeader[u]]);
    startAlongSeals();
    const StartStates states(start);
    startEnthalpies(states);
    if (start) startFrom(*start, states);
}

// The lowest and highest given pressures (1 and 1 where there are none).
std::pair<double, double> Network::givenRange() const {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const Node& n : m_nodes) {
        const double p = n.unknown < 0 ? pressureOf(n, m_x) : 0;
        if (!(p > 0)) continue;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    return hi > 0 ? std::pair{lo, hi} : std::pair{1.0, 1.0};
}

double Network::freeHeaderStart(const Header& header) const {
    double sum = 0;
    int count = 0;
    for (int m : header.members)
        for (int ei : m_nodes[m].elements) {
            const Element& e = m_elements[ei];
            const Node& other = m_nodes[e.inner == m ? e.outer : e.inner];
            const double p = other.unknown < 0 ? pressureOf(other, m_x) : 0;
            if (!(p > 0)) continue;
            sum += std::log(p);
            ++count;
        }
    if (count) return sum / count;
    const auto [lo, hi] = givenRange();
    return std::log(std::sqrt(lo * hi));
}

// Along each seal (its nodes follow one another, the steam in front of it first), each run of
// closed chambers between the known pressures around it.
void Network::startAlongSeals() {
    const double floor = givenRange().first * 1e-3;
    for (std::size_t start = 0; start < m_nodes.size();) {
        std::size_t end = start + 1;
        while (end < m_nodes.size() && m_nodes[end].chamber >= 0)
            ++end;
        for (std::size_t i = start; i < end; ++i) {
            if (m_nodes[i].kind == NodeKind::Closed) continue;
            std::size_t j = i + 1;
            while (j < end && m_nodes[j].kind == NodeKind::Closed)
                ++j;
            startClosedRun(i, j, end, floor);
            i = j - 1;
        }
        start = end;
    }
}

// The closed chambers after node i up to node j (the seal's end when j is `end`: they then take i's
// pressure).
void Network::startClosedRun(std::size_t i, std::size_t j, std::size_t end, double floor) {
    const auto finsBefore = [&](std::size_t k) {
        return std::max(m_elements[m_nodes[k].elements.front()].geometry.FinCount, 1.0);
    };
    const double pa = std::max(pressureOf(m_nodes[i], m_x), floor);
    const double pb = j < end ? std::max(pressureOf(m_nodes[j], m_x), floor) : pa;
    double total = 0;
    for (std::size_t k = i + 1; k <= std::min(j, end - 1); ++k)
        total += finsBefore(k);
    double walked = 0;
    for (std::size_t k = i + 1; k < j; ++k) {
        walked += finsBefore(k);
        const double s = j < end && total > 0 ? walked / total : 0;
        m_x[m_nodes[k].unknown] = 0.5 * std::log(pa * pa + (pb * pb - pa * pa) * s);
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
        if (std::isfinite(h.hSource) && !h.members.empty()) {
            hSum += h.hSource;
            ++hCount;
        }
    const double hStart = hCount ? hSum / hCount : 2.7e6;
    for (Node& n : m_nodes) {
        n.hLast = std::isfinite(n.hGiven) ? n.hGiven : hStart;
        const GlandChamberState* c = std::isfinite(n.hGiven) ? nullptr : states.find(n.group, n.chamber);
        if (c && c->h && std::isfinite(*c->h)) n.hLast = *c->h * 1000;
    }
}

void Network::startFrom(const GlandSolution& start, const StartStates& states) {
    for (Header& h : m_headers)
        for (const GlandHeaderState& was : start.headers)
            if (was.id == h.def->id && was.hFed) h.hFed = *was.hFed * 1000;
    for (int u = 0; u < unknowns(); ++u) {
        std::optional<double> p;
        if (const int header = m_unknownHeader[u]; header >= 0) {
            for (const GlandHeaderState& h : start.headers)
                if (h.id == m_headers[header].def->id) p = positive(h.p);
        } else {
            const Node& n = m_nodes[m_unknownNodes[u]];
            if (const GlandChamberState* c = states.find(n.group, n.chamber)) p = positive(c->p);
        }
        if (p) m_x[u] = std::log(*p);
    }
}

} // namespace network
