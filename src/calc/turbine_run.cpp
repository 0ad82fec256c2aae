#include "calc/turbine_run.h"

#include <algorithm>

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
    in.chainFront = group.front;
    const int chambers = std::max(group.front + group.back, 0);
    in.chambers.reserve(chambers);
    for (int n = 0; n < chambers; ++n)
        in.chambers.push_back(readChamberText(group.chamberText(n)));
    in.seals = group.sections;
    in.frontInlet = steamState(group.frontInlet);
    in.backInlet = steamState(group.backInlet);
    in.model = project.leakageModel;
    in.group = g;
    return in;
}

GroupResult groupResult(Group g, const GroupInput& input, const RunOutput& out) {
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
    return r;
}

TurbineResult runProject(const Project& project) {
    TurbineResult result;
    result.model = project.leakageModel;
    RunOutput out;
    for (Group g : kGroups) {
        if (!project.group(g).present) continue;
        const GroupInput in = projectGroupInput(project, g);
        runGroup(in, out);
        result.groups.push_back(groupResult(g, in, out));
        for (const RunOutput::Message& m : out.messages)
            result.messages.push_back({g, m.seal, m.text, m.chamber, m.section});
    }
    return result;
}
