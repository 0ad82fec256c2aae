#pragma once
// The gland steam system's answer and its rules: a chamber's state is typed, solved (closed: no
// pipe), or its header's. The solve itself is the network layer's (network/gland_solve.h).
#include "model/project.h"

#include <QString>
#include <optional>
#include <vector>

struct GlandChamberState {
    Group group = Group::CND;
    int chamber = 0; // over the group, from 0
    Seal seal = Seal::Front;
    ChamberConnection connection = ChamberConnection::Typed;
    QString header;
    std::optional<double> p; // bar
    std::optional<double> h; // kJ/kg; nothing for a chamber no steam enters and no t or x describes
    double fromHeader = 0;   // kg/s the header feeds in; negative where the chamber sends steam into it
    // The state is the solve's: a closed chamber, one on a header, or a typed chamber without t and
    // x whose steam flows on (it takes the mix of what enters it).
    bool solved = false;
};

struct GlandHeaderState {
    QString id, name;
    bool free = false;
    bool hasSupplyState = false;  // a fixed header given the t or x of the steam it feeds
    std::optional<double> p;      // bar; nothing for a free header no chamber is connected to
    double supply = 0;            // kg/s fed into its chambers
    double intake = 0;            // kg/s its chambers send into it
    std::optional<double> hIntake; // kJ/kg of the steam taken in, when there is any
    double net() const { return supply - intake; }
};

struct GlandSealFlows {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    double outward = 0; // kg/s leaving at the outermost section; negative when it flows in
    double inward = 0;  // kg/s into the cylinder at the innermost section; negative when it leaves it
};

struct GlandMessage {
    std::optional<Group> group; // nothing for a message about a header
    Seal seal = Seal::Front;
    int chamber = -1; // over the group, from 0, where it concerns a chamber
    QString header;   // the header's id, where it concerns a header
    QString text;
};

struct GlandSolution {
    bool converged = false;
    int iterations = 0;
    double residual = 0; // kg/s: the largest imbalance of a closed chamber or free header
    std::vector<GlandChamberState> chambers; // every chamber of every present group
    std::vector<GlandHeaderState> headers;   // as the project lists them
    std::vector<GlandSealFlows> seals;       // every seal of every present group
    std::vector<GlandMessage> messages;      // why there is no solution
};

// Whether the project describes a gland system at all: a header or a chamber that is not typed.
bool hasGlandSystem(const Project& project);

// Why a fixed header's given state is not steam it could feed, or nothing. Steam is wet with x in
// (0, 1], or, with no dryness, superheated: t above the saturation temperature at p. A header with
// neither t nor x has no state to check, and one without a pressure above zero neither.
std::optional<QString> headerSteamFault(std::optional<double> p, std::optional<double> t, std::optional<double> x);

// A chamber text "p;t;x" that F5 reads back as the state (p bar, h kJ/kg) to the last digit: wet
// steam as "p;0;x", any other state as "p;t;0".
QString solvedChamberText(double p, double h);

// What a chamber's field shows: the state a solve wrote, to 4 significant digits (the text keeps
// every digit); any other text as it is.
QString shownChamberText(const ChamberNode& chamber);

// Writes every solved chamber's state into its text and marks it solved; a solution that did not
// converge changes nothing.
void applyGlandSolution(Project& project, const GlandSolution& solution);
