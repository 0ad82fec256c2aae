#pragma once
// A turbine saved as a project file (UTF-8 JSON, format "sealcalc-project", version 1).
#include "model/project.h"
#include "model/turbine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct ProjectReadResult {
    std::optional<Project> project;
    QString error; // one Russian sentence when there is no project
    // What opens but cannot be computed: each section whose geometry the formula cannot take, in
    // the words F5 uses for it.
    QStringList warnings = {};
};

// Those warnings for a project.
QStringList geometryWarnings(const Project& project);

// The largest file taken; anything bigger is not a project.
inline constexpr qint64 kMaxProjectFileSize = 64 * 1024 * 1024;

ProjectReadResult parseProject(const QByteArray& json);
// The same, with the file's name in the error.
ProjectReadResult readProjectFile(const QString& path);
QByteArray writeProject(const Project& project);
// A gland header's id as files keep it: 1-32 letters, digits, "_" or "-", never "typed" or "closed".
bool isHeaderId(const QString& id);

// The project the shared state describes; chamber texts come from `chamberText`.
template <class ChamberText> Project projectFromModel(ChamberText chamberText);
// Makes the project the turbine of the program: Turbine and NewTurbine, SingleCylinder, the
// inlet states, the section records and their stored flags.
void applyProjectToModel(const Project& project);

// ---- implementation of the template

ProjectGroup groupFromModel(Group g);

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
