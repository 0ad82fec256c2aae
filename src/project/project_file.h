#pragma once
// A turbine saved as a project file (UTF-8 JSON, format "sealcalc-project", version 1).
#include "model/turbine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct ProjectGroup {
    bool present = false;
    FlowType flow = FlowType::Single;
    std::int32_t cylinders = 1;
    int front = 0, back = 0; // chamber counts; a double-flow group has its end count in both
    TSteamState frontInlet, backInlet;
    QStringList chambers;                // one text per chamber
    std::vector<TSealGeometry> sections; // one record per section
    std::vector<bool> stored;            // whether the section's geometry was ever stored
};

inline constexpr int kMaxStudySteps = 10000;

// The last study's settings ("study"; optional): what varied, as the batch tool names it
// ("wear", "chamber.CSD.3.p", ...), the range and the number of steps.
struct StudySettings {
    QString what;
    double from = 0, to = 0;
    int steps = 2;
    bool operator==(const StudySettings&) const = default;
};

struct Project {
    bool singleCylinder = false;
    LeakageModel leakageModel = LeakageModel::Method; // "leakageModel"; absent in older files
    std::array<ProjectGroup, 3> groups;               // CND, CSD, CVD
    std::optional<StudySettings> study;
};

struct ProjectReadResult {
    std::optional<Project> project;
    QString error; // one Russian sentence when there is no project
};

// The largest file taken; anything bigger is not a project.
inline constexpr qint64 kMaxProjectFileSize = 64 * 1024 * 1024;

ProjectReadResult parseProject(const QByteArray& json);
// The same, with the file's name in the error.
ProjectReadResult readProjectFile(const QString& path);
QByteArray writeProject(const Project& project);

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
        for (int n = 0; n < group.front + group.back; ++n)
            group.chambers << chamberText(g, n);
        project.groups[int(g)] = std::move(group);
    }
    return project;
}
