#pragma once
// The leakage calculation of the turbine's groups, through the scheme's interface: each routine
// makes the project of the shared state and the scheme's chamber texts, runs the typed
// calculation on it (projectGroupInput, calc/turbine_run.h) and puts its output back.
#include "calc/seal_run.h"
#include "model/turbine.h"
#include "routines/scheme_port.h"

#include <QString>

// Enthalpy of the steam the walk along a seal reaches from chambers a and b (chamber numbers of
// the group), 0 after a message when that state has neither temperature nor dryness.
double FrontChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group);
double BackChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group);

// Writes a value in the three-digit format into the result cell of section n (row 0 or 1),
// moved by `shift` columns; nothing for an object of no cylinder class.
void WriteResultCell(SchemePort& scheme, int section, int gridIndex, const TCylinder* group, double value,
                     int row, int shift);

// Chamber balances and marks of a seal, from the leakages in its result grid.
void MarkFrontChambers(SchemePort& scheme, int count, const QString& group, int gridIndex);
void MarkBackChambers(SchemePort& scheme, int count, int firstChamber, const QString& group, int gridIndex);

// One group's run; the group is taken from the sender's name (its chamber field 0).
void OnEditExit(SchemePort& scheme, const QString& senderName);

// F5: every present group in turn.
void RecalculateAll(SchemePort& scheme);
