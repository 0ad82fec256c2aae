#pragma once
// A scheme held in plain containers: the calculation without a window (tests, benchmarks and
// the batch tool).
#include "model/turbine.h"
#include "routines/scheme_port.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <tuple>

class MemoryScheme : public SchemePort {
public:
    // Chamber fields "0;0;0" and empty result grids for every present group of Turbine.
    MemoryScheme();

    void setChambers(Group group, const QStringList& texts);
    QString cell(Seal seal, int gridIndex, int column, int row) const;
    // Columns 1 .. last of a grid's row.
    QStringList row(Seal seal, int gridIndex, int r) const;

    QString fieldText(const QString& name) const override;
    int gridColumnCount(Seal seal, int gridIndex) const override;
    QString cellText(Seal seal, int gridIndex, int column, int row) const override;
    void setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) override;
    void markSection(Seal seal, const QString& chamberField, FlowMark mark) override;
    void markChamber(const QString& chamberField, ChamberMark mark) override;
    void markChoked(Seal seal, const QString& chamberField, bool choked) override;

    QHash<QString, QString> fields;
    QMap<std::pair<Seal, int>, int> columns;
    QMap<std::tuple<Seal, int, int, int>, QString> cells;
    QHash<QString, FlowMark> sectionMarks; // by the chamber field the mark stands at
    QHash<QString, ChamberMark> chamberMarks;
    QHash<QString, bool> chokedSections; // by the chamber field the section's mark stands at
    mutable QSet<QString> missingReads;  // fields read that the scheme does not have
};
