#pragma once
// The gland steam system's answer and its rules: a chamber's state is typed, solved (closed: no
// pipe), or its header's. The solve itself is the network layer's (network/gland_solve.h).
#include "model/project.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

// A header's gland condenser: the steam-air mixture leaves it saturated at its outlet temperature.
struct CondenserLoad {
    double air = 0;        // kg/s the exhauster takes
    double vapour = 0;     // kg/s of steam the air carries out
    double volume = 0;     // m³/h at the exhauster's inlet
    double condensate = 0; // kg/s
    double heat = 0;       // kW
    bool operator==(const CondenserLoad&) const = default;
};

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
    bool hasSource = false;       // a fixed header with a source: a steam state or another header
    QString from;                 // the header it draws on, where that is its source
    std::optional<double> p;      // bar; nothing for a free header no chamber is connected to
    double supply = 0;            // kg/s fed into its chambers
    double intake = 0;            // kg/s its chambers send into it
    double source = 0;            // kg/s drawn on its source
    double spill = 0;             // kg/s of surplus spilled
    double spray = 0;             // kg/s of water its desuperheater sprays
    double drawn = 0;             // kg/s the headers fed from it draw
    std::optional<double> hIntake; // kJ/kg of the steam taken in, when there is any
    std::optional<double> hMix;    // kJ/kg of its mix, when anything flows into it
    std::optional<double> hFed;    // kJ/kg of the steam it feeds, when it has any
    double air = 0;                // kg/s of air its chambers draw in from the hall
    bool hasCondenser = false;     // a gland condenser is on it (its load is there where solved)
    std::optional<CondenserLoad> condenser; // its gland condenser's load, where it has one
    double net() const { return supply - intake; }
    // What its source gives less what it spills: zero where the turbine seals itself.
    double draw() const { return source - spill; }
};

struct GlandSealFlows {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    double outward = 0; // kg/s leaving at the outermost section; negative when it flows in
    double inward = 0;  // kg/s into the cylinder at the innermost section; negative when it leaves it
    bool hasOuter = false; // it ends in a section to the hall
    double air = 0;        // kg/s of air the hall sends in through it
    double toHall = 0;     // kg/s of steam it lets out into the hall
};

// A chamber's pipe to its header through an orifice.
struct GlandOrificeFlow {
    Group group = Group::CND;
    int chamber = 0; // over the group, from 0
    QString header;
    double flow = 0; // kg/s toward the header; negative where the header feeds the chamber
    double dp = 0;   // bar: the chamber's pressure less the header's
};

struct GlandMessage {
    std::optional<Group> group; // nothing for a message about a header
    Seal seal = Seal::Front;
    int chamber = -1; // over the group, from 0, where it concerns a chamber
    QString header;   // the header's id, where it concerns a header
    QString text;
};

// A limit the fed steam of a header breaks; it does not make the solve fail.
struct GlandWarning {
    QString header; // its id; empty where a seal is warned about
    QString text;
    std::optional<Group> group{}; // the seal warned about, where it is one
    Seal seal = Seal::Front;
    bool operator==(const GlandWarning&) const = default;
};

struct GlandSolution {
    bool converged = false;
    int iterations = 0;
    double residual = 0; // kg/s: the largest imbalance of a closed chamber or free header
    std::vector<GlandChamberState> chambers; // every chamber of every present group
    std::vector<GlandHeaderState> headers;   // as the project lists them
    std::vector<GlandSealFlows> seals;       // every seal of every present group
    std::vector<GlandOrificeFlow> orifices;  // every chamber's pipe through an orifice
    std::vector<GlandMessage> messages;      // why there is no solution
    std::vector<GlandWarning> warnings;      // limits the fed steam breaks, where it converged
};

// A fixed header's mix, the law of its balances (any one unit of enthalpy throughout). Into the
// mix flow the intake and what is drawn on the source; out of it flow the feed line and the spill,
// never the source and the spill both. The desuperheater, where there is one (hSet finite), sprays
// water at hWater into the feed line while the mix is hotter than hSet; the feed is the steam the
// line delivers, spray included.
struct HeaderMix {
    double source = 0, spill = 0, spray = 0; // kg/s
    double hMix = std::numeric_limits<double>::quiet_NaN(); // nothing flows in: no mix
    double hFed = std::numeric_limits<double>::quiet_NaN();
    bool lacksSource = false; // must draw (source > 0) but has none to draw on
    bool colder = false;      // feeds steam colder than the desuperheater's set point
};
HeaderMix mixHeader(double intake, double hIntake, double feed, double hSource, double hSet, double hWater);

// Why a desuperheater cannot work on a header at p bar, or nothing: its water must be water below
// the saturation temperature and its set point steam above it.
struct DesuperheaterFault {
    bool water = false; // the spray water's temperature is at fault, not the set point
    QString text;
};
std::optional<DesuperheaterFault> desuperheaterFault(double p, const Desuperheater& d);

// A header whose "from" names no fixed header, names itself or closes a cycle of headers fed from
// one another: its index and why.
struct SourceFault {
    int header = -1;
    QString text;
};
std::optional<SourceFault> sourceFault(const std::vector<GlandHeader>& headers);

// What the steam a header feeds (p bar, h kJ/kg) breaks of its limits, in words; wet steam always.
// `colder`: its desuperheater gets steam colder than its set point (hMix kJ/kg).
QStringList fedSteamWarnings(const GlandHeader& header, double p, double hFed, bool colder, double hMix);

// The air side. The hall is dry air and the vapour the exhauster takes is steam, both ideal gases.
inline constexpr double kAirR = 287.05;    // J/(kg K)
inline constexpr double kVapourR = 461.52; // J/(kg K)
inline constexpr double kAirCp = 1.005;    // kJ/(kg K)

// Why the hall's air cannot be: a pressure not above zero or a temperature not above absolute zero.
std::optional<QString> hallFault(const Hall& hall);

// Why an orifice cannot be: an area (mm²) not above 0 or above 10⁶, a cd outside (0, 1].
std::optional<QString> orificeFault(const Orifice& orifice);

// The outermost chamber of a seal, over the group from 0.
int outermostChamber(const ProjectGroup& group, Seal seal);
// Why a seal's section to the hall cannot be: its outermost chamber's pressure is not known (closed,
// or on a free header), or the seal is not in the project.
std::optional<QString> outerSectionFault(const Project& project, const OuterSection& outer);

// Air, kg/s, drawn from the hall through an outer section into a chamber at pChamber bar below the
// hall's pressure: the section's flow law with the air's state upstream. Zero at or above it.
double outerAirFlow(LeakageModel model, const TSealGeometry& section, const Hall& hall, double pChamber);

// Why the outlet cannot be at t °C on a header at p bar: at or above the saturation temperature (the
// vapour would not condense) or below 0 °C.
std::optional<QString> condenserFault(double p, double t);
// The load of a condenser at p bar with its outlet at t °C, taking in `steam` kg/s at hSteam kJ/kg and
// `air` kg/s that came from a hall at tHall °C. Where there is less steam than the air could carry
// away saturated, the mixture leaves unsaturated with all of it: no condensate, never a negative one.
CondenserLoad condenserLoad(double p, double t, double air, double steam, double hSteam, double tHall);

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
