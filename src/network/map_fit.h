#pragma once
// The most probable parameters of a model given measurements and a Gaussian prior: the least
// squares of the normalised residuals, the measurements' and the prior's, within bounds (Ceres
// Solver's trust region), and the covariance at the optimum from the inverse of the Gauss–Newton
// Hessian (Ceres's covariance estimation).
#include <functional>
#include <vector>

// A group of residuals that one evaluation of the model gives (a load case): at θ, the normalised
// residuals r (size `residuals`) and, where `jacobian` is given, dr/dθ row by row
// (residuals × parameters). Returns false where the model has no value at θ.
struct FitBlock {
    int residuals = 0;
    std::function<bool(const std::vector<double>& theta, double* r, double* jacobian)> evaluate;
};

struct FitProblem {
    std::vector<double> start;
    double lower = 0, upper = 0;           // every parameter's bounds
    double priorValue = 0, priorSigma = 1; // every parameter's prior
    std::vector<FitBlock> blocks;
    int maxIterations = 100;
    std::function<bool(int iteration)> progress; // false stops the fit
};

struct FitOutcome {
    bool converged = false;
    bool stopped = false;
    int iterations = 0;
    std::vector<double> theta;
    double cost = 0; // half the sum of the squared residuals at theta, the prior's included
    std::vector<std::vector<double>> covariance; // empty where it could not be computed
};

FitOutcome fitMaximumPosterior(const FitProblem& problem);

// The probability that a χ² variable with `dof` degrees of freedom (not necessarily whole) exceeds `chi2`:
// the upper regularised incomplete gamma function Q(dof/2, chi2/2).
double chiSquareSurvival(double chi2, double dof);
