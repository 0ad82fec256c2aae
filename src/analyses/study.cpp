/*
 * Turns a request such as wear=1:2:11 into a StudyPlan, computes the project at evenly spaced
 * values of the varied quantity, and lays the results out as CSV or JSON. parseStudy applies
 * checkStudy, and runStudy relies on that check without repeating it. Plain steps go through
 * runStep, which alters copies of group inputs read once; plans with solve set go through
 * runSolvedStep, which copies the project and solves the gland system first. Column order is
 * written twice, for the names and for the values, and the two must agree.
 */
#include "analyses/study.h"

#include "calc/gland.h"
#include "calc/number_text.h"
#include "calc/seal_run.h"
#include "calc/turbine_run.h"
#include "analyses/results.h"
#include "routines/control_names.h"
#include "network/gland_solve.h"
#include "analyses/runs.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::optional<Seal> sealNamed(const QString& name) {
    if (name == QLatin1String("front")) return Seal::Front;
    if (name == QLatin1String("back")) return Seal::Back;
    return std::nullopt;
}

// A number as typed on a command line: a point or a comma before the fraction.
std::optional<double> number(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return parseFloat(text, QLatin1Char('.'));
}

// The pressure alone changes: what follows the first ";" stays as typed.
QString chamberTextAtPressure(const QString& text, double value) {
    // The tail is taken from the semicolon itself, so the separator survives; a text without one
    // is replaced by the number alone.
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    return formatGeneral(value, 15, QLatin1Char(',')) + (semicolon < 0 ? QString() : text.mid(semicolon));
}
} // namespace

// Builds the left-hand side of the text that parseStudy reads, so a change of spelling here has to
// be made there too: studySettings stores this name and planFromSettings parses it again. Chamber
// index 2 is written as 3, and the default branch serves ChamberPressure.
QString StudyPlan::what() const {
    const QString g = QLatin1String(groupPrefix(group));
    const QString s = seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
    switch (kind) {
    case StudyKind::Clearance:
        return QStringLiteral("clearance");
    case StudyKind::Wear:
        return QStringLiteral("wear");
    case StudyKind::SealClearance:
        return QStringLiteral("clearance.%1.%2").arg(g, s);
    case StudyKind::InletPressure:
        return QStringLiteral("inlet.%1.%2.p").arg(g, s);
    case StudyKind::HeaderPressure:
        return QStringLiteral("header.%1.p").arg(header);
    default:
        return QStringLiteral("chamber.%1.%2.p").arg(g).arg(chamber + 1);
    }
}

QString StudyPlan::axisTitle() const {
    switch (kind) {
    case StudyKind::Clearance:
        return QStringLiteral("Радиальный зазор всех отсеков, мм");
    case StudyKind::Wear:
        return QStringLiteral("Износ: множитель зазоров");
    case StudyKind::SealClearance:
        return QStringLiteral("Радиальный зазор, %1, %2, мм").arg(groupTitle(group), sealTitle(seal));
    case StudyKind::InletPressure:
        return QStringLiteral("Давление перед уплотнением, %1, %2, бар")
            .arg(groupTitle(group), sealTitle(seal));
    case StudyKind::HeaderPressure:
        return QStringLiteral("Давление в коллекторе «%1», бар").arg(header);
    default:
        return QStringLiteral("Давление в камере, %1, камера %2, бар")
            .arg(groupTitle(group))
            .arg(chamber + 1);
    }
}

QString studyHelp() {
    return QStringLiteral("  clearance            the clearance of every section, mm\n"
                          "  wear                 a factor on each section's own clearance\n"
                          "  clearance.G.SEAL     the clearance of one seal's sections, mm (G: CND, CSD, "
                          "CVD; SEAL: front, back)\n"
                          "  inlet.G.SEAL.p       the pressure in front of one seal, bar\n"
                          "  chamber.G.N.p        the pressure of chamber N of group G (numbered from 1 as "
                          "on the scheme), bar\n"
                          "  header.ID.p          the pressure of the gland system's fixed header ID, bar "
                          "(every step solves the gland system)\n");
}

namespace {
QString noSuchChamber(Group group, qint64 number) {
    return QStringLiteral("у группы %1 нет камеры %2").arg(groupTitle(group)).arg(number);
}
} // namespace

// Returns the first reason found, or nothing when the plan can be run. The range is tested before
// the project is looked at, since those limits hold for every kind.
std::optional<QString> checkStudy(const StudyPlan& plan, const Project& project) {
    if (!(std::isfinite(plan.from) && std::isfinite(plan.to)))
        return QStringLiteral("границы диапазона должны быть числами");
    // Steps are placed along TO − FROM: an infinite width would give NaN and infinite steps.
    if (!std::isfinite(plan.to - plan.from))
        return QStringLiteral("ширина диапазона (ДО − ОТ) слишком велика");
    // At least two steps are needed because studyValue divides by steps − 1.
    if (plan.steps < 2 || plan.steps > kMaxStudySteps)
        return QStringLiteral("число шагов должно быть от 2 до %1").arg(kMaxStudySteps);
    // These two kinds touch every present group, so there is no group, chamber or header to look
    // up.
    if (plan.kind == StudyKind::Clearance || plan.kind == StudyKind::Wear) return std::nullopt;
    // A header study has to end inside this branch: its plan.group holds only the default value
    // and must not be tested for presence.
    if (plan.kind == StudyKind::HeaderPressure) {
        const auto it = std::find_if(project.headers.begin(), project.headers.end(),
                                     [&](const GlandHeader& h) { return h.id == plan.header; });
        if (it == project.headers.end())
            return QStringLiteral("в проекте нет коллектора «%1»").arg(plan.header.left(40));
        if (it->free) return QStringLiteral("коллектор «%1» свободный: его давление не задаётся").arg(plan.header);
        return std::nullopt;
    }
    const ProjectGroup& group = project.groups[int(plan.group)];
    if (!group.present) return QStringLiteral("в проекте нет группы %1").arg(groupTitle(plan.group));
    // Chambers are counted across both seals: with front 3 and back 2 the indices 0 to 4 pass. The
    // number is widened to 64 bits before 1 is added, since the largest int would overflow.
    if (plan.kind == StudyKind::ChamberPressure &&
        (plan.chamber < 0 || plan.chamber >= group.front + group.back))
        return noSuchChamber(plan.group, qint64(plan.chamber) + 1);
    return std::nullopt;
}

// Splits the text at the first "=", matches the dotted name against each known form, then reads
// the numbers and lets checkStudy test the plan against the project. `error` is written only where
// nothing is returned, so it says nothing after a success.
std::optional<StudyPlan> parseStudy(const QString& text, const Project& project, QString& error) {
    // Without an "=" the index is −1 and the whole text is split as a range; the test below
    // refuses that case before the name is taken.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QStringList range = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals < 0 || range.size() != 3) {
        error = QStringLiteral("исследование задаётся как ЧТО=ОТ:ДО:ШАГОВ");
        return std::nullopt;
    }
    StudyPlan plan;
    const QStringList what = text.left(equals).split(QLatin1Char('.'));
    bool known = true;
    if (what == QStringList{QStringLiteral("clearance")}) {
        plan.kind = StudyKind::Clearance;
    } else if (what == QStringList{QStringLiteral("wear")}) {
        plan.kind = StudyKind::Wear;
    } else if (what.size() == 3 && what[0] == QLatin1String("clearance") && groupOfPrefix(what[1]) &&
               sealNamed(what[2])) {
        // This assignment replaces the whole plan, so the range and the step count go back to
        // their defaults and have to be filled in after the chain.
        plan = {StudyKind::SealClearance, *groupOfPrefix(what[1]), *sealNamed(what[2])};
    } else if (what.size() == 4 && what[0] == QLatin1String("inlet") && groupOfPrefix(what[1]) &&
               sealNamed(what[2]) && what[3] == QLatin1String("p")) {
        plan = {StudyKind::InletPressure, *groupOfPrefix(what[1]), *sealNamed(what[2])};
    } else if (what.size() == 3 && what[0] == QLatin1String("header") && what[2] == QLatin1String("p")) {
        plan.kind = StudyKind::HeaderPressure;
        plan.header = what[1];
        // Plain steps leave header pressures alone (varyGroup does nothing for this kind), so
        // without solve every step would give the same row.
        plan.solve = true;
    } else if (what.size() == 4 && what[0] == QLatin1String("chamber") && groupOfPrefix(what[1]) &&
               what[3] == QLatin1String("p") && parseInteger(what[2])) {
        const std::int32_t number = *parseInteger(what[2]);
        // Checked before the shift to a 0-based index, which overflows at the bottom of int.
        if (number < 1) {
            error = noSuchChamber(*groupOfPrefix(what[1]), number);
            return std::nullopt;
        }
        // chamber.CSD.3.p gives index 2 here. The seal plays no part in this kind, and the upper
        // bound is left to checkStudy.
        plan = {StudyKind::ChamberPressure, *groupOfPrefix(what[1]), Seal::Front, number - 1};
    } else {
        known = false;
    }
    if (!known) {
        // The echoed name is cut to 80 characters, so a long argument cannot swamp the message.
        error = QStringLiteral("неизвестная величина «%1»; см. --help")
                    .arg(text.left(std::min<qsizetype>(equals, 80)));
        return std::nullopt;
    }
    // Nothing compares the two limits, so a falling range is allowed: 2:1:3 gives the values 2,
    // 1.5 and 1.
    const auto from = number(range[0]), to = number(range[1]);
    const auto steps = parseInteger(range[2]);
    if (!from || !to || !steps) {
        error = QStringLiteral("ОТ и ДО должны быть числами, ШАГОВ — целым числом");
        return std::nullopt;
    }
    plan.from = *from;
    plan.to = *to;
    plan.steps = *steps;
    if (const auto fault = checkStudy(plan, project)) {
        error = *fault;
        return std::nullopt;
    }
    return plan;
}

StudySettings studySettings(const StudyPlan& plan) {
    return {plan.what(), plan.from, plan.to, plan.steps};
}

// Goes through the text form so that stored settings meet the same checks as a typed study.
// Seventeen significant digits tell any two doubles apart, so the limits lose nothing in the text.
// The reason for a refusal is dropped.
std::optional<StudyPlan> planFromSettings(const StudySettings& settings, const Project& project) {
    QString error;
    return parseStudy(QStringLiteral("%1=%2:%3:%4")
                          .arg(settings.what)
                          .arg(settings.from, 0, 'g', 17)
                          .arg(settings.to, 0, 'g', 17)
                          .arg(settings.steps),
                      project, error);
}

double studyValue(const StudyPlan& plan, int step) {
    if (step == plan.steps - 1) return plan.to; // the end of the range exactly
    const double width = plan.to - plan.from;
    const double value = plan.from + width * step / (plan.steps - 1);
    if (std::isfinite(value)) return value;
    // A range so wide that width × step overflows: the same point, the fraction taken first.
    return plan.from + width * (double(step) / (plan.steps - 1));
}

namespace {
// What a study step changes in one group, wherever the group is kept (a project, or the typed
// run's input): its sections' clearances, an inlet's pressure, a chamber's text. A header's
// pressure is the project's, and only ever solved.
template <class SetInlet, class SetChamber>
void varyGroup(const StudyPlan& plan, Group group, int front, double value, std::span<TSealGeometry> sections,
               SetInlet setInletPressure, SetChamber setChamberPressure) {
    // The clearance kinds are passed on for each group, since setStudyClearances itself decides
    // which sections take the value; the inlet and chamber kinds act on the plan's own group only.
    // The callbacks know where the pressure is stored, which lets both callers share these rules.
    switch (plan.kind) {
    case StudyKind::Clearance:
    case StudyKind::Wear:
    case StudyKind::SealClearance:
        setStudyClearances(sections, plan, group, front, value);
        break;
    case StudyKind::InletPressure:
        if (group == plan.group) setInletPressure(plan.seal, value);
        break;
    case StudyKind::ChamberPressure:
        if (group == plan.group) setChamberPressure(plan.chamber, value);
        break;
    case StudyKind::HeaderPressure:
        break;
    }
}
} // namespace

// Works on a full copy, so the caller's project stays as it was and steps on several threads can
// start from the same one. Absent groups are passed over even by the kinds that vary every group.
Project projectAtStudyValue(const Project& project, const StudyPlan& plan, double value) {
    Project p = project;
    for (Group g : kGroups) {
        ProjectGroup& group = p.groups[int(g)];
        if (!group.present) continue;
        const int total = group.front + group.back;
        // span::first needs a count no larger than the span, hence the smaller of the two sizes.
        // Sections beyond front + back keep their clearance.
        varyGroup(
            plan, g, group.front, value,
            std::span(group.sections).first(std::min<size_t>(total, group.sections.size())),
            [&](Seal seal, double v) { (seal == Seal::Front ? group.frontInlet : group.backInlet).p = v; },
            [&](int chamber, double v) {
                if (chamber < total)
                    group.chambers[chamber].text = chamberTextAtPressure(group.chambers[chamber].text, v);
            });
    }
    // Headers belong to the project and not to a group, so their pressure is set outside the loop
    // over groups.
    if (plan.kind == StudyKind::HeaderPressure)
        for (GlandHeader& h : p.headers)
            if (h.id == plan.header) h.p = value;
    return p;
}

// Wear multiplies what is already there, so the sections passed in must be fresh copies of the
// base geometry: applying factor 2 twice would give 4. The plan must be one of the three clearance
// kinds, because the last branch would treat any other kind as SealClearance.
void setStudyClearances(std::span<TSealGeometry> sections, const StudyPlan& plan, Group group, int front,
                        double value) {
    for (int n = 0; n < int(sections.size()); ++n) {
        // The two comparisons in the second branch agree just for the wanted seal: with front 3, a
        // front plan takes n = 0, 1 and 2, and a back plan takes n = 3 and up.
        if (plan.kind == StudyKind::Wear)
            sections[n].Clearance *= value;
        else if (plan.kind == StudyKind::Clearance ||
                 (group == plan.group && (plan.seal == Seal::Front) == (n < front)))
            sections[n].Clearance = value;
    }
}

namespace {
// The project as the typed run takes it, read once per study; each step copies what it varies.
struct StudyGroup {
    Group group;
    // Its seals are left empty here and set by runStep, so that no two steps work on the same
    // sections.
    GroupInput input;
    // The geometry before any change; each step copies it and applies the value to the copy.
    std::vector<TSealGeometry> seals;
    // The texts as typed: a chamber step puts its pressure into one of them and reads the result
    // anew.
    QStringList chamberTexts;
    const std::vector<ChamberNode>* gland = nullptr; // how the gland system pipes the chambers, if there is one
};

struct StepResult {
    // One value per series, in the order of the headings made by runStudy.
    std::vector<double> row;
    int messages = 0;
    QString firstMessage;
    bool unsolved = false; // a solved step whose gland system has no solution
};

// A section that was not computed gives NaN, which studyCsv writes as an empty cell and studyJson
// as null.
double shownOrNaN(const SectionResult& s) {
    return s.computed ? resultAsShown(s.g) : kNaN;
}

// Per seal: its outermost section's leakage, then each chamber's flow as its cell shows it, signed.
void appendRow(const GroupResult& r, std::vector<double>& row) {
    // With front 3 and back 2 the row gets the leakage of section 2 and the flows of chambers 0 to
    // 2, then the leakage of section 4 and the flows of chambers 3 and 4. A seal without sections
    // adds nothing, just as seriesNames gives it no heading.
    for (Seal seal : {Seal::Front, Seal::Back}) {
        const int first = seal == Seal::Front ? 0 : r.front;
        const int count = seal == Seal::Front ? r.front : r.back;
        if (count <= 0) continue;
        row.push_back(shownOrNaN(r.sections[first + count - 1]));
        for (int c = first; c < first + count; ++c)
            row.push_back(signedChamberFlow(r.chambers[c]));
    }
}

// A step that solves the gland system first: F5 over the solved states, then each header's
// supply less intake. A step without a solution shows the states as typed and says why. The solve
// starts from the step before it where that one has a solution, and leaves its own in `previous`.
StepResult runSolvedStep(const Project& project, const StudyPlan& plan, double value, GlandSolution& previous) {
    Project p = projectAtStudyValue(project, plan, value);
    // Only a converged solution serves as a start; after a failed step the next one begins afresh
    // and does not inherit its states.
    GlandSolution solution = solveGland(p, previous.converged ? &previous : nullptr);
    // The solved states have to be in the project before runProject reads it.
    applyGlandSolution(p, solution);
    const TurbineResult run = runProject(p);
    StepResult result;
    // From here on the pushes must follow the order of runStudy's headings: groups, header nets,
    // condenser cells, outer sections.
    for (const GroupResult& r : run.groups)
        appendRow(r, result.row);
    for (const GlandHeaderState& h : solution.headers)
        result.row.push_back(solution.converged ? h.net() : kNaN);
    // The air side, as the series name it (from the project, so that a step without a solution
    // has its cells too): each condenser's air, exhauster volume and heat, then each outer
    // section's air and steam into the hall.
    for (std::size_t k = 0; k < p.headers.size(); ++k)
        if (p.headers[k].condenserT && !p.headers[k].free) {
            // The project decides which cells exist and the solution only fills them, so a missing
            // condenser entry still takes three NaN and the later columns do not shift.
            const std::optional<CondenserLoad> load =
                k < solution.headers.size() ? solution.headers[k].condenser : std::nullopt;
            for (const double v :
                 {load ? load->air : kNaN, load ? load->volume : kNaN, load ? load->heat : kNaN})
                result.row.push_back(v);
        }
    for (Group g : kGroups)
        for (const Seal seal : {Seal::Front, Seal::Back}) {
            if (!p.group(g).present || !p.outerSection(g, seal)) continue;
            // Looked up by group and seal, so the order of solution.seals does not matter; an
            // entry that is not found gives two NaN cells.
            const auto f =
                std::find_if(solution.seals.begin(), solution.seals.end(),
                             [&](const GlandSealFlows& f) { return f.group == g && f.seal == seal; });
            const bool known = solution.converged && f != solution.seals.end();
            result.row.push_back(known ? f->air : kNaN);
            result.row.push_back(known ? f->toHall : kNaN);
        }
    // No solution, no values: the typed states' flows would draw a curve through it.
    if (!solution.converged) {
        // Overwriting the values instead of clearing the row keeps it as long as the list of
        // headings.
        std::fill(result.row.begin(), result.row.end(), kNaN);
        result.unsolved = true;
    }
    // The solver's messages are taken before those of the run, so the first message shown is the
    // solver's reason where it gave one.
    for (const GlandMessage& m : solution.messages) {
        if (result.firstMessage.isEmpty()) result.firstMessage = m.text;
        ++result.messages;
    }
    for (const ResultMessage& m : run.messages) {
        if (result.firstMessage.isEmpty()) result.firstMessage = m.text;
        ++result.messages;
    }
    // Moved only now, because the cells and messages above still read it.
    previous = std::move(solution);
    return result;
}

StepResult runStep(const std::vector<StudyGroup>& groups, const StudyPlan& plan, double value) {
    // Each pool thread keeps these two buffers from step to step, which spares allocations.
    // `seals` is overwritten for every group before it is used.
    thread_local RunOutput out;
    thread_local std::vector<TSealGeometry> seals;
    StepResult result;
    for (const StudyGroup& base : groups) {
        GroupInput in = base.input;
        // The base geometry is copied before `in` is pointed at it, so varyGroup changes this
        // thread's copy and runGroup sees the change, while `base` stays fit for the next step.
        seals = base.seals;
        in.seals = seals;
        varyGroup(
            plan, base.group, in.front, value, seals,
            [&](Seal seal, double v) { (seal == Seal::Front ? in.frontInlet : in.backInlet).P = v; },
            [&](int chamber, double v) {
                // The pressure goes in through the text, so that whatever follows the first
                // semicolon is read again as typed.
                if (chamber < int(in.chambers.size()) && chamber < base.chamberTexts.size())
                    in.chambers[chamber] =
                        readChamberText(chamberTextAtPressure(base.chamberTexts[chamber], v));
            });
        runGroup(in, out);
        // The row is taken before the next group's run uses `out` again.
        appendRow(groupResult(base.group, in, out, base.gland), result.row);
        // A count of zero means that no earlier group had a message, so the one kept is the first
        // in the order of groups.
        if (result.messages == 0 && !out.messages.empty()) result.firstMessage = out.messages.front().text;
        result.messages += int(out.messages.size());
    }
    return result;
}

// Per seal: its outermost section's leakage, then each chamber's flow.
QStringList seriesNames(const std::vector<StudyGroup>& groups, std::vector<StudySeries>& kinds) {
    // Walks groups and seals exactly as appendRow does, and adds one entry to `kinds` for each
    // name, so that both lists share an index.
    QStringList names;
    for (const StudyGroup& base : groups)
        for (Seal seal : {Seal::Front, Seal::Back}) {
            const int first = seal == Seal::Front ? 0 : base.input.front;
            const int count = seal == Seal::Front ? base.input.front : base.input.back;
            if (count <= 0) continue;
            // The section named is the one whose leakage appendRow takes: index 4 for the back
            // seal when front is 3 and back is 2.
            names << QStringLiteral("%1: утечка, кг/с")
                         .arg(controlTitle(base.group, ControlKind::Button, first + count - 1,
                                           base.input.front));
            kinds.push_back({base.group, seal, true});
            for (int c = first; c < first + count; ++c) {
                names << QStringLiteral("%1: подвод (+) / отвод (−), кг/с")
                             .arg(controlTitle(base.group, ControlKind::Field, c, 0));
                kinds.push_back({base.group, seal, false});
            }
        }
    return names;
}

// Steps handed to the thread pool at a time: the progress and "Отмена" are looked at in between.
constexpr int kChunk = 256;
// Neighbouring steps solved in order, each from the one before it.
constexpr int kRun = 32;
} // namespace

StudyResult runStudy(const Project& project, const StudyPlan& plan,
                     const std::function<bool(int, int)>& progress) {
    // The project is read once as F5 reads it; nothing shared is looked at.
    std::vector<StudyGroup> groups;
    // This list is complete before the first step starts and is only read afterwards, so the
    // threads can share it without a lock.
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        StudyGroup base{g, projectGroupInput(project, g), group.sections, group.chamberTexts()};
        base.input.seals = {}; // each step points it at its own copy
        // Points into the caller's project, which must stay alive and unchanged until the steps
        // are done.
        if (hasGlandSystem(project)) base.gland = &group.chambers;
        groups.push_back(std::move(base));
    }

    StudyResult result;
    result.plan = plan;
    result.series = seriesNames(groups, result.kinds);
    // Each header gets a net column, whether fixed or free.
    if (plan.solve)
        for (const GlandHeader& h : project.headers) {
            result.series << QStringLiteral("Коллектор «%1»: подача − приём, кг/с").arg(headerTitle(h));
            // An empty entry keeps `kinds` as long as `series`. The condenser and outer-section
            // columns below are left without a group in the same way.
            result.kinds.push_back({});
        }
    if (plan.solve) {
        // Both conditions repeat those of runSolvedStep; a heading added or dropped on one side
        // alone would put the later values under wrong names.
        for (const GlandHeader& h : project.headers)
            if (h.condenserT && !h.free)
                for (const char* what :
                     {"воздух, кг/с", "объём эксгаустера, м³/ч", "тепло конденсатора, кВт"}) {
                    result.series
                        << QStringLiteral("Коллектор «%1»: %2").arg(headerTitle(h), QString::fromUtf8(what));
                    result.kinds.push_back({});
                }
        for (Group g : kGroups)
            for (const Seal seal : {Seal::Front, Seal::Back})
                if (project.group(g).present && project.outerSection(g, seal))
                    for (const char* what : {"воздух из зала, кг/с", "пар в зал, кг/с"}) {
                        result.series << QStringLiteral("%1, %2: %3")
                                             .arg(groupTitle(g), sealTitle(seal), QString::fromUtf8(what));
                        result.kinds.push_back({});
                    }
    }
    // The slots exist before the pool starts: each step writes its own element only, whereas a
    // vector growing meanwhile would move the others.
    std::vector<StepResult> steps(std::max(plan.steps, 0));
    const int done = forEachChunk(plan.steps, kChunk, kRun, progress, [&](int first, int last) {
        // Made anew for each run: step 32 starts without the answer of step 31, whichever thread
        // computed that one, so the result does not depend on timing. Plain steps leave it unused.
        GlandSolution previous;
        for (int i = first; i < last; ++i)
            steps[i] = plan.solve ? runSolvedStep(project, plan, studyValue(plan, i), previous)
                                  : runStep(groups, plan, studyValue(plan, i));
    });
    // After a stop the slots from `done` on were never filled and are left out. The per-step lists
    // grow together and share an index, while `unsolved` holds step numbers.
    for (int i = 0; i < done; ++i) {
        result.values.push_back(studyValue(plan, i));
        result.points.push_back(std::move(steps[i].row));
        result.messageCounts.push_back(steps[i].messages);
        result.firstMessages << steps[i].firstMessage;
        if (steps[i].unsolved) result.unsolved.push_back(int(i));
    }
    // A last report with the final count; the answer is ignored, as nothing is left to stop.
    if (progress) progress(done, plan.steps);
    return result;
}

namespace {
QString cellOf(double v) {
    return std::isnan(v) ? QString() : formatResult(v);
}
} // namespace

// The byte order mark lets spreadsheet programs recognise UTF-8. A line holds the varied value,
// one cell per series, the message count and the first message; NaN gives an empty cell, so the
// columns stay in line.
QByteArray studyCsv(const StudyResult& result) {
    QString text = QStringLiteral("\uFEFF");
    text += csvLine(QStringList{result.plan.axisTitle()} + result.series +
                    QStringList{QStringLiteral("Сообщений"), QStringLiteral("Первое сообщение")});
    for (size_t i = 0; i < result.values.size(); ++i) {
        QStringList row{formatEditor(result.values[i])};
        for (double v : result.points[i])
            row << cellOf(v);
        row << QString::number(result.messageCounts[i]) << result.firstMessages[int(i)];
        text += csvLine(row);
    }
    return text.toUtf8();
}

// The varied value goes out as a JSON number, the computed ones as the same text that the CSV
// shows, with null for NaN.
QJsonObject studyJson(const StudyResult& result) {
    QJsonArray steps;
    for (size_t i = 0; i < result.values.size(); ++i) {
        QJsonArray values;
        for (double v : result.points[i])
            values.append(std::isnan(v) ? QJsonValue() : QJsonValue(cellOf(v)));
        steps.append(QJsonObject{{"value", result.values[i]},
                                 {"values", values},
                                 {"messages", result.messageCounts[i]},
                                 {"firstMessage", result.firstMessages[int(i)]}});
    }
    return QJsonObject{{"what", result.plan.what()},
                       {"axis", result.plan.axisTitle()},
                       {"from", result.plan.from},
                       {"to", result.plan.to},
                       {"series", QJsonArray::fromStringList(result.series)},
                       {"steps", steps}};
}
