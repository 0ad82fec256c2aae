#pragma once
// The calculation on typed values. A group's chamber texts are read once into what each read of
// them yields; the run takes them with the group's geometry and inlet states and gives every
// section's leakage and mark, every chamber cell and mark, and the messages in the order a run
// shows them. It touches no shared state and shows nothing, so that study steps may run on
// several threads; the scheme routines put its output on a scheme.
#include "calc/chamber_state.h"
#include "calc/leakage.h"
#include "model/turbine.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

struct GroupInput {
    int front = 0, back = 0;              // F and B of the group object
    std::vector<ChamberReading> chambers; // by chamber number; a missing one reads as empty
    std::span<const TSealGeometry> seals; // by section; a missing one is all zeros
    TSteamState frontInlet{}, backInlet{};
    LeakageModel model = LeakageModel::Method;
    Group group = Group::CND; // for the messages that name it
};

// A value the run shows in a section's or a chamber's G cell; a cell may be written again.
struct CellWrite {
    int section; // the section whose cell it is, or -1
    int chamber; // the chamber whose cell it is, or -1
    double value;
};

struct SectionOutcome {
    bool computed = false;
    double g = -1;
    FlowMark mark = FlowMark::Tie;
    bool choked = false;
    Seal seal = Seal::Front;
};

struct RunOutput {
    std::vector<SectionOutcome> sections;             // by section number
    std::vector<CellWrite> cells;                     // in the order the run writes them
    std::vector<std::optional<ChamberMark>> chambers; // by chamber number
    struct Message {
        Seal seal;
        QString text;
        int chamber = -1; // the chamber it concerns, where there is one
        int section = -1; // the section being computed when it was said
    };
    std::vector<Message> messages;
    void clear(); // keeps the storage for the next run
};

enum class Direction { TowardInlet, Outward };

// One group's run: every section of the front seal from the outermost inward, its chamber
// balances and marks, then the same for the back seal.
void runGroup(const GroupInput& input, RunOutput& out);

// The pieces of a run, for the routines that the scheme calls one by one. `seal` tells which
// seal's messages they are.
double chainEnthalpy(const GroupInput& input, RunOutput& out, Seal seal, int a, int b, Direction direction);
// Chamber balances and marks of a seal of `count` chambers from `first`, from the leakages as the
// result grid shows them (leakages[c] of section first + c).
void markSealChambers(const GroupInput& input, RunOutput& out, Seal seal, int first, int count,
                      std::span<const double> leakages);
