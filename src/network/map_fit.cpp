// The fit itself is Ceres Solver's: a trust region within bounds, and its covariance estimation.
#include "network/map_fit.h"

#include <ceres/ceres.h>
#include <unsupported/Eigen/SpecialFunctions>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <limits>
#include <utility>

namespace {

class BlockCost final : public ceres::CostFunction {
public:
    BlockCost(const FitBlock& block, int parameters) : m_block(block), m_parameters(parameters) {
        set_num_residuals(block.residuals);
        mutable_parameter_block_sizes()->push_back(parameters);
    }
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const std::vector<double> theta(parameters[0], parameters[0] + m_parameters);
        return m_block.evaluate(theta, residuals, jacobians ? jacobians[0] : nullptr);
    }

private:
    const FitBlock& m_block;
    int m_parameters;
};

// (θ − prior value)/prior sigma, one residual per parameter.
class PriorCost final : public ceres::CostFunction {
public:
    PriorCost(int parameters, double value, double sigma)
        : m_parameters(parameters), m_value(value), m_sigma(sigma) {
        set_num_residuals(parameters);
        mutable_parameter_block_sizes()->push_back(parameters);
    }
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        for (int i = 0; i < m_parameters; ++i)
            residuals[i] = (parameters[0][i] - m_value) / m_sigma;
        if (jacobians && jacobians[0])
            for (int i = 0; i < m_parameters; ++i)
                for (int j = 0; j < m_parameters; ++j)
                    jacobians[0][i * m_parameters + j] = i == j ? 1 / m_sigma : 0;
        return true;
    }

private:
    int m_parameters;
    double m_value, m_sigma;
};

class Progress final : public ceres::IterationCallback {
public:
    explicit Progress(const std::function<bool(int)>& progress) : m_progress(progress) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        if (m_progress && !m_progress(summary.iteration)) {
            stopped = true;
            return ceres::SOLVER_ABORT;
        }
        return ceres::SOLVER_CONTINUE;
    }
    bool stopped = false;

private:
    const std::function<bool(int)>& m_progress;
};

} // namespace

FitOutcome fitMaximumPosterior(const FitProblem& fp) {
    // Ceres speaks through glog on standard error; what it finds is said in the outcome instead.
    static std::once_flag quiet;
    std::call_once(quiet, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
    FitOutcome out;
    const int k = int(fp.start.size());
    out.theta = fp.start;
    if (k == 0) return out;
    ceres::Problem::Options problemOptions;
    ceres::Problem problem(problemOptions); // owns the cost functions
    double* theta = out.theta.data();
    for (const FitBlock& block : fp.blocks)
        if (block.residuals > 0) problem.AddResidualBlock(new BlockCost(block, k), nullptr, theta);
    problem.AddResidualBlock(new PriorCost(k, fp.priorValue, fp.priorSigma), nullptr, theta);
    for (int i = 0; i < k; ++i) {
        problem.SetParameterLowerBound(theta, i, fp.lower);
        problem.SetParameterUpperBound(theta, i, fp.upper);
    }
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = fp.maxIterations;
    // The residuals come from solves converged to about 1e-12 of their flows: tighter tests than
    // that would only chase their noise.
    options.function_tolerance = 1e-12;
    options.gradient_tolerance = 1e-12;
    options.parameter_tolerance = 1e-10;
    options.num_threads = 2; // the load cases are evaluated side by side
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    Progress progress(fp.progress);
    options.callbacks.push_back(&progress);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    // Asked once more: a model may refuse its evaluation once "Отмена" is pressed, which ends the
    // solve as a failure rather than through the callback.
    out.iterations = std::max(0, int(summary.iterations.size()) - 1); // the first entry is the start
    out.stopped = progress.stopped || (fp.progress && !fp.progress(out.iterations));
    out.cost = summary.final_cost;
    out.converged = summary.termination_type == ceres::CONVERGENCE;
    if (!out.converged) return out;

    ceres::Covariance::Options covarianceOptions;
    covarianceOptions.algorithm_type = ceres::DENSE_SVD;
    covarianceOptions.num_threads = 2;
    ceres::Covariance covariance(covarianceOptions);
    const std::vector<std::pair<const double*, const double*>> blocks{{theta, theta}};
    if (!covariance.Compute(blocks, &problem)) return out;
    std::vector<double> c(std::size_t(k) * std::size_t(k));
    if (!covariance.GetCovarianceBlock(theta, theta, c.data())) return out;
    out.covariance.assign(std::size_t(k), std::vector<double>(std::size_t(k)));
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            out.covariance[std::size_t(i)][std::size_t(j)] = c[std::size_t(i * k + j)];
    return out;
}

double chiSquareSurvival(double chi2, double dof) {
    if (!(dof > 0) || !std::isfinite(chi2)) return std::numeric_limits<double>::quiet_NaN();
    if (chi2 <= 0) return 1;
    return Eigen::numext::igammac(0.5 * dof, 0.5 * chi2);
}
