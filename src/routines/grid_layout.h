#pragma once
// The result grid of a seal: column 0 holds the row titles, and every data column stands under an
// item of the seal, 40 pixels a column. The front grid runs from the outermost chamber (column 1)
// inward to section 0 (column 2F); the back grid from section F (column 1) outward to the
// outermost chamber (column 2B). Row 0 holds fin counts (Z), row 1 flows (G).
#include "model/turbine.h"

struct GridLayout {
    Seal seal = Seal::Front;
    int front = 0; // F of the group: where the back seal's numbering starts
    int count = 0; // chambers of this seal

    static GridLayout of(Seal seal, int front, int back) {
        return {seal, front, seal == Seal::Front ? front : back};
    }
    int columns() const { return count > 0 ? 2 * count + 1 : 0; }
    int first() const { return seal == Seal::Front ? 0 : front; } // its first section's number
    bool holds(int item) const { return item >= first() && item < first() + count; }
    int sectionColumn(int section) const {
        return seal == Seal::Front ? 2 * front - 2 * section : 2 * (section - front) + 1;
    }
    int chamberColumn(int chamber) const {
        return seal == Seal::Front ? sectionColumn(chamber) - 1 : sectionColumn(chamber) + 1;
    }
    // The item a data column stands under: its number and whether it is a section.
    int itemOf(int column) const {
        return seal == Seal::Front ? front - (column + 1) / 2 : front + (column - 1) / 2;
    }
    bool isSectionColumn(int column) const { return (column % 2 == 0) == (seal == Seal::Front); }
};
