/*
 * Carries a project into the single SharedState object and back out. writeSharedState builds a
 * whole new state, turbine object included, and assigns it over the old one; the public names are
 * const references into that object and so show the new values at once. On the way back,
 * describedGroup takes a group's shape from its cylinder, and groupFromModel adds the inlets,
 * section records and stored flags.
 */
#include "model/shared_view.h"

#include <algorithm>

namespace {
SharedState sharedState;
} // namespace

// These refer to the members, not to their contents. After a write they give the new turbine and
// vectors, but a raw pointer from Turbine.get() or an iterator into a vector may no longer be
// valid.
const std::shared_ptr<const TTurbine>& Turbine = sharedState.turbine;
const std::shared_ptr<const TTurbine>& NewTurbine = sharedState.newTurbine;
const bool& SingleCylinder = sharedState.singleCylinder;
const std::vector<TSealGeometry>& CNDSeals = sharedState.cndSeals;
const std::vector<TSealGeometry>& CSDSeals = sharedState.csdSeals;
const std::vector<TSealGeometry>& CVDSeals = sharedState.cvdSeals;
const std::int32_t& CNDCamerFront = sharedState.cndCamerFront;
const std::int32_t& CNDCamerBack = sharedState.cndCamerBack;
const std::int32_t& CSDCamerFront = sharedState.csdCamerFront;
const std::int32_t& CSDCamerBack = sharedState.csdCamerBack;
const std::int32_t& CVDCamerFront = sharedState.cvdCamerFront;
const std::int32_t& CVDCamerBack = sharedState.cvdCamerBack;
const std::int32_t& CurCamerFront = sharedState.curCamerFront;
const std::int32_t& CurCamerBack = sharedState.curCamerBack;
const std::array<TSteamState, 3>& FrontInlet = sharedState.frontInlet;
const std::array<TSteamState, 3>& BackInlet = sharedState.backInlet;
const std::array<std::vector<bool>, 3>& SectionStored = sharedState.sectionStored;
const LeakageModel& LeakageModelChoice = sharedState.leakageModel;

std::shared_ptr<TTurbine> makeTurbine(const Project& project) {
    auto turbine = std::make_shared<TTurbine>();
    bool any = false;
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        any = true;
        // A double-flow group takes only the front count from the project; its back count is not
        // used.
        std::unique_ptr<TCylinder> cylinder = makeCylinder(group.flow, group.front, group.back);
        cylinder->CylindCount = group.cylinders;
        groupCylinder(*turbine, g) = std::move(cylinder);
    }
    return any ? turbine : nullptr;
}

namespace {
ProjectGroup describedGroup(const TCylinder* c) {
    ProjectGroup group;
    if (!c) return group;
    group.present = true;
    group.flow = flowType(c);
    group.cylinders = c->CylindCount;
    // A seal the wizard let through without chambers has none to save.
    group.front = std::max(frontCount(c), 0);
    group.back = std::max(backCount(c), 0);
    // Both counts are at least 0 by now, so the resizes get a valid size. A double-flow group
    // counts its ends twice: CamerEnd 4 gives 8 sections and 8 chambers.
    const int sections = group.front + group.back;
    group.sections.resize(sections);
    group.stored.resize(sections, false);
    group.chambers.resize(sections);
    return group;
}
} // namespace

Project describedProject(const TTurbine* turbine, bool singleCylinder) {
    Project project;
    project.singleCylinder = singleCylinder;
    for (Group g : kGroups)
        project.group(g) = describedGroup(groupCylinder(turbine, g));
    return project;
}

void writeSharedState(const Project& project) {
    // Starting from defaults leaves an absent group with zero counts, empty lists and zero inlets
    // instead of the previous project's values.
    SharedState state;
    std::shared_ptr<const TTurbine> turbine = makeTurbine(project);
    std::vector<TSealGeometry>* seals[3] = {&state.cndSeals, &state.csdSeals, &state.cvdSeals};
    std::int32_t* fronts[3] = {&state.cndCamerFront, &state.csdCamerFront, &state.cvdCamerFront};
    std::int32_t* backs[3] = {&state.cndCamerBack, &state.csdCamerBack, &state.cvdCamerBack};
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        const TCylinder* cylinder = groupCylinder(turbine.get(), g);
        if (!cylinder) continue;
        // Taken from the cylinder because it settles the double-flow case: 3 and 5 in the project
        // become 3 and 3 here.
        const int front = frontCount(cylinder), back = backCount(cylinder);
        *fronts[int(g)] = front;
        *backs[int(g)] = back;
        state.curCamerFront = front;
        state.curCamerBack = back;
        // A negative count stays as it is in the shared counts but adds no sections: -1 and 4 give
        // 4.
        const std::size_t sections = std::max(front, 0) + std::max(back, 0);
        *seals[int(g)] = group.sections;
        // Records and flags are cut or padded to one length, so a section number indexes both; a
        // padded section has zero geometry and counts as not stored.
        seals[int(g)]->resize(sections);
        state.sectionStored[int(g)] = group.stored;
        state.sectionStored[int(g)].resize(sections, false);
        state.frontInlet[int(g)] = steamState(group.frontInlet);
        state.backInlet[int(g)] = steamState(group.backInlet);
    }
    // Moved only after the loop, which reads the cylinders through this pointer.
    state.turbine = state.newTurbine = std::move(turbine);
    state.singleCylinder = project.singleCylinder;
    state.leakageModel = project.leakageModel;
    // Assigned last and whole, so an exception while building leaves the old state in place. The
    // old turbine is destroyed here unless someone still holds a shared_ptr to it.
    sharedState = std::move(state);
}

void resetSharedState() {
    writeSharedState(Project{});
}

ProjectGroup groupFromModel(Group g) {
    ProjectGroup group = describedGroup(groupCylinder(Turbine.get(), g));
    if (!group.present) return group;
    // The shared state has no chamber texts, so the default ones are dropped; projectFromModel
    // sizes the list again and fills it.
    group.chambers.clear();
    group.frontInlet = inletState(FrontInlet[int(g)]);
    group.backInlet = inletState(BackInlet[int(g)]);
    // Remembered before the shared records replace the list, then used to fit records and flags to
    // the cylinder's counts.
    const std::size_t sections = group.sections.size();
    group.sections = groupSeals(g);
    group.sections.resize(sections);
    group.stored = SectionStored[int(g)];
    group.stored.resize(sections, false);
    return group;
}
