#include "calc/gland.h"

#include "calc/number_text.h"
#include "steam/wsp.h"

#include <cmath>
#include <functional>

namespace {
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;
} // namespace

bool hasGlandSystem(const Project& project) {
    if (!project.headers.empty()) return true;
    for (const ProjectGroup& g : project.groups)
        if (g.present)
            for (const ChamberNode& c : g.chambers)
                if (c.connection != ChamberConnection::Typed) return true;
    return false;
}

std::optional<QString> headerSteamFault(std::optional<double> p, std::optional<double> t, std::optional<double> x) {
    if (!t && !x) return std::nullopt;
    if (x && (*x < 0 || *x > 1)) return QStringLiteral("степень сухости x должна быть от 0 до 1");
    if (x && *x > 0) return std::nullopt;
    if (!p || !(*p > 0)) return std::nullopt;
    const double ts = wspTSP(*p * kPa) - kKelvin;
    if (!std::isfinite(ts)) return std::nullopt; // above the critical pressure: no water to mistake it for
    if (t && *t > ts) return std::nullopt;
    const QString at = QStringLiteral("температура насыщения при %1 бар — %2 °C").arg(formatReading(*p), formatReading(ts));
    if (!t) return QStringLiteral("x = 0 без t — это вода, а не пар (%1); задайте t выше неё или x больше 0").arg(at);
    return QStringLiteral("t = %1 °C не выше температуры насыщения: это вода, а не пар (%2); задайте t выше неё "
                          "или x больше 0")
        .arg(formatReading(*t), at);
}

namespace {
QString stateText(double p, double h, const std::function<QString(double)>& number) {
    const double x = wspXPH(p * kPa, h * 1000);
    if (std::isfinite(x) && x > 0) return number(p) + QStringLiteral(";0;") + number(x);
    return number(p) + QLatin1Char(';') + number(wspTPH(p * kPa, h * 1000) - kKelvin) + QStringLiteral(";0");
}
} // namespace

QString solvedChamberText(double p, double h) {
    // The chamber-text grammar's comma, whatever the locale.
    return stateText(p, h, [](double v) { return formatShortest(v, QLatin1Char(',')); });
}

QString shownChamberText(const ChamberNode& chamber) {
    const SolvedState* solved = chamber.solvedState();
    if (!solved) return chamber.text;
    return stateText(solved->p, solved->h, [](double v) { return formatGeneral(v, 4, QLatin1Char(',')); });
}

void applyGlandSolution(Project& project, const GlandSolution& solution) {
    if (!solution.converged) return;
    for (const GlandChamberState& c : solution.chambers) {
        if (!c.solved || !c.p || !c.h) continue;
        ChamberNode& node = project.group(c.group).chambers[c.chamber];
        node.text = solvedChamberText(*c.p, *c.h);
        node.solved = SolvedState{*c.p, *c.h, node.text};
    }
}
