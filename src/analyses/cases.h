#pragma once
// Load cases: the gland system solved at each load the project lists, and where the turbine
// seals itself (a header's supply less intake crossing zero between two cases).
#include "calc/gland.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <vector>

// The project at one case: each inlet and header value the case gives replaces the project's (a
// t or x of 0 is "not given", as in the file).
Project projectForCase(const Project& project, const LoadCase& loadCase);
// The project's case of that name, or nothing.
const LoadCase* caseNamed(const Project& project, const QString& name);

struct CaseResult {
    QString name;
    std::optional<double> load;
    GlandSolution solution;
};

struct SelfSealing {
    QString header;            // a fixed header with a supply state (its id)
    QString title;             // what people read for it
    std::optional<double> load; // where its net crosses zero, interpolated linearly; nothing if it does not
    // Where it crosses between two cases at one load: no definite point.
    std::optional<double> sameLoad = std::nullopt;
};

// What opens but cannot be read as meant: cases at one load ("Режимы «a» и «b» заданы при одной
// нагрузке …"), between which no self-sealing point can be placed.
QStringList caseWarnings(const Project& project);

struct CasesResult {
    std::vector<CaseResult> cases; // in the project's order
    std::vector<SelfSealing> selfSealing;
    bool stopped = false; // "Отмена": the cases done so far
    QString loadUnit = QStringLiteral("%");
    bool allConverged() const;
};

// The load column's title in the engineer's unit: "Нагрузка, %".
QString loadTitle(const QString& unit);
// A load as the window says it: "37,4 %".
QString loadText(double load, const QString& unit);
// A self-sealing point as the window and the report say it.
QString selfSealingText(const SelfSealing& point, const QString& unit);

// Every case solved, on every core; each solve starts from the connections, as a single one does.
// `progress(done, total)` may return false to stop.
CasesResult runCases(const Project& project, const std::function<bool(int, int)>& progress = {});

// Per fixed header with a supply state: the lowest load between two cases neighbouring by load
// whose nets have opposite signs (or a case where the net is zero).
std::vector<SelfSealing> selfSealingPoints(const Project& project, const std::vector<CaseResult>& cases);

QJsonObject casesJson(const CasesResult& result);
QByteArray casesCsv(const CasesResult& result);

// The air side's columns of a case table, where a header has a condenser (its air, exhauster volume
// and heat) or a seal an outer section (its air and steam into the hall); their cells, empty where
// the case has no solution.
QStringList condenserTitles(const GlandHeaderState& h);
QStringList condenserCells(const GlandHeaderState& h);
QStringList outerTitles(const GlandSealFlows& f);
QStringList outerCells(const GlandSealFlows& f, bool converged);
