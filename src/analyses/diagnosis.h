#pragma once
// Diagnosis from plant measurements: each chosen seal's wear factor (every clearance of the seal
// multiplied by it) fitted to what the plant measured across its load cases, as the most probable
// factors under a Gaussian prior around the design, with their uncertainty.
#include "calc/gland.h"
#include "model/project.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The quantities a measurement may name in one project or case: those of `glandQuantities`, and
// each header's "header.ID.tMix" (°C of its mix). NaN where the solve has no value.
std::vector<std::pair<QString, double>> measurableQuantities(const Project& project,
                                                             const GlandSolution& solution);
QStringList measurableNames(const Project& project);

// The project or one of its cases as a measurement's unit: the turbine alone (copied once, without
// its cases and measurements, so that a unit costs the same however many cases there are), the
// case's changes made to it; and what may be measured there, looked up once per unit.
class UnitProjects {
public:
    explicit UnitProjects(const Project& project);
    bool hasCase(const QString& name) const { return m_cases.contains(name); }
    Project of(const std::optional<QString>& caseName) const;
    const QStringList& names(const std::optional<QString>& caseName);

private:
    Project m_turbine;
    QHash<QString, const LoadCase*> m_cases;
    QHash<QString, QStringList> m_names;
};

// The seals a fit may wear, by name: every seal of a present group that has sections.
QStringList wearParameters(const Project& project);
// "wear.CVD.front" ↔ (group, seal); nothing for a name that is no seal of the project's.
std::optional<std::pair<Group, Seal>> wearParameter(const Project& project, const QString& name);
QString wearParameterName(Group group, Seal seal);
// "ЦВД, переднее уплотнение"
QString wearParameterTitle(const QString& name);

// Why a measured value, its sigma or the prior's sigma cannot be fitted, or nothing: numbers no
// instrument reads (1e308, 5e-324) would only overflow the fit.
std::optional<QString> measuredValueFault(double value);
std::optional<QString> measuredSigmaFault(double sigma);
std::optional<QString> priorSigmaFault(double sigma);

// Why the project cannot be fitted as it stands, or nothing.
std::optional<QString> diagnosisFault(const Project& project);

struct FittedParameter {
    QString name;
    double value = 1, sigma = 0, low95 = 0, high95 = 0;
    bool determined = true;
};

struct FittedMeasurement {
    std::optional<QString> caseName;
    QString quantity;
    double measured = 0, sigma = 0;
    double fitted = 0, normalized = 0; // NaN where the solve at the optimum has no value
};

struct DiagnosisResult {
    bool converged = false;
    bool stopped = false; // "Отмена"
    int iterations = 0;
    double chi2 = 0; // Σ over the measurements of the squared normalised residual
    double dof = 0;  // the measurements less the parameters they determine (each by 1 − σ²/σ²prior)
    double pValue = 1;
    std::vector<FittedParameter> parameters;
    std::vector<std::vector<double>> correlation;
    std::vector<FittedMeasurement> residuals;
    QStringList warnings;
    QStringList messages; // why it failed: a refused project, or a case with no solution at the optimum
    bool solvedAtOptimum = false; // every case measured has a solution at the factors found
};

// The fit. `progress(iteration)` may return false to stop.
DiagnosisResult runDiagnosis(const Project& project, const std::function<bool(int)>& progress = {});
// The project with each fitted seal's clearances multiplied by its factor.
Project fittedProject(const Project& project, const DiagnosisResult& result);
QJsonObject diagnosisJson(const DiagnosisResult& result);
// One line for people: how the fit ended, and where it converged χ², its degrees of freedom and p.
QString diagnosisSummary(const DiagnosisResult& result);
