// The network of a project: its nodes, elements and headers, and the unknowns they leave.
#include "network/network.h"

#include "calc/chamber_state.h"
#include "calc/geometry_rules.h"
#include "steam/wsp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace network {

namespace {
// Offset between Celsius and the kelvin that the wsp functions take and return; typed temperatures
// get it added before each call.
constexpr double kKelvin = 273.15;

// h of a typed "p, t, x" with t = 0 meaning the saturation temperature; NaN outside the range.
double typedEnthalpy(double p, double t, double x) {
    const double T = t != 0 ? t : wspTSP(p * kPa) - kKelvin;
    return wspHPTX(p * kPa, T + kKelvin, x);
}
} // namespace

// Only queues the message and stops nothing, so the caller must return false or clear its own ok.
// A null node leaves group, seal and chamber at their defaults, for faults of a header or of the
// whole system.
void Network::fail(const Node* node, const QString& text, const QString& header) {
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

void Network::failHeader(const Header& h, const QString& text) {
    fail(nullptr, QStringLiteral("Коллектор «%1»: %2").arg(headerTitle(*h.def), text), h.def->id);
}

QString Network::where(const Node& n) {
    return QStringLiteral("%1, %2").arg(groupTitle(n.group), sealTitle(n.seal));
}

// Chamber indexes start at zero and run on through both seals of a group, so with three front
// chambers the first back one has index 3 and is shown as 4.
QString Network::chamberName(const Node& n) {
    return QStringLiteral("%1, камера %2").arg(where(n)).arg(n.chamber + 1);
}

// The node is not in m_nodes yet: m_nodes.size() stands for the index it is about to get. The
// caller must therefore push it straight after the call, even on false, or the indexes stored here
// would point at another node.
bool Network::addChamber(Node& n, const ChamberNode& chamber) {
    if (chamber.connection == ChamberConnection::Closed) {
        n.kind = NodeKind::Closed;
        // m_unknownNodes and m_unknownHeader run in parallel, one entry for each unknown pressure;
        // -1 in the second marks a chamber rather than a free header. Both must grow together.
        n.unknown = int(m_unknownNodes.size());
        m_unknownNodes.push_back(int(m_nodes.size()));
        m_unknownHeader.push_back(-1);
        return true;
    }
    if (chamber.connection == ChamberConnection::Header) {
        n.kind = NodeKind::OnHeader;
        const auto it = std::find_if(m_headers.begin(), m_headers.end(),
                                     [&](const Header& h) { return h.def->id == chamber.header; });
        if (it == m_headers.end()) {
            fail(&n, QStringLiteral("%1: подключена к коллектору «%2», которого нет в проекте")
                         .arg(chamberName(n), chamber.header));
            return false;
        }
        if (chamber.orifice) {
            // Its pipe's resistance leaves it a pressure of its own.
            m_pipes.push_back({int(m_nodes.size()), int(it - m_headers.begin()), *chamber.orifice});
            n.kind = NodeKind::Closed;
            n.unknown = int(m_unknownNodes.size());
            m_unknownNodes.push_back(int(m_nodes.size()));
            m_unknownHeader.push_back(-1);
            return true;
        }
        // Connected without an orifice, the chamber has the header's pressure and no unknown of
        // its own; checkHeaders later copies the header's unknown into it.
        n.header = int(it - m_headers.begin());
        it->members.push_back(int(m_nodes.size()));
        return true;
    }
    const ChamberReading reading = readChamberText(chamber.text);
    if (reading.empty) {
        fail(&n, QStringLiteral("%1: состояние не задано").arg(chamberName(n)));
        return false;
    }
    if (!reading.values[0] || !reading.values[1] || !reading.values[2]) {
        fail(&n, QStringLiteral("%1: %2, «%3»").arg(chamberName(n), kInputError, chamber.text));
        return false;
    }
    const double p = *reading.values[0], t = *reading.values[1], x = *reading.values[2];
    n.pFixed = p;
    // Zero for both t and x gives a pressure without a state. That is accepted here; checkFeeds
    // complains after the solve if steam turns out to leave such a chamber with none coming in.
    if (t == 0 && x == 0) return true;
    n.hGiven = typedEnthalpy(p, t, x);
    if (std::isfinite(n.hGiven)) return true;
    fail(&n, QStringLiteral("%1: состояние «%2» вне области расчёта").arg(chamberName(n), chamber.text));
    return false;
}

// Builds one seal as a chain from the inside out: the inlet node, then its chambers, each joined
// to the one before by a section, then the hall if there is an outer section. With first = 3 and
// count = 2 it takes chambers and sections 3 and 4 of the group.
bool Network::addSeal(Group g, Seal seal, int first, int count, const InletState& inlet) {
    const ProjectGroup& group = m_project.group(g);
    Node in;
    in.group = g;
    in.seal = seal;
    in.pFixed = inlet.p;
    if (inlet.t || inlet.x) {
        in.hGiven = typedEnthalpy(inlet.p, inlet.t.value_or(0), inlet.x.value_or(0));
        // Returns before a node is pushed, so the whole seal is left out and its chambers go
        // unchecked.
        if (!std::isfinite(in.hGiven)) {
            fail(&in, QStringLiteral("%1: состояние пара перед уплотнением вне области расчёта").arg(where(in)));
            return false;
        }
    }
    int previous = int(m_nodes.size());
    m_nodes.push_back(in);
    bool ok = true;
    int last = -1;
    for (int c = first; c < first + count; ++c) {
        Node n;
        n.group = g;
        n.seal = seal;
        n.chamber = c;
        // The call stands left of && so that it runs even after an earlier failure, and one build
        // reports the faults of every chamber in the seal. A failed chamber still gets its node
        // and section, which keeps the chain and the stored indexes right.
        ok = addChamber(n, group.chambers[c]) && ok;
        const int self = int(m_nodes.size());
        m_nodes.push_back(n);
        last = addElement(ElementKind::Section, previous, self,
                          c < int(group.sections.size()) ? group.sections[c] : TSealGeometry{}, c);
        m_elements[last].innermost = c == first;
        previous = self;
    }
    if (last >= 0) m_elements[last].outermost = true;
    // Without chambers, previous is still the inlet, and the outer section then joins the inlet
    // directly to the hall.
    if (m_project.outerSection(g, seal)) ok = addOuter(g, seal, previous) && ok;
    return ok;
}

// Needs an existing outer section, which addSeal has checked. The hall node is filled first so
// that messages can name its seal, but it is pushed only after the three checks pass.
bool Network::addOuter(Group g, Seal seal, int outermost) {
    const OuterSection& outer = *m_project.outerSection(g, seal);
    Node hall;
    hall.group = g;
    hall.seal = seal;
    hall.kind = NodeKind::Hall;
    hall.pFixed = m_project.hall.p;
    if (const auto fault = hallFault(m_project.hall)) {
        fail(&hall, *fault);
        return false;
    }
    if (const auto fault = outerSectionFault(m_project, outer)) {
        fail(&hall, QStringLiteral("%1, концевой отсек: %2").arg(where(hall), *fault));
        return false;
    }
    if (const auto fault = formulaFault(outer.geometry)) {
        fail(&hall, QStringLiteral("%1, концевой отсек: %2").arg(where(hall), fault->rule));
        return false;
    }
    const int self = int(m_nodes.size());
    m_nodes.push_back(hall);
    m_elements[addElement(ElementKind::Outer, outermost, self, outer.geometry, -1)].toHall = true;
    return true;
}

// An element from node inner to node outer of the seal the outer node is on; its index.
int Network::addElement(ElementKind kind, int inner, int outer, const TSealGeometry& geometry, int section) {
    Element e;
    e.kind = kind;
    e.inner = inner;
    e.outer = outer;
    e.geometry = geometry;
    e.conducts = conducts(e);
    e.group = m_nodes[outer].group;
    e.seal = m_nodes[outer].seal;
    e.section = section;
    e.title = QStringLiteral("%1, отсек %2").arg(where(m_nodes[outer])).arg(section + 1);
    // The size before the push is the new element's index. Both end nodes must already be in
    // m_nodes, since each records the element in its own list.
    m_nodes[inner].elements.push_back(int(m_elements.size()));
    m_nodes[outer].elements.push_back(int(m_elements.size()));
    m_elements.push_back(e);
    return int(m_elements.size()) - 1;
}

// The header's own node, made when an element first ends on it (after every seal's nodes, which
// follow one another).
int Network::headerNode(int header, const Node& near) {
    Header& h = m_headers[header];
    if (h.node >= 0) return h.node;
    Node n;
    n.group = near.group;
    n.seal = near.seal;
    n.kind = NodeKind::OnHeader;
    n.header = header;
    n.ofHeader = true;
    h.node = int(m_nodes.size());
    h.members.push_back(h.node);
    m_nodes.push_back(n);
    return h.node;
}

void Network::addPipes() {
    for (const Pipe& pipe : m_pipes) {
        // Copied, because headerNode appends to m_nodes and a reference would dangle if the vector
        // moved its storage.
        const Node chamber = m_nodes[pipe.chamber];
        const int node = headerNode(pipe.header, chamber);
        Element& e = m_elements[addElement(ElementKind::Orifice, pipe.chamber, node, {}, chamber.chamber)];
        e.orifice = pipe.orifice;
        // Worked out again because addElement judged the element before its orifice was set.
        e.conducts = conducts(e);
        e.header = pipe.header;
        e.title = QStringLiteral("%1, дроссель к коллектору «%2»")
                      .arg(chamberName(chamber), headerTitle(*m_headers[pipe.header].def));
    }
}

// Must follow addPipes, which may add members. Headers with neither members nor branches are
// passed over, and a header with a given pressure reports just the first fault found in this
// chain.
bool Network::checkHeaders() {
    bool ok = true;
    for (Header& h : m_headers) {
        if (h.members.empty() && h.branches.empty()) continue;
        if (h.def->free) {
            h.unknown = unknowns();
            // A free header never has branches, as addHeaders gives it none, so having got this
            // far it has at least one member.
            m_unknownNodes.push_back(h.members.front());
            m_unknownHeader.push_back(int(&h - m_headers.data()));
            continue;
        }
        if (!h.def->p || !(*h.def->p > 0)) {
            // Nothing of its steam can be said at such a pressure.
            failHeader(h, QStringLiteral("давление должно быть больше нуля"));
            ok = false;
        } else if (const auto fault = headerSteamFault(h.def->p, h.def->t, h.def->x)) {
            failHeader(h, *fault);
            ok = false;
        } else if ((h.def->t || h.def->x) && !std::isfinite(h.hSource)) {
            failHeader(h, QStringLiteral("состояние подаваемого пара вне области расчёта"));
            ok = false;
        } else if (h.def->desuperheater) {
            if (const auto fault = desuperheaterFault(*h.def->p, *h.def->desuperheater)) {
                failHeader(h, fault->text);
                ok = false;
            }
        }
    }
    if (const auto fault = sourceFault(m_project.headers)) {
        failHeader(m_headers[fault->header], fault->text);
        ok = false;
    }
    // Chambers behind an orifice are of kind Closed and keep their own unknown; the others on a
    // header all share its one.
    for (Node& n : m_nodes)
        if (n.kind == NodeKind::OnHeader && n.header >= 0) n.unknown = m_headers[n.header].unknown;
    return ok;
}

// The headers, their source states and desuperheaters, and which header draws on which.
void Network::addHeaders() {
    for (const GlandHeader& def : m_project.headers) {
        Header header;
        // Points into m_project.headers, so that list must not be changed or moved while the
        // network is in use.
        header.def = &def;
        if (def.t || def.x) header.hSource = typedEnthalpy(def.p.value_or(0), def.t.value_or(0), def.x.value_or(0));
        if (def.desuperheater && !def.free && def.p) {
            header.hSet = wspHPTX(*def.p * kPa, def.desuperheater->t + kKelvin, 0);
            header.hWater = wspHPTX(*def.p * kPa, def.desuperheater->waterT + kKelvin, 0);
        }
        m_headers.push_back(header);
    }
    // A second pass, since a header may draw on one that stands later in the list. Free headers
    // neither draw nor are drawn on.
    for (std::size_t i = 0; i < m_headers.size(); ++i) {
        const QString& from = m_headers[i].def->from;
        if (from.isEmpty() || m_headers[i].def->free) continue;
        for (std::size_t k = 0; k < m_headers.size(); ++k)
            if (k != i && m_headers[k].def->id == from && !m_headers[k].def->free) {
                m_headers[i].source = int(k);
                m_headers[k].branches.push_back(int(i));
                m_branched = true;
            }
    }
}

// The order matters: chambers look up headers, pipes need the seals' nodes, and unknowns of free
// headers come after those of chambers.
bool Network::build() {
    addHeaders();
    std::size_t sections = 0;
    for (const ProjectGroup& group : m_project.groups)
        if (group.present) sections += std::max(group.front, 0) + std::max(group.back, 0);
    // Upper bounds. A group with three front and two back chambers needs at most 5 + 2 inlets + 2
    // halls = 9 nodes, plus one for each header, and 5 sections + 5 pipes + 2 outer sections = 12
    // elements.
    m_nodes.reserve(sections + 4 * kGroups.size() + m_headers.size());
    m_elements.reserve(2 * sections + 2 * kGroups.size());
    bool ok = true;
    for (Group g : kGroups) {
        const ProjectGroup& group = m_project.group(g);
        if (!group.present) continue;
        const int F = std::max(group.front, 0), B = std::max(group.back, 0);
        // Stops at once, because addSeal would index past the end of chambers.
        if (int(group.chambers.size()) < F + B) {
            Node n;
            n.group = g;
            fail(&n, QStringLiteral("%1: в проекте меньше камер, чем в схеме").arg(groupTitle(g)));
            return false;
        }
        ok = addSeal(g, Seal::Front, 0, F, group.frontInlet) && ok;
        ok = addSeal(g, Seal::Back, F, B, group.backInlet) && ok;
    }
    addPipes();
    ok = checkHeaders() && ok;
    return ok && checkConnected();
}

// order[u] is the new number of unknown u and must be a permutation: with {2, 0, 1} the old
// unknown 0 becomes 2. m_x must be empty or hold a value for each unknown, since x is sized by it.
void Network::renumber(const std::vector<int>& order) {
    std::vector<int> nodes(order.size()), headers(order.size());
    std::vector<double> x(m_x.size());
    for (std::size_t u = 0; u < order.size(); ++u) {
        nodes[order[u]] = m_unknownNodes[u];
        headers[order[u]] = m_unknownHeader[u];
        if (u < m_x.size()) x[order[u]] = m_x[u];
    }
    for (Node& n : m_nodes)
        if (n.unknown >= 0) n.unknown = order[n.unknown];
    for (Header& h : m_headers)
        if (h.unknown >= 0) h.unknown = order[h.unknown];
    m_unknownNodes = std::move(nodes);
    m_unknownHeader = std::move(headers);
    m_x = std::move(x);
    m_slots.clear();
    m_analysed = false;
}

// Every closed chamber and free header must reach a given pressure through elements that pass
// steam, or its pressure is anything at all.
bool Network::checkConnected() {
    const int count = unknowns();
    std::vector<int> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int u) {
        // Points each visited unknown at its grandparent, which shortens the path for later
        // lookups.
        while (parent[u] != u)
            u = parent[u] = parent[parent[u]];
        return u;
    };
    std::vector<bool> anchored(count, false);
    for (const Element& e : m_elements) {
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        if (e.conducts && a >= 0 && b >= 0) parent[root(a)] = root(b);
    }
    // Needs a pass of its own: a later join could put another root over one already marked.
    // Exactly one end without an unknown means a given pressure there, which anchors the whole set
    // at the other end.
    for (const Element& e : m_elements) {
        const int a = m_nodes[e.inner].unknown, b = m_nodes[e.outer].unknown;
        if (!e.conducts || (a >= 0) == (b >= 0)) continue;
        anchored[root(a >= 0 ? a : b)] = true;
    }
    std::vector<bool> told(count, false);
    bool ok = true;
    for (int u = 0; u < count; ++u) {
        const int r = root(u);
        if (anchored[r]) continue;
        ok = false;
        // Each closed chamber is named, a free header only if nothing of its set was told before.
        // As build numbers chambers first, a header sharing a set with one stays silent.
        if (!told[r] || m_unknownHeader[u] < 0) reportUnanchored(u);
        told[r] = true;
    }
    return ok;
}

void Network::reportUnanchored(int u) {
    if (m_unknownHeader[u] < 0) {
        const Node& n = m_nodes[m_unknownNodes[u]];
        // Read from the project, since the node's kind is Closed in both cases.
        const bool piped = m_project.group(n.group).chambers[n.chamber].connection == ChamberConnection::Header;
        fail(&n, piped ? QStringLiteral("%1: камера за дросселем, но ни через один отсек с гребнями или дроссель не "
                                        "связана с заданным давлением; задайте давление её коллектора")
                             .arg(chamberName(n))
                       : QStringLiteral("%1: камера закрыта, но ни через один отсек с гребнями не связана с заданным "
                                        "давлением; задайте её состояние или подключите к коллектору")
                             .arg(chamberName(n)));
        return;
    }
    failHeader(m_headers[m_unknownHeader[u]],
               QStringLiteral("свободный коллектор ни через один отсек с гребнями не связан с заданным "
                              "давлением; задайте его давление"));
}

} // namespace network
