#pragma once
// A turbine as data: everything a project file holds, with no behaviour and no windows. The
// reader and the writer go straight to and from it; every run is given one.
#include "model/turbine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

inline constexpr int kMaxStudySteps = 10000;

// The engineer's names: "ЦНД", "ЦСД", "ЦВД"; "переднее уплотнение", "заднее уплотнение".
inline QString groupTitle(Group group) {
    static const QString titles[3] = {QStringLiteral("ЦНД"), QStringLiteral("ЦСД"), QStringLiteral("ЦВД")};
    return titles[int(group)];
}
inline QString sealTitle(Seal seal) {
    return seal == Seal::Front ? QStringLiteral("переднее уплотнение") : QStringLiteral("заднее уплотнение");
}

// The last study's settings ("study"; optional): what varied, as the batch tool names it
// ("wear", "chamber.CSD.3.p", ...), the range and the number of steps.
struct StudySettings {
    QString what;
    double from = 0, to = 0;
    int steps = 2;
    bool operator==(const StudySettings&) const = default;
};

// The steam in front of a seal: its pressure, and temperature and dryness where they are given.
struct InletState {
    double p = 0;            // bar
    std::optional<double> t; // °C
    std::optional<double> x; // dryness
    bool operator==(const InletState&) const = default;
};
// The calculation's form, where 0 stands for "not given" (as the file keeps it too).
inline TSteamState steamState(const InletState& s) {
    return {s.p, s.t.value_or(0), s.x.value_or(0)};
}
inline InletState inletState(const TSteamState& s) {
    return {s.P, s.T != 0 ? std::optional(s.T) : std::nullopt, s.X != 0 ? std::optional(s.X) : std::nullopt};
}

// How a chamber's state is known: typed by the engineer (its text), or, for the gland system,
// closed (no pipe; solved) or on a header (piped to it).
enum class ChamberConnection { Typed, Closed, Header };

// A state a solve found for a chamber, as numbers, and the text it wrote for it.
struct SolvedState {
    double p = 0; // bar
    double h = 0; // kJ/kg
    QString text;
    bool operator==(const SolvedState&) const = default;
};

// A chamber of a seal as a node of the gland system.
// The resistance of a chamber's leak-off pipe to its header: a sharp-edged orifice.
struct Orifice {
    double area = 0; // mm², above 0
    double cd = 0;   // discharge coefficient, in (0, 1]
    bool operator==(const Orifice&) const = default;
};

struct ChamberNode {
    QString text = QStringLiteral("0;0;0"); // "p;t;x" as typed
    ChamberConnection connection = ChamberConnection::Typed;
    QString header; // the header's id when the connection is a header
    // The pipe to the header passes through an orifice: the chamber keeps a pressure of its own.
    std::optional<Orifice> orifice;
    std::optional<SolvedState> solved;
    // The solve's state while the text is still the one it wrote; nothing once the text changed.
    const SolvedState* solvedState() const { return solved && solved->text == text ? &*solved : nullptr; }
    bool operator==(const ChamberNode&) const = default;
};

// A water spray on a header's feed line that holds the steam it feeds at a set temperature when
// the header's mix is hotter; it never heats.
struct Desuperheater {
    double t = 150;     // °C, the set point
    double waterT = 40; // °C of the spray water
    bool operator==(const Desuperheater&) const = default;
};

// What the steam a header feeds must keep to; each limit is optional.
struct TemperatureLimits {
    std::optional<double> tMin{}, tMax{}; // °C
    std::optional<double> superheatMin{}; // K above the saturation temperature
    bool empty() const { return !tMin && !tMax && !superheatMin; }
    bool operator==(const TemperatureLimits&) const = default;
};

// A header of the gland steam system: a pipe that chambers are connected to. A fixed header has
// its pressure given; its steam is the mix of what its chambers send in and, when it must feed
// more than that, of what it draws on its source: a steam state (t, x) or another fixed header
// (`from`). A free one has no regulator, and its pressure is what balances its chambers.
struct GlandHeader {
    QString id{};   // 1-32 letters, digits, '_' or '-'; never "typed" or "closed"
    QString name{}; // the engineer's name for it
    bool free = false;
    std::optional<double> p{}; // bar; always given for a fixed header
    std::optional<double> t{}; // °C of its source's steam
    std::optional<double> x{}; // dryness of its source's steam
    QString from{};            // the fixed header it draws on instead of a state, or empty
    std::optional<Desuperheater> desuperheater{};
    TemperatureLimits limits{};
    std::optional<double> condenserT{}; // °C of the steam-air mixture leaving its gland condenser
    bool hasSource() const { return !free && (t || x || !from.isEmpty()); }
    bool operator==(const GlandHeader&) const = default;
};

// What people read for a header: its name, or its id where it has none.
inline QString headerTitle(const QString& id, const QString& name) {
    return name.trimmed().isEmpty() ? id : name;
}
inline QString headerTitle(const GlandHeader& h) {
    return headerTitle(h.id, h.name);
}

// The turbine hall the outermost sections open to: dry air (bar a, °C).
struct Hall {
    double p = 1.013;
    double t = 25;
    bool operator==(const Hall&) const = default;
};

// The section between a seal's outermost chamber and the hall.
struct OuterSection {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    TSealGeometry geometry{};
    bool operator==(const OuterSection&) const = default;
};

struct ProjectGroup {
    bool present = false;
    FlowType flow = FlowType::Single;
    std::int32_t cylinders = 1;
    int front = 0, back = 0; // chamber counts; a double-flow group has its end count in both
    InletState frontInlet, backInlet;
    std::vector<ChamberNode> chambers;   // by chamber number
    std::vector<TSealGeometry> sections; // one record per section
    std::vector<bool> stored;            // whether the section's geometry was ever stored

    // A seal's sections: the first one's number and how many (as many as its chambers).
    int firstSection(Seal seal) const { return seal == Seal::Front ? 0 : front; }
    int sectionCount(Seal seal) const { return seal == Seal::Front ? front : back; }
    // Chamber n's text; empty for a chamber the group does not have.
    QString chamberText(int n) const {
        return n >= 0 && n < int(chambers.size()) ? chambers[n].text : QString();
    }
    QStringList chamberTexts() const {
        QStringList texts;
        for (const ChamberNode& c : chambers)
            texts << c.text;
        return texts;
    }
    void setChamberTexts(const QStringList& texts) {
        chambers.resize(texts.size());
        for (int n = 0; n < texts.size(); ++n)
            chambers[n].text = texts[n];
    }
};

// A load case's state where it differs from the project's: each value given replaces the project's.
struct StateOverride {
    std::optional<double> p, t, x;
    bool operator==(const StateOverride&) const = default;
};
struct InletOverride {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    StateOverride state;
    bool operator==(const InletOverride&) const = default;
};
struct HeaderOverride {
    QString id{}; // a fixed header
    StateOverride state{}; // p, and t or x of its source's steam
    std::optional<QString> from{}; // another fixed header to draw on instead of its state
    std::optional<double> desuperheaterT{}; // °C, the set point of its desuperheater
    bool operator==(const HeaderOverride&) const = default;
};
// A load case ("cases"): what differs from the project at one load of the turbine.
struct LoadCase {
    QString name;
    std::optional<double> load; // % or MW, as the engineer counts it
    std::vector<InletOverride> inlets;
    std::vector<HeaderOverride> headers;
    bool operator==(const LoadCase&) const = default;
};

// What the report is headed with ("properties"; optional): the engineer's words, kept as typed.
struct ProjectProperties {
    QString turbine, organisation, author, note;
    bool empty() const { return turbine.isEmpty() && organisation.isEmpty() && author.isEmpty() && note.isEmpty(); }
    bool operator==(const ProjectProperties&) const = default;
};

// How far the built and worn seals may stand from their drawing ("tolerances"; optional): each
// section's clearance, µy and ky within ± a half-width, and one wear factor per seal multiplying
// all its clearances. A sample depends on (seed, index) alone.
enum class ToleranceDistribution { Uniform, Normal }; // normal: σ = w/2, cut at ±w
struct ToleranceWidth {
    double value = 0;
    bool mm = false; // the clearance's half-width in mm rather than relative
    bool operator==(const ToleranceWidth&) const = default;
};
struct Tolerances {
    int samples = 2000;
    double seed = 1; // a whole number from 0 to 2^53, as JSON carries it exactly
    ToleranceDistribution distribution = ToleranceDistribution::Uniform;
    std::optional<ToleranceWidth> clearance{};
    std::optional<double> wearMin{}, wearMax{}; // both or neither
    std::optional<double> muY{}, kY{};          // relative half-widths
    bool operator==(const Tolerances&) const = default;
};

// What a plant measured ("measurements"; optional): a quantity by the name the tolerance outputs
// use (or "header.ID.tMix"), in a load case or the project itself, with its standard deviation.
struct Measurement {
    std::optional<QString> caseName; // nothing: the project itself
    QString quantity;
    double value = 0, sigma = 1;
    bool operator==(const Measurement&) const = default;
};

// What the diagnosis fits ("fit"; optional): a wear factor per chosen seal ("wear.CVD.front"),
// multiplying every clearance of that seal, with a Gaussian prior around the design.
inline constexpr double kWearLowest = 0.2, kWearHighest = 5;
struct FitSettings {
    QStringList parameters;
    double priorValue = 1, priorSigma = 0.5;
    bool operator==(const FitSettings&) const = default;
};

struct Project {
    bool singleCylinder = false;
    LeakageModel leakageModel = LeakageModel::Method; // "leakageModel"; absent in older files
    std::array<ProjectGroup, 3> groups;               // CND, CSD, CVD
    std::optional<StudySettings> study;
    std::vector<GlandHeader> headers; // "gland"; none in older files
    Hall hall;                        // "gland"."hall"
    std::vector<OuterSection> outerSections; // "gland"."outerSections", by group and seal
    ProjectProperties properties;
    std::vector<LoadCase> cases; // "cases"; none in older files
    QString loadUnit = QStringLiteral("%"); // "loadUnit": what the cases' load is counted in (% or МВт)
    std::optional<Tolerances> tolerances;
    std::vector<Measurement> measurements;
    std::optional<FitSettings> fit;

    const ProjectGroup& group(Group g) const { return groups[int(g)]; }
    const OuterSection* outerSection(Group g, Seal seal) const {
        for (const OuterSection& o : outerSections)
            if (o.group == g && o.seal == seal) return &o;
        return nullptr;
    }
    ProjectGroup& group(Group g) { return groups[int(g)]; }
};

// What people read for the project's header `id`: its name, or the id itself.
inline QString headerTitleIn(const Project& project, const QString& id) {
    for (const GlandHeader& h : project.headers)
        if (h.id == id) return headerTitle(h);
    return id;
}
