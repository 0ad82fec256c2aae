/*
 * Checks a seal section's geometry record and words each broken rule for the user. geometryFaults
 * holds the basic sign rules; outerGeometryFaults adds range limits to them, and formulaFault
 * picks from them the first that affects the flow, so a change to the basic rules reaches both.
 */
#include "calc/geometry_rules.h"

#include "model/project.h"

#include <algorithm>
#include <cmath>

std::vector<GeometryFault> geometryFaults(const TSealGeometry& r) {
    std::vector<GeometryFault> faults;
    if (r.FinCount == 0) return faults;
    // The tests are negated so that NaN, which fails every comparison, is reported too.
    if (!(r.Clearance > 0)) faults.push_back({1, QStringLiteral("зазор должен быть больше нуля")});
    if (!(r.ShaftDiameter > 0)) faults.push_back({2, QStringLiteral("диаметр вала должен быть больше нуля")});
    if (!(r.FinThickness >= 0)) faults.push_back({3, QStringLiteral("толщина гребня не может быть отрицательной")});
    if (!(r.FinPitch > 0)) faults.push_back({4, QStringLiteral("шаг гребней должен быть больше нуля")});
    if (!(r.MuY > 0)) faults.push_back({5, QStringLiteral("µy должен быть больше нуля")});
    if (!(r.KY > 0)) faults.push_back({6, QStringLiteral("ky должен быть больше нуля")});
    if (!(r.FinCount > 0)) faults.push_back({7, QStringLiteral("число гребней не может быть отрицательным")});
    return faults;
}

std::vector<GeometryFault> outerGeometryFaults(const TSealGeometry& r) {
    std::vector<GeometryFault> faults;
    // A bad count skips geometryFaults, which would pass a count of 0 outright and report -1 a
    // second time.
    if (!(r.FinCount >= 1 && r.FinCount <= 1000) || std::floor(r.FinCount) != r.FinCount)
        faults.push_back({7, QStringLiteral("число гребней — целое от 1 до 1000")});
    else
        faults = geometryFaults(r);
    // Bounds no real seal leaves, so that no value (1e308, 5e-324) turns into a flow without meaning.
    struct Range {
        int field;
        double lo, hi;
        const char* rule;
    };
    static const Range ranges[] = {
        {1, 0.001, 100, "зазор — от 0,001 до 100 мм"},
        {2, 1, 10000, "диаметр вала — от 1 до 10000 мм"},
        {3, 0, 100, "толщина гребня — от 0 до 100 мм"},
        {4, 0.01, 1000, "шаг гребней — от 0,01 до 1000 мм"},
        {5, 0.01, 1, "µy — от 0,01 до 1"},
        {6, 0.01, 10, "ky — от 0,01 до 10"},
    };
    for (const Range& range : ranges) {
        const double v = r.value(range.field);
        // One fault per field: a clearance of -1 already has its sign fault, while 200 passes that
        // check and gets the range text.
        const bool said = std::any_of(faults.begin(), faults.end(), [&](const GeometryFault& f) { return f.field == range.field; });
        if (!said && !(v >= range.lo && v <= range.hi)) faults.push_back({range.field, QString::fromUtf8(range.rule)});
    }
    // A bad count puts field 7 ahead of the range faults, so field order must be restored.
    std::sort(faults.begin(), faults.end(), [](const GeometryFault& a, const GeometryFault& b) { return a.field < b.field; });
    return faults;
}

std::optional<GeometryFault> formulaFault(const TSealGeometry& r) {
    for (const GeometryFault& f : geometryFaults(r))
        if (f.field != 3 && f.field != 4) return f; // thickness and pitch only draw the ky chart
    return std::nullopt;
}

QString geometryMessage(Group group, Seal seal, int section, const GeometryFault& fault) {
    // The rule goes in last, so its text is never searched for place markers.
    return QStringLiteral("%1, %2, отсек %3: %4").arg(groupTitle(group), sealTitle(seal)).arg(section + 1).arg(fault.rule);
}
