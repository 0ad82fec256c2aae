/*
 * Keeps chamber texts, grid sizes, result cells and marks in maps, so that a run can read its
 * inputs and leave its output without any widgets. The constructor sizes everything from Turbine
 * as it stands at that moment; setChambers then supplies the inputs, and the results are read back
 * from the public containers or through cell and row.
 */
#include "routines/memory_scheme.h"

#include "routines/control_names.h"
#include "routines/grid_layout.h"

MemoryScheme::MemoryScheme() {
    // The grid index counts present groups only, so an absent group leaves no gap.
    int index = 0;
    for (Group g : presentGroups(Turbine.get())) {
        const TCylinder* c = groupCylinder(Turbine.get(), g);
        // A negative count becomes 0: that seal gets no fields and a grid of 0 columns.
        const int F = std::max(frontCount(c), 0), B = std::max(backCount(c), 0);
        for (int n = 0; n < F + B; ++n)
            fields[controlName(g, ControlKind::Field, n)] = QStringLiteral("0;0;0");
        columns[{Seal::Front, index}] = GridLayout::of(Seal::Front, F, B).columns();
        columns[{Seal::Back, index}] = GridLayout::of(Seal::Back, F, B).columns();
        ++index;
    }
}

// Fields past the end of `texts` keep their earlier text; texts beyond the group's chambers add
// new fields.
void MemoryScheme::setChambers(Group group, const QStringList& texts) {
    for (int n = 0; n < texts.size(); ++n)
        fields[controlName(group, ControlKind::Field, n)] = texts[n];
}

QString MemoryScheme::cell(Seal seal, int gridIndex, int column, int row) const {
    return cells.value(std::make_tuple(seal, gridIndex, column, row));
}

// A grid of 7 columns gives six texts, empty ones for cells not yet written; an unknown grid has 0
// columns and gives an empty list.
QStringList MemoryScheme::row(Seal seal, int gridIndex, int r) const {
    QStringList out;
    for (int c = 1; c < columns.value({seal, gridIndex}); ++c)
        out << cell(seal, gridIndex, c, r);
    return out;
}

QString MemoryScheme::fieldText(const QString& name) const {
    const auto it = fields.constFind(name);
    if (it != fields.constEnd()) return *it;
    // The caller gets an empty text either way, so this set is what tells a missing field from an
    // empty one.
    missingReads.insert(name);
    return {};
}

int MemoryScheme::gridColumnCount(Seal seal, int gridIndex) const {
    return columns.value({seal, gridIndex});
}

QString MemoryScheme::cellText(Seal seal, int gridIndex, int column, int row) const {
    return cell(seal, gridIndex, column, row);
}

void MemoryScheme::setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) {
    // Like a grid: a cell outside it, or in the title column, is not written.
    if (column > 0 && column < gridColumnCount(seal, gridIndex) && (row == 0 || row == 1))
        cells[std::make_tuple(seal, gridIndex, column, row)] = text;
}

// The seal is not needed in the key: field numbers run on over both seals of a group.
void MemoryScheme::markSection(Seal, const QString& chamberField, FlowMark mark) {
    sectionMarks[chamberField] = mark;
}

void MemoryScheme::markChamber(const QString& chamberField, ChamberMark mark) {
    chamberMarks[chamberField] = mark;
}

// False is stored too, so a section that stops being choked loses its earlier mark.
void MemoryScheme::markChoked(Seal, const QString& chamberField, bool choked) {
    chokedSections[chamberField] = choked;
}
