/*
 * Holds a scheme's fields, grid cells and marks in maps, so calculation code written against the
 * scheme port can run without widgets. The constructor sizes fields and grids from the shared
 * Turbine, which must therefore be set before a FakeScheme is made. Results written through the
 * port are read back with cell(), row() and the mark maps.
 */
#pragma once
// A scheme made of plain containers, for the calculation without a window.
#include "calc/control_names.h"
#include "calc/scheme_port.h"
#include "model/turbine.h"

#include <QMap>
#include <QStringList>
#include <tuple>

class FakeScheme : public SchemePort {
public:
    // Chamber fields "0;0;0" and empty grids for every present group of Turbine.
    FakeScheme() {
        // Counts present groups, so a grid index is a position among them and not the group's own
        // value.
        int index = 0;
        for (Group g : presentGroups(Turbine.get())) {
            const TCylinder* c = groupCylinder(Turbine.get(), g);
            const int F = frontCount(c), B = backCount(c);
            for (int n = 0; n < F + B; ++n) fields[controlName(g, ControlKind::Field, n)] = "0;0;0";
            // Column 0 plus two columns for each chamber: three front chambers give 7 columns, of
            // which 1 to 6 take results.
            columns[{Seal::Front, index}] = 2 * F + 1;
            columns[{Seal::Back, index}] = 2 * B + 1;
            ++index;
        }
    }
    void setChambers(Group g, const QStringList& texts) {
        for (int n = 0; n < texts.size(); ++n) fields[controlName(g, ControlKind::Field, n)] = texts[n];
    }
    QString cell(Seal seal, int gridIndex, int column, int row) const {
        return cells.value(std::make_tuple(seal, gridIndex, column, row));
    }
    QStringList row(Seal seal, int gridIndex, int r) const {
        QStringList out;
        for (int c = 1; c < columns.value({seal, gridIndex}); ++c) out << cell(seal, gridIndex, c, r);
        return out;
    }

    bool hasField(const QString& name) const override { return fields.contains(name); }
    QString fieldText(const QString& name) const override {
        // Counts reads of absent names too, for which the text returned is empty.
        ++reads[name];
        return fields.value(name);
    }
    int gridColumnCount(Seal seal, int gridIndex) const override { return columns.value({seal, gridIndex}); }
    QString cellText(Seal seal, int gridIndex, int column, int row) const override {
        return cell(seal, gridIndex, column, row);
    }
    void setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) override {
        // A write to column 0 or past the grid is dropped silently.
        if (column > 0 && column < gridColumnCount(seal, gridIndex)) cells[std::make_tuple(seal, gridIndex, column, row)] = text;
    }
    void markSection(Seal, const QString& chamberField, FlowMark mark) override { sectionMarks[chamberField] = mark; }
    void markChamber(const QString& chamberField, ChamberMark mark) override { chamberMarks[chamberField] = mark; }

    QMap<QString, QString> fields;
    QMap<std::pair<Seal, int>, int> columns;
    QMap<std::tuple<Seal, int, int, int>, QString> cells;
    QMap<QString, FlowMark> sectionMarks;
    QMap<QString, ChamberMark> chamberMarks;
    mutable QMap<QString, int> reads;
};
