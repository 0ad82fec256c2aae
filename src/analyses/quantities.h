#pragma once
// What a solve of the gland system gives, by name: what tolerance bands, studies and
// measurements speak of.
#include "calc/gland.h"
#include "model/project.h"

#include <QString>
#include <utility>
#include <vector>

// The quantities a solve gives, by the names studies and measurements use: "header.ID.source",
// ".spill", ".spray" (".draw", source less spill, where it has a source), ".net", ".tFed" (and ".air", ".exhausterVolume", ".condenserHeat" where there
// is an air side), "seal.G.front.outward", ".inward" (".air", ".toHall"), "chamber.G.N.p" for every
// chamber that is not typed. The names follow the project alone; a value the solve has not (no
// solution, no steam fed) is NaN.
std::vector<std::pair<QString, double>> glandQuantities(const Project& project, const GlandSolution& solution);
