#pragma once
// Studies: one value of a project varied over a range, every step computed exactly as F5 would
// compute the project with that value, and per seal the leakage of its outermost section and the
// flow fed to or drawn off from each chamber collected against it.
#include "model/turbine.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

enum class StudyKind {
    Clearance,       // "clearance": the clearance of every section, mm
    Wear,            // "wear": a factor on each section's own clearance
    SealClearance,   // "clearance.CND.front": the clearance of one seal's sections, mm
    InletPressure,   // "inlet.CVD.front.p": the pressure in front of one seal, bar
    ChamberPressure, // "chamber.CSD.3.p": one chamber's pressure (chambers numbered from 1), bar
    HeaderPressure,  // "header.seal.p": a fixed header's pressure, bar (the gland system solved)
};

struct StudyPlan {
    StudyKind kind = StudyKind::Clearance;
    Group group = Group::CND;
    Seal seal = Seal::Front;
    int chamber = 0; // from 0
    QString header = {}; // the header's id
    double from = 0, to = 0;
    int steps = 2;             // 2 .. 10000
    QString what() const;      // the name as the batch tool takes it
    QString axisTitle() const; // "Радиальный зазор, мм", ...
    // Each step solves the gland system first and computes the solved states (always for a
    // header's pressure).
    bool solve = false;
};

// "WHAT=FROM:TO:STEPS"; the reason when the text is not a study of this project.
std::optional<StudyPlan> parseStudy(const QString& text, const Project& project, QString& error);
// The same checks for a study given by its parts (the window's dialog).
std::optional<QString> checkStudy(const StudyPlan& plan, const Project& project);
// A study's settings as a project keeps them, and back: nothing when they are no study of this project.
StudySettings studySettings(const StudyPlan& plan);
std::optional<StudyPlan> planFromSettings(const StudySettings& settings, const Project& project);
// What the batch tool's --help lists.
QString studyHelp();

double studyValue(const StudyPlan& plan, int step);
Project projectAtStudyValue(const Project& project, const StudyPlan& plan, double value);
// The clearance kinds on one group's sections (the first `front` of them the front seal's).
void setStudyClearances(std::span<TSealGeometry> sections, const StudyPlan& plan, Group group, int front,
                        double value);

// What a series is: a seal's outermost leakage, one of its chambers' flows, or a header's net.
struct StudySeries {
    std::optional<Group> group; // nothing for a header
    Seal seal = Seal::Front;
    bool leakage = false; // the seal's outermost section
};

struct StudyResult {
    StudyPlan plan;
    QStringList series; // "ЦНД, переднее уплотнение: отсек 3 (утечка), кг/с", ...
    std::vector<StudySeries> kinds; // of each series
    std::vector<double> values;              // the varied value at each step
    std::vector<std::vector<double>> points; // [step][series], NaN where a cell held no number
    std::vector<int> messageCounts;
    QStringList firstMessages; // of each step, or empty
    std::vector<int> unsolved; // solved steps whose gland system has no solution (their values NaN)
};

// Steps in order, computed by the same typed run as F5, on several threads when there are many;
// `progress(done, total)` is called between batches of steps on the calling thread and may return
// false to stop (the result then holds the steps done so far). The shared state is as before
// afterwards.
StudyResult runStudy(const Project& project, const StudyPlan& plan,
                     const std::function<bool(int, int)>& progress = {});

QByteArray studyCsv(const StudyResult& result);
QJsonObject studyJson(const StudyResult& result);
