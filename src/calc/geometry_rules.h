#pragma once
// The values a section's geometry must have for the leakage formula to mean anything. A section
// without fins (Z = 0) has no geometry yet and breaks none of them.
#include "model/turbine.h"

#include <QString>
#include <optional>
#include <vector>

struct GeometryFault {
    int field;    // as TSealGeometry::value numbers them: 1 clearance ... 7 fin count
    QString rule; // "зазор должен быть больше нуля"
};

// Every rule the record breaks, in field order (the geometry panel shows each in red).
std::vector<GeometryFault> geometryFaults(const TSealGeometry& record);

// A section to the hall is added by the gland system, never typed into the method's grid: its
// values must be those of a real seal as well, a whole number of fins from 1 and each value within
// what any shaft end has.
std::vector<GeometryFault> outerGeometryFaults(const TSealGeometry& record);

// The first broken rule among the values the formula takes (δ, d, µy, ky, Z): the calculation
// gives such a section no leakage and says why.
std::optional<GeometryFault> formulaFault(const TSealGeometry& record);

// "ЦВД, переднее уплотнение, отсек 3: зазор должен быть больше нуля" (sections numbered from 0 here,
// from 1 in the text).
QString geometryMessage(Group group, Seal seal, int section, const GeometryFault& fault);
