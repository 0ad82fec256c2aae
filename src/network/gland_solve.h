#pragma once
// The solve of a project's gland system: the pressures and enthalpies that balance every closed
// chamber and free header, each element passing the flow of the project's leakage model from its
// higher-pressure node to its lower one. It reads nothing shared and touches no window.
#include "calc/gland.h"

// Cold, from a start of its own; or warm, from a neighbour's converged solution (the previous load
// case, study step or sample): the same answer within the solve's tolerance, found sooner. A warm
// start that does not converge is followed by a cold solve.
GlandSolution solveGland(const Project& project, const GlandSolution* start = nullptr);
