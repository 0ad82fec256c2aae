// How the solved network answers a change of a seal's wear, without solving it again: the
// implicit-function theorem on the residuals with every mix recomputed.
#include "network/gland_solve.h"
#include "network/network.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

namespace network {

// Seeds the unknowns from the solved pressures, and the enthalpies and header feeds from the
// solved states, then evaluates once. The returned vector holds ln p, one entry per unknown.
std::vector<double> Network::startAt(const GlandSolution& solution) {
    initialGuess(&solution);
    evaluate(m_x);
    return m_x;
}

std::vector<double> Network::residualsAt(const std::vector<double>& x) {
    evaluate(x);
    return residuals();
}

// Column j is the change of each residual with unknown j alone moved both ways, so a call costs 2n
// + 1 evaluations of the network.
Eigen::MatrixXd Network::wholeJacobian(const std::vector<double>& x) {
    const int n = int(x.size());
    // Steps of the central differences: the error goes as the step squared, the rounding as the
    // inverse of the step; 1e-5 (in ln p) keeps both near 1e-10.
    constexpr double h = 1e-5;
    Eigen::MatrixXd J(n, n);
    std::vector<double> moved = x;
    for (int j = 0; j < n; ++j) {
        moved[j] = x[j] + h;
        const std::vector<double> a = residualsAt(moved);
        moved[j] = x[j] - h;
        const std::vector<double> b = residualsAt(moved);
        moved[j] = x[j];
        for (int i = 0; i < n; ++i)
            J(i, j) = (a[i] - b[i]) / (2 * h);
    }
    // The differences leave the network evaluated at a shifted point; polish reads the residuals
    // right after this call and needs them at x.
    evaluate(x);
    return J;
}

// Reports the state at x without solving: the converged flag is simply set, so x must already lie
// on, or a tiny step from, a solution.
GlandSolution Network::stateAt(const std::vector<double>& x) {
    evaluate(x);
    m_x = x;
    m_converged = true;
    return result();
}

} // namespace network

Project withSealWear(const Project& project, Group group, Seal seal, double factor) {
    Project p = project;
    ProjectGroup& g = p.group(group);
    const int first = g.firstSection(seal), last = first + g.sectionCount(seal);
    // The second bound guards against a section count that runs past the stored sections.
    for (int n = first; n < last && n < int(g.sections.size()); ++n)
        g.sections[n].Clearance *= factor;
    return p;
}

std::optional<WearSensitivities>
wearSensitivities(const Project& project, const GlandSolution& solution,
                  const std::function<std::vector<double>(const Project&, const GlandSolution&)>& quantities) {
    if (!solution.converged) return std::nullopt;
    network::Network base(project);
    if (!base.build()) return std::nullopt;
    const std::vector<double> x0 = base.startAt(solution);
    const int n = int(x0.size());
    // The factor's step, as the pressures' in the whole Jacobian: 1e-5.
    constexpr double h = 1e-5;
    const Eigen::MatrixXd J = base.wholeJacobian(x0);
    // One factorisation serves every seal, since only the right-hand side differs. With no unknown
    // pressures it stays empty and is never used.
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(n ? J : Eigen::MatrixXd());
    WearSensitivities out;
    for (Group g : kGroups) {
        if (!project.group(g).present) continue;
        for (const Seal seal : {Seal::Front, Seal::Back}) {
            const Project more = withSealWear(project, g, seal, 1 + h), less = withSealWear(project, g, seal, 1 - h);
            network::Network plus(more), minus(less);
            if (!plus.build() || !minus.build()) return std::nullopt;
            // Called for the enthalpies it seeds; the returned unknowns are dropped because the
            // residuals are taken at x0.
            plus.startAt(solution);
            minus.startAt(solution);
            Eigen::VectorXd dx = Eigen::VectorXd::Zero(n);
            if (n) {
                const std::vector<double> a = plus.residualsAt(x0), b = minus.residualsAt(x0);
                Eigen::VectorXd drdt(n);
                for (int i = 0; i < n; ++i)
                    drdt[i] = (a[i] - b[i]) / (2 * h);
                // The residuals stay zero along the solution, so J·dx + dr/dt = 0 gives the shift
                // of ln p per unit of the wear factor.
                dx = -lu.solve(drdt);
            }
            // Along the solution's own path: the factor and the unknowns moved together.
            std::vector<double> up = x0, down = x0;
            for (int i = 0; i < n; ++i) {
                up[i] += h * dx[i];
                down[i] -= h * dx[i];
            }
            // Differencing along the path catches both the direct effect of the clearance and the
            // one through the pressures. A derivative of 50 means that 10 % more clearance adds
            // about 5.
            const std::vector<double> qa = quantities(more, plus.stateAt(up));
            const std::vector<double> qb = quantities(less, minus.stateAt(down));
            std::vector<double> d(qa.size());
            for (std::size_t k = 0; k < qa.size() && k < qb.size(); ++k)
                d[k] = (qa[k] - qb[k]) / (2 * h);
            out.seals.push_back({g, seal});
            out.derivatives.push_back(std::move(d));
        }
    }
    return out;
}

// Squared standardised coefficients of a linear fit of y on the inputs. Each input, like y, must
// hold at least count values; samples with a non-finite y are dropped.
std::vector<double> varianceShares(const std::vector<std::vector<double>>& inputs,
                                   const std::vector<double>& y, int count) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(y[i])) rows.push_back(i);
    const std::size_t k = inputs.size();
    std::vector<double> shares(k, std::numeric_limits<double>::quiet_NaN());
    // Three inputs need at least five usable samples; with fewer, every share stays NaN.
    if (rows.size() < k + 2) return shares;
    const auto m = Eigen::Index(rows.size());
    Eigen::MatrixXd X(m, Eigen::Index(k));
    Eigen::VectorXd Y(m);
    for (Eigen::Index r = 0; r < m; ++r) {
        Y[r] = y[rows[r]];
        for (std::size_t j = 0; j < k; ++j)
            X(r, Eigen::Index(j)) = inputs[j][rows[r]];
    }
    const Eigen::RowVectorXd meanX = X.colwise().mean();
    // Centring both sides lets the fit do without a constant term.
    X.rowwise() -= meanX;
    Y.array() -= Y.mean();
    const double sdY = std::sqrt(Y.squaredNorm() / double(m - 1));
    // Written as a negation so that a NaN deviation leaves here too, as does a y that never
    // changes: the shares stay NaN.
    if (!(sdY > 0)) return shares;
    // Only the inputs that vary take part in the fit.
    std::vector<Eigen::Index> varying;
    for (std::size_t j = 0; j < k; ++j) {
        // An input that never varies explains nothing, so its share is zero, not NaN.
        shares[j] = 0;
        if (X.col(Eigen::Index(j)).squaredNorm() > 0) varying.push_back(Eigen::Index(j));
    }
    if (varying.empty()) return shares;
    Eigen::MatrixXd V(m, Eigen::Index(varying.size()));
    for (std::size_t c = 0; c < varying.size(); ++c)
        V.col(Eigen::Index(c)) = X.col(varying[c]);
    const Eigen::VectorXd b = V.colPivHouseholderQr().solve(Y);
    double sum = 0;
    for (std::size_t c = 0; c < varying.size(); ++c) {
        const double sdX = std::sqrt(V.col(Eigen::Index(c)).squaredNorm() / double(m - 1));
        // With a coefficient of 2, sdX of 3 and sdY of 10 this is 0.6, a share of 0.36.
        const double src = b[Eigen::Index(c)] * sdX / sdY;
        shares[std::size_t(varying[c])] = src * src;
        sum += src * src;
    }
    // Correlated inputs can push the sum past one: 0.9 and 0.6 become 0.6 and 0.4. A smaller sum
    // is kept, so a poor linear fit remains visible.
    if (sum > 1)
        for (double& s : shares)
            s /= sum;
    return shares;
}
