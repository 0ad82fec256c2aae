#pragma once
// A whole turbine's run on typed values: a project in, every present group's results out. It reads
// nothing shared and shows nothing, so that F5, the batch tool and every study step take the one
// path, on any thread.
#include "calc/seal_run.h"
#include "model/project.h"

#include <QString>
#include <optional>
#include <vector>

struct SectionResult {
    bool computed = false;
    double g = -1; // kg/s, as the leakage formula gives it (-1: no value)
    FlowMark mark = FlowMark::Tie;
    bool choked = false;
};

struct ChamberResult {
    // What the chamber's G cell shows: its balance, or for the outermost chamber of a seal the
    // leakage of its section; nothing when the run wrote no value there.
    std::optional<double> flow;
    // The arrow over the chamber; nothing for a closed chamber of a gland system (no pipe).
    std::optional<ChamberMark> mark;
    // What its sections take out less what they bring in: + fed to the chamber, − drawn off;
    // nothing where a section has no leakage.
    std::optional<double> fed;
    bool closed = false; // a closed chamber of a gland system: 0, no arrow
};

struct ResultMessage {
    Group group;
    Seal seal;
    QString text;
    int chamber = -1; // the chamber it concerns, where there is one
    int section = -1; // the section being computed when it was said
};

struct GroupResult {
    Group group = Group::CND;
    int front = 0, back = 0;
    std::vector<SectionResult> sections; // by section number
    std::vector<ChamberResult> chambers; // by chamber number
};

struct TurbineResult {
    LeakageModel model = LeakageModel::Method;
    std::vector<GroupResult> groups;     // the present groups, CND, CSD, CVD
    std::vector<ResultMessage> messages; // in the order the run shows them
    const GroupResult* group(Group g) const;
};

// A present group of the project as F5 runs it: its chamber texts read once, its geometry (by
// reference into the project, which must outlive the input) and inlet states.
GroupInput projectGroupInput(const Project& project, Group g);

// What one group's run gave, as results. Every chamber's `fed` follows its balance; with `gland`
// (the group's chambers as the gland system connects them) a chamber on a header or closed is
// also marked and shown by that balance, from the exact leakages.
GroupResult groupResult(Group g, const GroupInput& input, const RunOutput& out,
                        const std::vector<ChamberNode>* gland = nullptr);

// F5 over the whole project.
TurbineResult runProject(const Project& project);
