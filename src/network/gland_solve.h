#pragma once
// The solve of a project's gland system: the pressures and enthalpies that balance every closed
// chamber and free header, each element passing the flow of the project's leakage model from its
// higher-pressure node to its lower one. It reads nothing shared and touches no window.
#include "calc/gland.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Cold, from a start of its own; or warm, from a neighbour's converged solution (the previous load
// case, study step or sample): the same answer within the solve's tolerance, found sooner. A warm
// start that does not converge is followed by a cold solve.
GlandSolution solveGland(const Project& project, const GlandSolution* start = nullptr);

// The derivatives of the quantities `quantities` gives for a solve with respect to each seal's wear
// factor (every clearance of the seal multiplied by it) at factor 1, at `solution`, a converged
// solve of `project`: by the implicit-function theorem, dx/dθ = −(∂r/∂x)⁻¹ ∂r/∂θ, on the network's
// residuals r with every mix recomputed (the slopes of r taken by central differences of the
// evaluation, never by solving again). Nothing where the solution has not converged.
struct WearSensitivities {
    std::vector<std::pair<Group, Seal>> seals;    // present groups, front then back
    std::vector<std::vector<double>> derivatives; // [seal][quantity]
};
std::optional<WearSensitivities>
wearSensitivities(const Project& project, const GlandSolution& solution,
                  const std::function<std::vector<double>(const Project&, const GlandSolution&)>& quantities);
// Each input's share of the variance of y over the first `count` samples that have a value (inputs[j]
// input j of every sample): the squared standardised coefficients of the least-squares fit of y on
// the inputs (an input that does not vary gets 0), scaled down to sum to 1 where they sum to more;
// NaN everywhere where y does not vary or there are too few samples.
std::vector<double> varianceShares(const std::vector<std::vector<double>>& inputs,
                                   const std::vector<double>& y, int count);
// The project with every clearance of one seal multiplied by `factor`.
Project withSealWear(const Project& project, Group group, Seal seal, double factor);
