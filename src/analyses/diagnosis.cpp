/*
 * Fits wear factors to plant measurements by maximum posterior and reports how well the result
 * stands. runDiagnosis first has diagnosisFault refuse unusable input, then groups the
 * measurements into units, one for the project or for each case they name, and gives the fit one
 * residual block per unit. Each block wears the unit's base project by θ, solves it and returns
 * normalised residuals and slopes. After the fit the units are solved once more at the factors
 * found, and from those residuals and the covariance come χ², p, intervals and warnings. Later
 * steps rely on diagnosisFault having passed, and units must outlive the fit because the blocks
 * hold raw pointers to them.
 */
#include "analyses/diagnosis.h"

#include "calc/number_text.h"
#include "network/gland_solve.h"
#include "network/map_fit.h"
#include "analyses/cases.h"
#include "analyses/gland_output.h"
#include "analyses/tolerance.h"

#include <QJsonArray>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZ95 = 1.959963984540054; // the normal distribution's two-sided 95 % point
// A parameter the measurements narrow by less than this share of its prior sigma is not seen by them.
constexpr double kUndetermined = 0.9;
constexpr double kPLimit = 0.05;

QString shown(double v, int digits = 4) {
    return formatGeneral(v, digits, decimalSeparator());
}


// The project with each parameter's seal worn by its factor.
Project worn(const Project& project, const std::vector<std::pair<Group, Seal>>& seals,
             const std::vector<double>& theta) {
    // Works on a copy, so θ[i] always applies to the clearances of the project passed in; seals
    // and theta must run in the same order.
    Project p = project;
    for (std::size_t i = 0; i < seals.size(); ++i)
        p = withSealWear(p, seals[i].first, seals[i].second, theta[i]);
    return p;
}

QString where(const std::optional<QString>& caseName, const QString& quantity) {
    return caseName ? QStringLiteral("«%1» в режиме «%2»").arg(quantity, *caseName)
                    : QStringLiteral("«%1»").arg(quantity);
}

// One project or load case that has measurements: solved at each θ the fit tries, warm from the
// last solve.
struct Unit {
    std::optional<QString> caseName;
    // The unit before any fitted wear. Every trial starts from it, so factors never pile up from
    // one θ to the next.
    Project base;
    std::vector<int> measurements; // into the project's list
    std::vector<int> quantities;   // each measurement's place among the unit's quantities
    // Set only by a block evaluation that succeeded, under the mutex; measureAtOptimum reads it
    // without the lock, once the fit has ended.
    std::optional<GlandSolution> last;
    std::mutex mutex; // Ceres evaluates different units side by side, never one twice at once

    // The unit's measured quantities at θ, and the solve; nothing where it has no solution.
    std::optional<std::vector<double>> values(const Project& p, const GlandSolution& s) const {
        const auto all = measurableQuantities(p, s);
        std::vector<double> v;
        for (int q : quantities) {
            // One missing value spoils the whole unit: a shorter vector would shift the remaining
            // values onto the wrong measurements.
            if (q >= int(all.size()) || !std::isfinite(all[q].second)) return std::nullopt;
            v.push_back(all[q].second);
        }
        return v;
    }
};

// χ² of the measurements at a fit's optimum (its cost less the prior's part, less `unseen`), and its
// p-value for the degrees of freedom the measurements leave.
double pValueOf(const FitOutcome& o, const FitProblem& problem, std::size_t measurements, double unseen = 0) {
    // The fit's cost is half the sum of squares, prior included, so doubling it and taking off the
    // prior's squares leaves the measurements' χ². With cost 6 and one factor 2σ from its prior,
    // that is 12 − 4 = 8.
    double prior = 0, dof = double(measurements);
    const bool covariance = o.covariance.size() == o.theta.size();
    const double variance = problem.priorSigma * problem.priorSigma;
    for (std::size_t i = 0; i < o.theta.size(); ++i) {
        const double r = (o.theta[i] - problem.priorValue) / problem.priorSigma;
        prior += r * r;
        // A factor takes up as much freedom as the measurements narrowed it: with a posterior
        // sigma half the prior's it takes 1 − 0.25 = 0.75. Without a covariance each factor is
        // charged a full 1.
        dof -= covariance ? 1 - o.covariance[i][i] / variance : 1;
    }
    // Rounding, or taking off the unseen part, can leave the difference slightly below zero, so it
    // is held at zero.
    return chiSquareSurvival(std::max(0.0, 2 * o.cost - prior - unseen), dof);
}

// The part of χ² at θ that the measurements off by more than 2σ with no slope against any factor
// give: a flow that stops at zero (a spill while its header draws on its source) is flat there.
double blindChi2(const FitProblem& problem, const std::vector<double>& theta) {
    const std::size_t k = theta.size();
    double chi2 = 0;
    for (const FitBlock& block : problem.blocks) {
        std::vector<double> r(std::size_t(block.residuals)), jacobian(r.size() * k);
        // A block that has no solution at θ adds nothing to the sum.
        if (!block.evaluate(theta, r.data(), jacobian.data())) continue;
        for (std::size_t j = 0; j < r.size(); ++j) {
            // Flat means that moving any single factor by one prior sigma would shift this
            // residual by less than 0.001 of the measurement's own sigma. One factor with a real
            // slope is enough for the fit to see the measurement.
            bool flat = true;
            for (std::size_t i = 0; i < k; ++i)
                flat = flat && std::fabs(jacobian[j * k + i]) * problem.priorSigma < 1e-3;
            if (flat && std::fabs(r[j]) > 2) chi2 += r[j] * r[j];
        }
    }
    return chi2;
}

// A fit may settle where a measurement with no slope stays off only because nothing shows it the
// way out. Where the χ² test fails and would pass without such measurements, the fit starts again
// from the prior ± 2σ of each factor in turn and keeps the most probable optimum, stopping as soon
// as one passes the test. Where the test fails on measurements the fit does see, the model and the
// plant disagree whatever the start: that is the answer, and the warning names the measurement.
FitOutcome fitWithRestarts(FitProblem problem, std::size_t measurements) {
    // The first fit runs from the caller's start. The problem is taken by value because the
    // restarts overwrite its start.
    FitOutcome best = fitMaximumPosterior(problem);
    const auto passes = [&](const FitOutcome& o, double unseen = 0) {
        return o.converged && pValueOf(o, problem, measurements, unseen) >= kPLimit;
    };
    // Restarts are worth their solves only for a converged fit that fails the test and would pass
    // it without the flat measurements. A stopped or unconverged fit, one that passes, and one
    // that fails even without them are returned as they are.
    if (best.stopped || !best.converged || passes(best) || !passes(best, blindChi2(problem, best.theta)))
        return best;
    const std::size_t k = problem.start.size();
    // At most two starts per factor. They are gathered before the loop below changes
    // problem.start, which the comparison here still needs.
    std::vector<std::vector<double>> starts;
    for (std::size_t i = 0; i < k; ++i)
        for (const double side : {2.0, -2.0}) {
            std::vector<double> start(k, std::clamp(problem.priorValue, problem.lower, problem.upper));
            // Only factor i leaves the prior: with prior 1 and sigma 0.2 it starts at 1.4, then at
            // 0.6, each held within the bounds.
            start[i] = std::clamp(problem.priorValue + side * problem.priorSigma, problem.lower, problem.upper);
            // Clamping can bring a start back to the one already tried; fitting from there would
            // only repeat the first result.
            if (start != problem.start) starts.push_back(start);
        }
    for (const std::vector<double>& start : starts) {
        problem.start = start;
        FitOutcome o = fitMaximumPosterior(problem);
        // A stop during a restart ends the whole search. The best factors so far are kept, but
        // marked stopped and not converged, so that callers do not take them for a finished fit.
        if (o.stopped) {
            best.stopped = true;
            best.converged = false;
            return best;
        }
        // Costs include the prior and so compare directly between starts. An unconverged restart
        // never replaces the converged fit in hand.
        if (o.converged && o.cost < best.cost) best = std::move(o);
        if (passes(best)) break;
    }
    return best;
}
} // namespace

// Every header gets an entry, with NaN where it has no mix temperature, so the header entries keep
// their order and number whatever the solve gave. Units rely on this: they look a quantity up by
// its place in the list, not by its name.
std::vector<std::pair<QString, double>> measurableQuantities(const Project& project,
                                                             const GlandSolution& solution) {
    std::vector<std::pair<QString, double>> q = glandQuantities(project, solution);
    for (std::size_t k = 0; k < project.headers.size(); ++k) {
        // An unconverged solution, or one with fewer headers than the project, counts as having no
        // state for this header.
        const GlandHeaderState* s =
            solution.converged && k < solution.headers.size() ? &solution.headers[k] : nullptr;
        const std::optional<double> t = s && s->hMix ? temperatureOf(s->p, s->hMix) : std::nullopt;
        q.emplace_back(QStringLiteral("header.%1.tMix").arg(project.headers[k].id), t.value_or(kNaN));
    }
    return q;
}

// Passes an empty solution, so that listing the names costs no solve; the values are dropped.
QStringList measurableNames(const Project& project) {
    QStringList names;
    for (const auto& [name, value] : measurableQuantities(project, GlandSolution{}))
        names << name;
    return names;
}

// m_cases points into the caller's project, so that project must outlive this object and its list
// of cases must not change meanwhile. The turbine is a copy.
UnitProjects::UnitProjects(const Project& project) : m_turbine(project) {
    m_turbine.cases.clear();
    m_turbine.measurements.clear();
    for (const LoadCase& c : project.cases)
        m_cases.insert(c.name, &c);
}

// A name that is not among the cases gives the bare turbine, just as no name does. Callers that
// must tell the two apart ask hasCase first, as diagnosisFault does.
Project UnitProjects::of(const std::optional<QString>& caseName) const {
    const LoadCase* c = caseName ? m_cases.value(*caseName) : nullptr;
    return c ? projectForCase(m_turbine, *c) : m_turbine;
}

// Builds the unit's project only on the first request and answers from m_names afterwards. The
// reference points into that hash, and a request for another unit may insert and move it, so use
// it at once.
const QStringList& UnitProjects::names(const std::optional<QString>& caseName) {
    const QString key = caseName.value_or(QString());
    auto it = m_names.find(key);
    if (it == m_names.end()) it = m_names.insert(key, measurableNames(of(caseName)));
    return *it;
}

QString wearParameterName(Group group, Seal seal) {
    return QStringLiteral("wear.%1.%2")
        .arg(QLatin1String(groupPrefix(group)),
             seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back"));
}

namespace {
// Gives seals in the order of kGroups, front before back. Absent groups and seals without sections
// are left out, since there is no clearance there to wear.
std::vector<std::pair<Group, Seal>> wearableSeals(const Project& project) {
    std::vector<std::pair<Group, Seal>> seals;
    for (Group g : kGroups)
        for (const Seal seal : {Seal::Front, Seal::Back})
            if (project.group(g).present && project.group(g).sectionCount(seal) > 0)
                seals.emplace_back(g, seal);
    return seals;
}
} // namespace

QStringList wearParameters(const Project& project) {
    QStringList names;
    for (const auto& [g, seal] : wearableSeals(project))
        names << wearParameterName(g, seal);
    return names;
}

// Compares the name with those built for the project's own seals instead of parsing it, so it
// cannot disagree with wearParameterName, and a seal the project lacks is not found.
std::optional<std::pair<Group, Seal>> wearParameter(const Project& project, const QString& name) {
    for (const auto& seal : wearableSeals(project))
        if (name == wearParameterName(seal.first, seal.second)) return seal;
    return std::nullopt;
}

// Needs no project. A name without exactly three dot-separated parts, or with an unknown group,
// comes back unchanged.
QString wearParameterTitle(const QString& name) {
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() != 3) return name;
    for (Group g : kGroups)
        if (parts[1] == QLatin1String(groupPrefix(g)))
            return QStringLiteral("%1, %2").arg(
                groupTitle(g), sealTitle(parts[2] == QLatin1String("back") ? Seal::Back : Seal::Front));
    return name;
}

std::optional<QString> measuredValueFault(double value) {
    // The comparison is negated so that NaN, for which every comparison is false, is refused too;
    // the two checks below do the same.
    if (!(std::fabs(value) <= 1e9)) return QStringLiteral("значение должно быть числом от −10⁹ до 10⁹");
    return std::nullopt;
}

std::optional<QString> measuredSigmaFault(double sigma) {
    if (!(sigma >= 1e-9 && sigma <= 1e9)) return QStringLiteral("СКО должно быть от 10⁻⁹ до 10⁹");
    return std::nullopt;
}

std::optional<QString> priorSigmaFault(double sigma) {
    if (!(sigma >= 1e-6 && sigma <= 1e6)) return QStringLiteral("априорное СКО износа должно быть от 10⁻⁶ до 10⁶");
    return std::nullopt;
}

// Returns the first fault met, in a fixed order: seal system, measurements, fit settings, seals,
// then each measurement. runDiagnosis dereferences project.fit and every wearParameter result on
// the strength of these checks.
std::optional<QString> diagnosisFault(const Project& project) {
    if (!hasGlandSystem(project)) return QStringLiteral("в проекте нет системы уплотнений");
    if (project.measurements.empty()) return QStringLiteral("нет измерений: добавьте хотя бы одно");
    if (!project.fit || project.fit->parameters.isEmpty())
        return QStringLiteral("не выбрано ни одного уплотнения для подбора износа");
    const FitSettings& fit = *project.fit;
    // A sigma that is zero, negative or not finite gets this plainer message before the range
    // check.
    if (!(fit.priorSigma > 0) || !std::isfinite(fit.priorSigma))
        return QStringLiteral("априорное СКО износа должно быть больше нуля");
    if (const auto fault = priorSigmaFault(fit.priorSigma)) return fault;
    if (!(fit.priorValue >= kWearLowest && fit.priorValue <= kWearHighest))
        return QStringLiteral("априорный износ должен быть от %1 до %2")
            .arg(shown(kWearLowest), shown(kWearHighest));
    for (const QString& name : fit.parameters)
        if (!wearParameter(project, name))
            return QStringLiteral("неизвестное уплотнение %1 (нужно wear.ГРУППА.front или .back)").arg(name);
    // removeDuplicates changes the list it is called on, hence the copy. A seal chosen twice would
    // be worn by two factors whose product alone matters, and no measurement could tell them
    // apart.
    if (QStringList names = fit.parameters; names.removeDuplicates() != 0)
        return QStringLiteral("уплотнение выбрано дважды");
    UnitProjects units(project);
    for (const Measurement& m : project.measurements) {
        // Must come before the look at the names: for an unknown case UnitProjects would answer
        // with the project's own quantities.
        if (m.caseName && !units.hasCase(*m.caseName))
            return QStringLiteral("измерение %1: нет такого режима").arg(where(m.caseName, m.quantity));
        if (!units.names(m.caseName).contains(m.quantity))
            return QStringLiteral("измерение %1: нет такой величины").arg(where(m.caseName, m.quantity));
        if (!std::isfinite(m.value))
            return QStringLiteral("измерение %1: значение должно быть числом")
                .arg(where(m.caseName, m.quantity));
        if (!(m.sigma > 0) || !std::isfinite(m.sigma))
            return QStringLiteral("измерение %1: СКО должно быть больше нуля")
                .arg(where(m.caseName, m.quantity));
        for (const auto& fault : {measuredValueFault(m.value), measuredSigmaFault(m.sigma)})
            if (fault) return QStringLiteral("измерение %1: %2").arg(where(m.caseName, m.quantity), *fault);
    }
    QSet<QString> seen;
    for (const Measurement& m : project.measurements) {
        // The line break keeps case and quantity apart, so that case "ab" with "c" and case "a"
        // with "bc" give different keys.
        const QString key = m.caseName.value_or(QString()) + QLatin1Char('\n') + m.quantity;
        if (seen.contains(key)) return QStringLiteral("измерение %1 задано дважды").arg(where(m.caseName, m.quantity));
        seen.insert(key);
    }
    return std::nullopt;
}

namespace {
using Seals = std::vector<std::pair<Group, Seal>>;

// The project and each case the measurements name, with the measurements each has.
std::vector<std::unique_ptr<Unit>> measuredUnits(const Project& project, UnitProjects& projects) {
    // Units are held by pointer because a mutex cannot be moved, and because unitOf and the
    // residual blocks keep raw pointers that must survive the vector growing.
    std::vector<std::unique_ptr<Unit>> units;
    QHash<QString, Unit*> unitOf; // by case name, empty for the project
    for (int i = 0; i < int(project.measurements.size()); ++i) {
        const Measurement& m = project.measurements[i];
        // A reference to the hash's slot, null the first time a case is met; filling it below
        // registers the new unit. Units therefore follow the order in which the measurements first
        // name them.
        Unit*& unit = unitOf[m.caseName.value_or(QString())];
        if (!unit) {
            auto u = std::make_unique<Unit>();
            u->caseName = m.caseName;
            u->base = projects.of(m.caseName);
            unit = u.get();
            units.push_back(std::move(u));
        }
        unit->measurements.push_back(i);
        // The place is found once, here, so that each solve only indexes. diagnosisFault has
        // already refused quantities the unit does not have, so the search succeeds.
        unit->quantities.push_back(int(projects.names(m.caseName).indexOf(m.quantity)));
    }
    return units;
}

// d residual / dθ of a unit's measurements at its solve, into `jacobian` (row-major, k columns).
bool unitSlopes(const Project& project, Unit* u, const Seals& seals, const std::vector<double>& theta,
                const Project& p, const GlandSolution& s, std::size_t measured, double* jacobian) {
    const int k = int(seals.size());
    // d/dθ of a clearance already worn by θ: the sensitivity to a further factor, over θ.
    const auto d = wearSensitivities(p, s, [u](const Project& at, const GlandSolution& state) {
        // A shifted state without all the values yields NaN for each quantity, which the
        // finiteness check below turns into a failure instead of a false slope.
        return u->values(at, state).value_or(std::vector<double>(u->quantities.size(), kNaN));
    });
    if (!d) return false;
    for (int i = 0; i < k; ++i) {
        const auto seal = std::find(d->seals.begin(), d->seals.end(), seals[i]);
        // A fitted seal without a sensitivity fails the evaluation; a zero slope in its place
        // would look like a measurement that does not depend on it.
        if (seal == d->seals.end()) return false;
        const std::vector<double>& dq = d->derivatives[std::size_t(seal - d->seals.begin())];
        for (std::size_t j = 0; j < measured; ++j) {
            // The sensitivity is to a factor f on top of θ, and d/df at f = 1 is θ times d/dθ.
            // With θ = 2 and a sensitivity of 10, the slope is 5 per unit of θ. Dividing by the
            // measurement's sigma then matches the scaling of the residual.
            const double slope = j < dq.size() ? dq[j] / theta[i] : kNaN;
            if (!std::isfinite(slope)) return false;
            jacobian[j * k + i] = slope / project.measurements[u->measurements[j]].sigma;
        }
    }
    return true;
}

// A unit's residual block: its measurements' normalised residuals at θ, and their slopes.
FitBlock unitBlock(const Project& project, Unit* u, const Seals& seals, const std::function<bool()>& mayGoOn) {
    // The block keeps the project and the seals by reference and the unit by pointer, so all three
    // must outlive the fit; mayGoOn is copied. The evaluation returns false when stopped, or when
    // the solve, a value or a slope is missing.
    return {int(u->measurements.size()),
            [&project, u, &seals, mayGoOn](const std::vector<double>& theta, double* r, double* jacobian) {
                // Asked before the unit's lock is taken, so that the progress callback never runs
                // while a unit is held.
                if (!mayGoOn()) return false;
                const std::lock_guard lock(u->mutex);
                const Project p = worn(u->base, seals, theta);
                GlandSolution s = solveGland(p, u->last ? &*u->last : nullptr);
                if (!s.converged) return false;
                const auto v = u->values(p, s);
                if (!v) return false;
                for (std::size_t j = 0; j < v->size(); ++j) {
                    const Measurement& m = project.measurements[u->measurements[j]];
                    r[j] = ((*v)[j] - m.value) / m.sigma;
                }
                // The jacobian is null when only residuals are wanted, which spares the cost of
                // the sensitivities.
                if (jacobian && !unitSlopes(project, u, seals, theta, p, s, v->size(), jacobian)) return false;
                // Kept only after everything above has succeeded, so a failed trial never becomes
                // the start of the next solve. The move comes last because the slopes still need
                // the solution.
                u->last = std::move(s);
                return true;
            }};
}

// Each measurement at the factors found; where a unit has no solution there, why.
void measureAtOptimum(const Project& project, const std::vector<std::unique_ptr<Unit>>& units, const Seals& seals,
                      const std::vector<double>& theta, DiagnosisResult& result) {
    // Starts true and is cleared by any unit without a solution or any measured quantity without a
    // value.
    result.solvedAtOptimum = true;
    // Sized up front and filled by measurement index, so the residuals come in the project's order
    // although the units are walked one by one.
    result.residuals.resize(project.measurements.size());
    for (const auto& unit : units) {
        const Project p = worn(unit->base, seals, theta);
        const GlandSolution s = solveGland(p, unit->last ? &*unit->last : nullptr);
        const auto all = measurableQuantities(p, s);
        if (!s.converged) {
            result.solvedAtOptimum = false;
            // The solver's first message serves as the reason, with a general text where it left
            // none.
            const QString why = s.messages.empty() ? QStringLiteral("решение не найдено") : s.messages.front().text;
            result.messages << (unit->caseName ? QStringLiteral("Режим «%1» при найденном износе: %2").arg(*unit->caseName, why)
                                               : QStringLiteral("При найденном износе: %1").arg(why));
        }
        for (std::size_t j = 0; j < unit->measurements.size(); ++j) {
            const Measurement& m = project.measurements[unit->measurements[j]];
            FittedMeasurement& f = result.residuals[unit->measurements[j]];
            f.caseName = m.caseName;
            f.quantity = m.quantity;
            f.measured = m.value;
            f.sigma = m.sigma;
            const int q = unit->quantities[j];
            // NaN marks a measurement with no fitted value, and the normalised residual below
            // becomes NaN with it.
            f.fitted = s.converged && q < int(all.size()) ? all[q].second : kNaN;
            f.normalized = (f.fitted - m.value) / m.sigma;
            // A unit that did not solve has already given its one message above; this one is for a
            // solved unit in which a single quantity has no value.
            if (!s.converged || std::isfinite(f.fitted)) continue;
            result.solvedAtOptimum = false;
            result.messages << QStringLiteral("Измерение %1: при найденном износе расчёт не даёт этой величины "
                                              "(например, коллектор ничего не подаёт)")
                                   .arg(where(m.caseName, m.quantity));
        }
    }
}

// The test of the fit: the measurements' own residuals, against the degrees of freedom they leave.
// A parameter the measurements fix takes one; one they leave to the prior takes none:
// ν = m − Σ (1 − σ²posterior/σ²prior).
void testTheFit(const FitSettings& fit, const FitOutcome& outcome, int k, DiagnosisResult& result) {
    const bool covariance = outcome.covariance.size() == std::size_t(k);
    // Summed from the residuals of the final solves, whereas pValueOf works back from the cost
    // while restarts are being judged. A NaN residual makes the whole sum NaN.
    result.chi2 = 0;
    for (const FittedMeasurement& f : result.residuals)
        result.chi2 += f.normalized * f.normalized;
    // Say five measurements and two factors with prior sigma 0.5: one narrowed to 0.1 takes 1 −
    // 0.04 = 0.96, one left at 0.5 takes 0, so ν = 4.04.
    result.dof = double(result.residuals.size());
    for (int i = 0; i < k; ++i)
        result.dof -= covariance ? 1 - outcome.covariance[i][i] / (fit.priorSigma * fit.priorSigma) : 1;
    result.pValue = chiSquareSurvival(result.chi2, result.dof);
}

// A test that fails names the measurement furthest off.
void warnIfDisagreeing(DiagnosisResult& result) {
    // Requiring a solution at the optimum also keeps NaN residuals out of the comparison below,
    // which needs values that can be ordered. The list is not empty, since a project without
    // measurements was refused.
    if (!result.solvedAtOptimum || !std::isfinite(result.pValue) || result.pValue >= kPLimit) return;
    const auto worst = std::max_element(
        result.residuals.begin(), result.residuals.end(),
        [](const auto& a, const auto& b) { return std::fabs(a.normalized) < std::fabs(b.normalized); });
    result.warnings << QStringLiteral("Модель и измерения расходятся: p = %1 < 0,05 (χ² = %2 при %3 степенях "
                                      "свободы); больше всех отклоняется измерение %4 (%5σ)")
                           .arg(shown(result.pValue, 3), shown(result.chi2, 4), shown(result.dof, 3))
                           .arg(where(worst->caseName, worst->quantity), shown(worst->normalized, 3));
}

// Each factor with its σ and 95 % interval, and their correlation.
void factorsFound(const FitSettings& fit, const FitOutcome& outcome, int k, DiagnosisResult& result) {
    const bool covariance = outcome.covariance.size() == std::size_t(k);
    // Said only for a converged fit; for the others the failure itself is what the user needs to
    // hear.
    if (result.converged && !covariance)
        result.warnings << QStringLiteral("Неопределённость износа не вычислена: матрица Гессе вырождена");
    for (int i = 0; i < k; ++i) {
        FittedParameter f;
        f.name = fit.parameters[i];
        f.value = outcome.theta[i];
        // Without a covariance sigma is NaN and the interval with it, so that an unknown
        // uncertainty does not read as zero. A variance rounded to just below zero counts as zero.
        f.sigma = covariance ? std::sqrt(std::max(0.0, outcome.covariance[i][i])) : kNaN;
        // A value of 1.5 with sigma 0.1 gives about 1.304 to 1.696. The interval is not cut at the
        // bounds of the fit.
        f.low95 = f.value - kZ95 * f.sigma;
        f.high95 = f.value + kZ95 * f.sigma;
        // With a prior sigma of 0.5 the limit is 0.45: a posterior of 0.40 counts as determined,
        // one of 0.48 does not and is warned about.
        f.determined = covariance && f.sigma <= kUndetermined * fit.priorSigma;
        if (covariance && !f.determined)
            result.warnings << QStringLiteral("%1: износ измерениями не определён (СКО %2 при априорном %3); "
                                              "множитель остаётся около априорного")
                                   .arg(wearParameterTitle(f.name), shown(f.sigma, 3), shown(fit.priorSigma, 3));
        result.parameters.push_back(f);
    }
    // The correlation then stays empty, which tells readers that it is not known.
    if (!covariance) return;
    result.correlation.assign(std::size_t(k), std::vector<double>(std::size_t(k)));
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            result.correlation[i][j] =
                outcome.covariance[i][j] / std::sqrt(outcome.covariance[i][i] * outcome.covariance[j][j]);
}
} // namespace

DiagnosisResult runDiagnosis(const Project& project, const std::function<bool(int)>& progress) {
    DiagnosisResult result;
    // A refused project returns here with the reason as its message and converged still false;
    // everything below assumes a project that passed.
    if (const auto fault = diagnosisFault(project)) {
        result.messages << *fault;
        return result;
    }
    const FitSettings& fit = *project.fit;
    // Kept in the order of fit.parameters, so that index i means the same seal in θ, the
    // covariance and the reported factors.
    Seals seals;
    for (const QString& name : fit.parameters)
        seals.push_back(*wearParameter(project, name));
    const int k = int(seals.size());
    UnitProjects projects(project);
    const std::vector<std::unique_ptr<Unit>> units = measuredUnits(project, projects);

    FitProblem problem;
    problem.start.assign(std::size_t(k), std::clamp(fit.priorValue, kWearLowest, kWearHighest));
    problem.lower = kWearLowest;
    problem.upper = kWearHighest;
    problem.priorValue = fit.priorValue;
    problem.priorSigma = fit.priorSigma;
    // "Отмена" is looked at before every solve, not only between iterations: an iteration over a
    // thousand cases is long. Ceres evaluates cases side by side, so the question is asked under a lock.
    std::mutex asking;
    // Written by the fit's progress callback and read by blocks evaluated on other threads, hence
    // atomic.
    std::atomic<int> iteration{0};
    // Stays set once progress has returned false: the caller is not asked again, and every later
    // evaluation fails at once, so the fit ends quickly.
    bool halted = false;
    const auto mayGoOn = [&](int at) {
        const std::lock_guard lock(asking);
        if (!halted && progress && !progress(at)) halted = true;
        return !halted;
    };
    if (progress)
        problem.progress = [&](int at) {
            iteration = at;
            return mayGoOn(at);
        };
    // Passes on the latest iteration number, since a block does not know it. Without a progress
    // callback there is nothing to ask, and the lock is skipped.
    const std::function<bool()> beforeSolve = [&] { return !progress || mayGoOn(iteration); };
    for (const auto& unit : units)
        problem.blocks.push_back(unitBlock(project, unit.get(), seals, beforeSolve));
    const FitOutcome outcome = fitWithRestarts(problem, project.measurements.size());
    result.converged = outcome.converged;
    result.stopped = outcome.stopped;
    result.iterations = outcome.iterations;
    // Also runs after a stop or a failed fit, so that the result shows the residuals at the last
    // factors held. These solves do not ask whether to go on.
    measureAtOptimum(project, units, seals, outcome.theta, result);
    // The order matters: the test reads the residuals just filled, and warnIfDisagreeing reads the
    // p-value computed here.
    testTheFit(fit, outcome, k, result);
    factorsFound(fit, outcome, k, result);
    warnIfDisagreeing(result);
    // A stop by the user is no failure to converge and gets no such message.
    if (!result.converged && !result.stopped)
        result.messages << QStringLiteral("Подбор износа не сошёлся за %1 итераций").arg(result.iterations);
    return result;
}

// A refused diagnosis has no parameters, so the project comes back unchanged; names that are no
// seal of this project are skipped. The factors multiply the clearances as they stand, so pass the
// project that was fitted, not one already worn by the result.
Project fittedProject(const Project& project, const DiagnosisResult& result) {
    Project p = project;
    for (const FittedParameter& f : result.parameters)
        if (const auto seal = wearParameter(project, f.name))
            p = withSealWear(p, seal->first, seal->second, f.value);
    return p;
}

QString diagnosisSummary(const DiagnosisResult& r) {
    // Looked at first, because a stopped fit is not converged either and would otherwise be
    // reported as failed.
    if (r.stopped) return QStringLiteral("Подбор остановлен.");
    if (!r.converged || !r.solvedAtOptimum) return QStringLiteral("Подбор не удался.");
    const auto reading = [](double v) { return std::isfinite(v) ? formatReading(v) : QStringLiteral("—"); };
    return QStringLiteral("Подбор сошёлся (итераций: %1): χ² = %2 при %3 степенях свободы, p = %4.")
        .arg(r.iterations)
        .arg(reading(r.chi2), reading(r.dof), reading(r.pValue));
}

// Results that can be NaN go through jsonNumber. The measured value and its sigma are written
// directly, as diagnosisFault lets only finite ones through.
QJsonObject diagnosisJson(const DiagnosisResult& r) {
    QJsonArray parameters, correlation, residuals, warnings;
    for (const FittedParameter& f : r.parameters)
        parameters.append(QJsonObject{{"name", f.name},
                                      {"value", jsonNumber(f.value)},
                                      {"sigma", jsonNumber(f.sigma)},
                                      {"low95", jsonNumber(f.low95)},
                                      {"high95", jsonNumber(f.high95)},
                                      {"determined", f.determined}});
    for (const auto& row : r.correlation) {
        QJsonArray a;
        for (double c : row)
            a.append(jsonNumber(c));
        correlation.append(a);
    }
    for (const FittedMeasurement& f : r.residuals)
        residuals.append(QJsonObject{{"case", jsonText(f.caseName)},
                                     {"quantity", f.quantity},
                                     {"measured", f.measured},
                                     {"sigma", f.sigma},
                                     {"fitted", jsonNumber(f.fitted)},
                                     {"normalized", jsonNumber(f.normalized)}});
    for (const QString& w : r.warnings)
        warnings.append(QJsonObject{{"text", w}});
    QJsonObject fit{{"converged", r.converged},
                    {"iterations", r.iterations},
                    {"chi2", jsonNumber(r.chi2)},
                    {"dof", r.dof},
                    {"pValue", jsonNumber(r.pValue)},
                    {"parameters", parameters},
                    {"correlation", correlation},
                    {"residuals", residuals},
                    {"warnings", warnings}};
    // The key is present only when there is something to say, so its absence means no messages.
    if (!r.messages.isEmpty()) fit["messages"] = QJsonArray::fromStringList(r.messages);
    return QJsonObject{{"fit", fit}};
}
