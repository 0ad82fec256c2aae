#include "calc/geometry_rules.h"

#include "model/project.h"

std::vector<GeometryFault> geometryFaults(const TSealGeometry& r) {
    std::vector<GeometryFault> faults;
    if (r.FinCount == 0) return faults;
    if (!(r.Clearance > 0)) faults.push_back({1, QStringLiteral("зазор должен быть больше нуля")});
    if (!(r.ShaftDiameter > 0)) faults.push_back({2, QStringLiteral("диаметр вала должен быть больше нуля")});
    if (!(r.FinThickness >= 0)) faults.push_back({3, QStringLiteral("толщина гребня не может быть отрицательной")});
    if (!(r.FinPitch > 0)) faults.push_back({4, QStringLiteral("шаг гребней должен быть больше нуля")});
    if (!(r.MuY > 0)) faults.push_back({5, QStringLiteral("µy должен быть больше нуля")});
    if (!(r.KY > 0)) faults.push_back({6, QStringLiteral("ky должен быть больше нуля")});
    if (!(r.FinCount > 0)) faults.push_back({7, QStringLiteral("число гребней не может быть отрицательным")});
    return faults;
}

std::optional<GeometryFault> formulaFault(const TSealGeometry& r) {
    for (const GeometryFault& f : geometryFaults(r))
        if (f.field != 3 && f.field != 4) return f; // thickness and pitch only draw the ky chart
    return std::nullopt;
}

QString geometryMessage(Group group, Seal seal, int section, const GeometryFault& fault) {
    return QStringLiteral("%1, %2, отсек %3: %4").arg(groupTitle(group), sealTitle(seal)).arg(section + 1).arg(fault.rule);
}
