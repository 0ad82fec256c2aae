#pragma once
// The shared state (model/turbine.h) as a view of the open project. writeSharedState is the one
// place that writes it: the document after each edit and on opening, and a reset to the start.
#include "model/project.h"
#include "model/turbine.h"

// Turbine and NewTurbine (one object), SingleCylinder, each group's chamber counts, section
// records and stored flags, the inlet states and the leakage model, all from `project`; a project
// without groups leaves no turbine. CurCamerFront and CurCamerBack hold the last present group's
// counts, as drawing the scheme and F5 leave them.
void writeSharedState(const Project& project);

// Back to the state at program start.
void resetSharedState();

// The turbine objects of a project's present groups; null for a project without groups.
std::shared_ptr<TTurbine> makeTurbine(const Project& project);
// A new project for a turbine as the wizard describes it: every section's geometry zero and never
// stored, every chamber "0;0;0", the inlets empty.
Project describedProject(const TTurbine* turbine, bool singleCylinder);

// A present group of the shared state as a project holds it (no chamber texts); an empty one
// for a group the turbine does not have.
ProjectGroup groupFromModel(Group g);

// The project the shared state describes; chamber texts come from `chamberText(group, n)`.
template <class ChamberText> Project projectFromModel(ChamberText chamberText) {
    Project project;
    project.singleCylinder = SingleCylinder;
    project.leakageModel = LeakageModelChoice;
    for (Group g : kGroups) {
        ProjectGroup group = groupFromModel(g);
        group.chambers.resize(group.front + group.back);
        for (int n = 0; n < group.front + group.back; ++n)
            group.chambers[n].text = chamberText(g, n);
        project.groups[int(g)] = std::move(group);
    }
    return project;
}
