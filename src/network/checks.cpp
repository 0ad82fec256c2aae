// What a converged network still cannot be, and why a network has no solution.
#include "network/network.h"

#include "calc/leakage.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <cmath>

namespace network {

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
// Whether the closed chamber's balance jumps over zero at the critical ratio of one of its sections.
bool Network::jumpsOverZero(int self) const {
    const Node& n = m_nodes[self];
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (int ei : n.elements) {
        const Element& e = m_elements[ei];
        if (!e.conducts) continue;
        const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
        lo = std::min(lo, q);
        hi = std::max(hi, q);
    }
    for (int ei : n.elements) {
        const Element& e = m_elements[ei];
        const double q = m_nodes[e.inner == self ? e.outer : e.inner].p;
        if (!e.conducts || !(q > 0)) continue;
        const double ratio = criticalPressureRatio(e.geometry.FinCount);
        for (const double jump : {q * ratio, q / ratio}) {
            if (!(jump > lo && jump < hi)) continue;
            if (localBalance(self, jump * (1 - 1e-9)) < 0 && localBalance(self, jump * (1 + 1e-9)) > 0) return true;
        }
    }
    return false;
}

bool Network::checkJumps() {
    if (m_model != LeakageModel::Critical) return true;
    bool ok = true;
    for (int u = 0; u < unknowns(); ++u) {
        if (m_unknownHeader[u] >= 0 || !jumpsOverZero(m_unknownNodes[u])) continue;
        const Node& n = m_nodes[m_unknownNodes[u]];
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
        if (h.def->free || !h.mix.lacksSource || !(h.mix.source > tolerance)) continue;
        failHeader(h, feedWithoutState(h));
        ok = false;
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
namespace {
// A state with a volume has a temperature too: both come from the one state at (p, h).
bool hasProperties(double p, double h) {
    return std::isfinite(wspVPH(p * kPa, h));
}

// Whether the solve writes the node's state into its chamber.
bool written(const Node& n) {
    if (n.chamber < 0 || !std::isfinite(n.h) || (n.kind == NodeKind::OnHeader && n.header < 0)) return false;
    return n.kind != NodeKind::Fixed || (!std::isfinite(n.hGiven) && n.outflow > 0);
}
} // namespace

bool Network::checkProperties(double tolerance) {
    bool ok = true;
    for (const Node& n : m_nodes) {
        const bool sent = n.hSent == n.h && std::isfinite(n.vSent);
        if (!written(n) || sent || hasProperties(n.p, n.h)) continue;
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

// What the steam each header feeds breaks of its limits: warnings, not failures.
void Network::checkLimits() {
    for (const Header& h : m_headers) {
        if (h.members.empty() && h.branches.empty()) continue;
        const double fed = h.supply + (h.def->free ? 0 : branchesDraw(h));
        if (!(fed > kTolerance * largestFlow()) || !std::isfinite(h.hFed)) continue;
        const double p = h.members.empty() ? *h.def->p : m_nodes[h.members.front()].p;
        for (const QString& text : fedSteamWarnings(*h.def, p, h.hFed / 1000, h.mix.colder, h.mix.hMix / 1000))
            m_warnings.push_back({h.def->id, text});
    }
}

// Steam that leaves through a section to the hall: what the operator sees at the shaft end.
void Network::checkHall() {
    const double tolerance = kTolerance * largestFlow();
    for (const Element& e : m_elements)
        if (e.toHall && e.g > tolerance) {
            GlandWarning w;
            w.group = e.group;
            w.seal = e.seal;
            w.text = QStringLiteral("%1: пар выходит в машинный зал, %2 кг/с")
                         .arg(where(m_nodes[e.outer]), formatReading(e.g));
            m_warnings.push_back(w);
        }
}

// The air side of a converged network: air drawn in at every seal with a section to the hall below
// its pressure, the steam let out, and the air and condenser of every header.
void Network::airSide(GlandSolution& s) const {
    const bool solved = s.converged;
    for (const Element& e : m_elements) {
        if (!e.toHall) continue;
        const auto seal = std::find_if(s.seals.begin(), s.seals.end(), [&](const GlandSealFlows& f) {
            return f.group == e.group && f.seal == e.seal;
        });
        if (seal == s.seals.end()) continue;
        seal->hasOuter = true;
        if (!solved) continue;
        const Node& chamber = m_nodes[e.inner];
        seal->toHall = std::max(e.g, 0.0);
        seal->air = e.conducts ? outerAirFlow(m_model, e.geometry, m_project.hall, chamber.p) : 0;
        if (chamber.kind == NodeKind::OnHeader && chamber.header >= 0)
            s.headers[chamber.header].air += seal->air;
    }
    if (!solved) return;
    for (std::size_t k = 0; k < m_headers.size(); ++k) {
        const GlandHeader& def = *m_headers[k].def;
        GlandHeaderState& h = s.headers[k];
        if (!def.condenserT || !h.p) continue;
        // A case may lower the header's pressure below the condenser's outlet saturation: the air
        // would carry out more steam than comes in.
        if (const auto fault = condenserFault(*h.p, *def.condenserT)) {
            s.converged = false;
            s.messages.push_back({std::nullopt, Seal::Front, -1, def.id,
                                  QStringLiteral("Коллектор «%1»: %2").arg(headerTitle(def), *fault)});
            continue;
        }
        const std::optional<double> hSteam = h.hMix ? h.hMix : h.hIntake;
        h.condenser =
            condenserLoad(*h.p, *def.condenserT, h.air, h.intake, hSteam.value_or(0), m_project.hall.t);
    }
}

// What a converged network still cannot be: the above, and an element the law gives no flow for.
bool Network::checkSolution() {
    const double tolerance = kTolerance * largestFlow();
    bool ok = checkFeeds(tolerance);
    ok = checkProperties(tolerance) && ok;
    for (const Element& e : m_elements)
        if (e.failed) {
            ok = false;
            fail(&m_nodes[e.outer],
                 QStringLiteral("%1: утечку нельзя вычислить — проверьте геометрию и давления").arg(e.title));
        }
    return ok;
}

// Why a header without a supply state must feed: its pressure is above that of a neighbour of one
// of its chambers, which draws steam from it (the neighbour taking the most is named).
QString Network::feedWithoutState(const Header& h) const {
    if (h.source >= 0)
        return QStringLiteral("должен брать %1 кг/с пара из коллектора «%2», но у того нет пара: он ничего не "
                              "принимает из камер, и источник у него не задан")
            .arg(formatReading(h.mix.source), headerTitle(*m_headers[h.source].def));
    if (h.members.empty() || (h.intake > 0 && h.supply <= h.intake))
        return QStringLiteral("должен отдавать %1 кг/с пара сверх принятого, но источник его пара (t или x, или "
                              "коллектор \"from\") не задан")
            .arg(formatReading(h.mix.source));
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
    const QString neighbour =
        lower->kind == NodeKind::Hall ? QStringLiteral("%1, машинный зал").arg(where(*lower))
        : lower->chamber < 0 ? QStringLiteral("%1, пар перед уплотнением").arg(where(*lower))
                             : chamberName(*lower);
    return QStringLiteral("давление коллектора (%1 бар) выше, чем рядом с его камерой (%2: %3 бар), и пар "
                          "из коллектора идёт туда: %4 кг/с, но %5. Понизьте давление коллектора или "
                          "задайте t или x его пара")
        .arg(formatReading(p), neighbour, formatReading(lower->p), formatReading(h.supply), missing);
}

} // namespace network
