#include "calc/turbine_run.h"

#include "calc/gland.h"
#include "calc/number_text.h"

#include <algorithm>
#include <cmath>

const GroupResult* TurbineResult::group(Group g) const {
    for (const GroupResult& r : groups)
        if (r.group == g) return &r;
    return nullptr;
}

GroupInput projectGroupInput(const Project& project, Group g) {
    const ProjectGroup& group = project.group(g);
    GroupInput in;
    in.front = group.front;
    in.back = group.back;
    const int chambers = std::max(group.front + group.back, 0);
    in.chambers.reserve(chambers);
    for (int n = 0; n < chambers; ++n) {
        in.chambers.push_back(readChamberText(group.chamberText(n)));
        if (n < int(group.chambers.size()))
            if (const SolvedState* solved = group.chambers[n].solvedState()) in.chambers.back().h = solved->h * 1000;
    }
    in.seals = group.sections;
    in.frontInlet = steamState(group.frontInlet);
    in.backInlet = steamState(group.backInlet);
    in.model = project.leakageModel;
    in.group = g;
    return in;
}

namespace {
// A section's leakage as it leaves chamber `c` (+) or enters it (−); nothing where it has none.
// `exact`: the formula's value, else the value its cell shows.
std::optional<double> leavingFlow(const GroupResult& r, int section, int c, bool exact) {
    const SectionResult& s = r.sections[section];
    if (!s.computed) return std::nullopt;
    const double g = exact ? s.g : resultAsShown(s.g);
    if (g == -1 || !std::isfinite(g)) return std::nullopt;
    if (s.mark == FlowMark::Tie) return 0.0;
    const Seal seal = section < r.front ? Seal::Front : Seal::Back;
    const bool inward = (seal == Seal::Front) == (s.mark == FlowMark::Right);
    // The inner section takes steam out of the chamber when it flows inward; the outer one brings it in.
    const bool leaves = (section == c) == inward;
    return leaves ? g : -g;
}

// Chamber c's balance: what its sections take out less what they bring in. What is left of it far
// below the flows (a solve's last digits) is none.
std::optional<double> chamberBalance(const GroupResult& r, int c, bool exact) {
    const int first = c < r.front ? 0 : r.front;
    const int last = c < r.front ? r.front - 1 : r.front + r.back - 1;
    double balance = 0, largest = 0;
    for (int section : {c, c + 1}) {
        if (section > last || section < first) continue;
        const auto flow = leavingFlow(r, section, c, exact);
        if (!flow) return std::nullopt;
        balance += *flow;
        largest = std::max(largest, std::fabs(*flow));
    }
    if (!std::isfinite(balance)) return std::nullopt;
    return std::fabs(balance) <= 1e-9 * largest ? 0.0 : balance;
}

// The cell's flow signed by the chamber's balance; where the balance has no value, by its arrow.
std::optional<double> signedByBalance(const ChamberResult& c, std::optional<double> balance) {
    if (!c.flow || !std::isfinite(*c.flow)) return std::nullopt;
    const double shown = resultAsShown(*c.flow);
    if (shown == -1) return std::nullopt; // the cell's "no value"
    if (shown == 0) return 0.0;
    if (balance && *balance != 0) return *balance > 0 ? shown : -shown;
    return c.mark == ChamberMark::Down ? shown : -shown;
}
} // namespace

GroupResult groupResult(Group g, const GroupInput& input, const RunOutput& out,
                        const std::vector<ChamberNode>* gland) {
    GroupResult r;
    r.group = g;
    r.front = input.front;
    r.back = input.back;
    const int items = std::max(input.front + input.back, 0);
    r.sections.resize(items);
    r.chambers.resize(items);
    for (int k = 0; k < items && k < int(out.sections.size()); ++k) {
        const SectionOutcome& s = out.sections[k];
        if (s.computed) r.sections[k] = {true, s.g, s.mark, s.choked};
    }
    for (int c = 0; c < items && c < int(out.chambers.size()); ++c)
        r.chambers[c].mark = out.chambers[c];
    // A chamber's cell shows the last value written into it.
    for (const CellWrite& w : out.cells)
        if (w.chamber >= 0 && w.chamber < items) r.chambers[w.chamber].flow = w.value;
    for (int c = 0; c < items; ++c) {
        ChamberResult& chamber = r.chambers[c];
        const ChamberConnection connection =
            gland && c < int(gland->size()) ? (*gland)[c].connection : ChamberConnection::Typed;
        if (connection == ChamberConnection::Closed) {
            // No pipe: nothing is fed or drawn off, whatever the last digits of the solve.
            chamber = {0.0, std::nullopt, 0.0, true};
        } else if (connection == ChamberConnection::Header) {
            chamber.fed = chamberBalance(r, c, true);
            if (chamber.fed) {
                chamber.flow = std::fabs(*chamber.fed);
                // Fed: down; drawn off: up; nothing through the pipe: no arrow.
                chamber.mark = *chamber.fed > 0   ? std::optional(ChamberMark::Down)
                               : *chamber.fed < 0 ? std::optional(ChamberMark::Up)
                                                  : std::nullopt;
            }
        } else {
            chamber.fed = signedByBalance(chamber, chamberBalance(r, c, false));
        }
    }
    return r;
}

TurbineResult runProject(const Project& project) {
    TurbineResult result;
    result.model = project.leakageModel;
    RunOutput out;
    // Only a gland system says how chambers are piped; without one every chamber is as the method marks it.
    const bool gland = hasGlandSystem(project);
    for (Group g : kGroups) {
        if (!project.group(g).present) continue;
        const GroupInput in = projectGroupInput(project, g);
        runGroup(in, out);
        result.groups.push_back(groupResult(g, in, out, gland ? &project.group(g).chambers : nullptr));
        for (const RunOutput::Message& m : out.messages)
            result.messages.push_back({g, m.seal, m.text, m.chamber, m.section});
    }
    return result;
}
