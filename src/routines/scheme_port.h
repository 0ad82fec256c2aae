#pragma once
// What the calculation needs of the scheme: chamber texts, result cells, flow and chamber marks.
// Messages go through the one message function (calc/messages.h). The scheme window implements it with its
// controls and canvas; tests and the batch tool with plain containers.
#include "model/turbine.h"

#include <QString>

class SchemePort {
public:
    virtual ~SchemePort() = default;
    // The current text of a chamber field, found by its name.
    virtual QString fieldText(const QString& name) const = 0;
    // Column count of a result grid; 0 when there is no such grid.
    virtual int gridColumnCount(Seal seal, int gridIndex) const = 0;
    virtual QString cellText(Seal seal, int gridIndex, int column, int row) const = 0;
    virtual void setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) = 0;
    // The flow mark of a section, placed by the field of its outer chamber.
    virtual void markSection(Seal seal, const QString& chamberField, FlowMark mark) = 0;
    virtual void markChamber(const QString& chamberField, ChamberMark mark) = 0;
    // Whether a section ran choked (the critical model); every run sets it for every section.
    virtual void markChoked(Seal seal, const QString& chamberField, bool choked) = 0;
};
