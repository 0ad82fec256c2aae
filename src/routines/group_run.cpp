#include "routines/group_run.h"

#include "calc/chamber_state.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "calc/seal_run.h"
#include "calc/turbine_run.h"
#include "model/shared_view.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {
// The run reads chamber fields by name many times over; the names are made once.
const QString& fieldName(Group group, int chamber) {
    static std::array<std::vector<QString>, 3> names;
    static const QString none;
    if (chamber < 0) return none;
    auto& list = names[int(group)];
    while (int(list.size()) <= chamber)
        list.push_back(controlName(group, ControlKind::Field, int(list.size())));
    return list[chamber];
}

// The turbine the routines run: the shared state, with the group's chamber texts as the scheme
// holds them (each read once). F5 takes the same path from the document's project.
Project schemeProject(const SchemePort& scheme, Group group) {
    // A run reads its own group and the leakage model alone.
    Project project;
    project.leakageModel = LeakageModelChoice;
    ProjectGroup& g = project.group(group) = groupFromModel(group);
    g.chambers.resize(g.front + g.back);
    for (int n = 0; n < g.front + g.back; ++n)
        g.chambers[n].text = scheme.fieldText(fieldName(group, n));
    return project;
}

// Puts a run's output on the scheme: its cells and marks, then its messages, each seal's in its
// own scope.
void apply(SchemePort& scheme, Group group, int gridIndex, const RunOutput& out, bool scoped) {
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int F = frontCount(cylinder);
    // A chamber's cell stands beside its section's, on the side away from the body.
    for (const CellWrite& w : out.cells)
        if (w.chamber >= 0)
            WriteResultCell(scheme, w.chamber, gridIndex, cylinder, w.value, 1, w.chamber < F ? -1 : +1);
        else
            WriteResultCell(scheme, w.section, gridIndex, cylinder, w.value, 1, 0);
    for (int k = 0; k < int(out.sections.size()); ++k) {
        const SectionOutcome& s = out.sections[k];
        if (!s.computed) continue;
        scheme.markSection(s.seal, fieldName(group, k), s.mark);
        scheme.markChoked(s.seal, fieldName(group, k), s.choked);
    }
    for (int c = 0; c < int(out.chambers.size()); ++c)
        if (out.chambers[c]) scheme.markChamber(fieldName(group, c), *out.chambers[c]);
    for (size_t i = 0; i < out.messages.size();) {
        const Seal seal = out.messages[i].seal;
        std::optional<MessageScope> scope;
        if (scoped) scope.emplace(groupTitle(group) + QStringLiteral(", ") + sealTitle(seal));
        for (; i < out.messages.size() && out.messages[i].seal == seal; ++i)
            showMessage(out.messages[i].text);
    }
}

void showMessages(const RunOutput& out) {
    for (const auto& m : out.messages)
        showMessage(m.text);
}

// Leakages of a seal's sections as its result grid shows them, from its innermost section out.
std::vector<double> gridLeakages(const SchemePort& scheme, Seal seal, int gridIndex, int count) {
    const int columns = scheme.gridColumnCount(seal, gridIndex);
    // The grid as it stands decides where its last column is.
    const GridLayout grid{seal, seal == Seal::Front ? (columns - 1) / 2 : 0, (columns - 1) / 2};
    std::vector<double> leakages;
    for (int c = 0; c < count; ++c)
        leakages.push_back(
            textToFloat(scheme.cellText(seal, gridIndex, grid.sectionColumn(grid.first() + c), 1)));
    return leakages;
}

void markChambers(SchemePort& scheme, Seal seal, int count, int first, const QString& prefix, int gridIndex) {
    if (count <= 0) return;
    const Group group = groupOfName(prefix);
    const Project project = schemeProject(scheme, group);
    RunOutput out;
    markSealChambers(projectGroupInput(project, group), out, seal, first, count,
                     gridLeakages(scheme, seal, gridIndex, count));
    apply(scheme, group, gridIndex, out, false);
}

double walkEnthalpy(SchemePort& scheme, Seal seal, int a, int b, Direction direction, const QString& prefix) {
    const Group group = groupOfName(prefix);
    const Project project = schemeProject(scheme, group);
    RunOutput out;
    const double h = chainEnthalpy(projectGroupInput(project, group), out, seal, a, b, direction);
    showMessages(out);
    return h;
}
} // namespace

double FrontChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group) {
    return walkEnthalpy(scheme, Seal::Front, a, b, direction, group);
}

double BackChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group) {
    return walkEnthalpy(scheme, Seal::Back, a, b, direction, group);
}

void WriteResultCell(SchemePort& scheme, int section, int gridIndex, const TCylinder* group, double value,
                     int row, int shift) {
    if (!isTwoFlow(group) && !isOneFlow(group)) return;
    const int F = frontCount(group);
    const Seal seal = section < F ? Seal::Front : Seal::Back;
    // The front grid is placed by its own column count, as the grid on the scheme stands.
    const int front = seal == Seal::Front ? (scheme.gridColumnCount(seal, gridIndex) - 1) / 2 : F;
    const GridLayout grid{seal, front, 0};
    scheme.setCellText(seal, gridIndex, grid.sectionColumn(section) + shift, row, formatResult(value));
}

void MarkFrontChambers(SchemePort& scheme, int count, const QString& group, int gridIndex) {
    markChambers(scheme, Seal::Front, count, 0, group, gridIndex);
}

void MarkBackChambers(SchemePort& scheme, int count, int firstChamber, const QString& group, int gridIndex) {
    markChambers(scheme, Seal::Back, count, firstChamber, group, gridIndex);
}

void OnEditExit(SchemePort& scheme, const QString& senderName) {
    const Group group = groupOfName(senderName);
    const int gridIndex = std::max(groupPosition(Turbine.get(), group), 1) - 1;
    const Project project = schemeProject(scheme, group);
    RunOutput out;
    runGroup(projectGroupInput(project, group), out);
    apply(scheme, group, gridIndex, out, true);
}

void RecalculateAll(SchemePort& scheme) {
    for (Group g : presentGroups(Turbine.get()))
        OnEditExit(scheme, fieldName(g, 0));
}
