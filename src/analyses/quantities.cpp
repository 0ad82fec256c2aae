/*
 * Flattens a gland solve into a list of name and value pairs. The project decides which names
 * appear and in what order, and the solution only supplies values, so two solves of the same
 * project can be compared entry by entry. Where the solution has no value, the name stays and NaN
 * takes its place. Three helpers append to one list in turn: headers, seals, chambers.
 */
#include "analyses/quantities.h"

#include "analyses/gland_output.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString sealKey(Seal seal) {
    return seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
}

using Quantities = std::vector<std::pair<QString, double>>;

// "header.ID.…" of every header.
void headerQuantities(const Project& project, const GlandSolution& s, Quantities& q) {
    // A feed below the solve's tolerance is no steam to take the temperature of: one solve may
    // leave a trickle where another leaves none.
    double largest = 0;
    // The same measure of scale as in gland_output.cpp: the largest seal flow by magnitude.
    for (const GlandSealFlows& f : s.seals)
        largest = std::max({largest, std::fabs(f.outward), std::fabs(f.inward)});
    for (std::size_t k = 0; k < project.headers.size(); ++k) {
        const GlandHeader& h = project.headers[k];
        // Headers are matched by position, not by id, so the solution must hold them in the
        // project's order. An unconverged solve or a list that is too short gives no state.
        const GlandHeaderState* state = s.converged && k < s.headers.size() ? &s.headers[k] : nullptr;
        // The pair is added in every case; without a state the passed value is dropped for NaN.
        const auto add = [&](const char* what, double value) {
            q.emplace_back(QStringLiteral("header.%1.%2").arg(h.id, QLatin1String(what)), state ? value : kNaN);
        };
        // With a largest seal flow of 2 kg/s, a feed of 1e-9 gives no temperature and one of 3e-9
        // does. The strict comparison also rules out a feed of 0 where all seal flows are 0.
        const bool fed = state && state->supply + state->drawn > 1e-9 * largest;
        const std::optional<double> tFed = fed ? temperatureOf(state->p, state->hFed) : std::nullopt;
        const GlandHeaderState none;
        const GlandHeaderState& v = state ? *state : none; // its flows, 0 where there is no answer
        if (!h.free) {
            add("source", v.source);
            add("spill", v.spill);
            add("spray", v.spray);
            // What the case plot draws: the draw on the source less the spill.
            if (h.hasSource()) add("draw", v.draw());
        }
        add("net", v.net());
        add("tFed", tFed.value_or(kNaN));
        if (!project.outerSections.empty()) add("air", v.air);
        // The project's setting decides whether the names exist; a state without a condenser then
        // gives NaN under them.
        if (h.condenserT && !h.free) {
            add("exhausterVolume", v.condenser ? v.condenser->volume : kNaN);
            add("condenserHeat", v.condenser ? v.condenser->heat : kNaN);
        }
    }
}

// "seal.G.front|back.…" of every present group's seals.
void sealQuantities(const Project& project, const GlandSolution& s, Quantities& q) {
    for (Group g : kGroups) {
        if (!project.group(g).present) continue;
        for (const Seal seal : {Seal::Front, Seal::Back}) {
            const auto f = std::find_if(s.seals.begin(), s.seals.end(),
                                        [&](const GlandSealFlows& f) { return f.group == g && f.seal == seal; });
            // The iterator is read only where this is true, which also covers the case of no
            // matching seal.
            const bool known = s.converged && f != s.seals.end();
            const QString name = QStringLiteral("seal.%1.%2.").arg(QLatin1String(groupPrefix(g)), sealKey(seal));
            q.emplace_back(name + QStringLiteral("outward"), known ? f->outward : kNaN);
            q.emplace_back(name + QStringLiteral("inward"), known ? f->inward : kNaN);
            // Tested for each seal, so a project may have these names for one seal and not for the
            // other. The header's air above asks only whether the project has an outer section
            // anywhere.
            if (project.outerSection(g, seal)) {
                q.emplace_back(name + QStringLiteral("air"), known ? f->air : kNaN);
                q.emplace_back(name + QStringLiteral("toHall"), known ? f->toHall : kNaN);
            }
        }
    }
}

// "chamber.G.N.p" of every chamber that is not typed.
void chamberQuantities(const Project& project, const GlandSolution& s, Quantities& q) {
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            if (group.chambers[n].connection == ChamberConnection::Typed) continue;
            const auto c = std::find_if(s.chambers.begin(), s.chambers.end(), [&](const GlandChamberState& c) {
                return c.group == g && c.chamber == n;
            });
            // The pressure is itself optional, so a chamber that was found can still give NaN.
            const bool known = s.converged && c != s.chambers.end() && c->p;
            q.emplace_back(QStringLiteral("chamber.%1.%2.p").arg(QLatin1String(groupPrefix(g))).arg(n + 1),
                           known ? *c->p : kNaN);
        }
    }
}
} // namespace

std::vector<std::pair<QString, double>> glandQuantities(const Project& project, const GlandSolution& s) {
    Quantities q;
    headerQuantities(project, s, q);
    sealQuantities(project, s, q);
    chamberQuantities(project, s, q);
    return q;
}

