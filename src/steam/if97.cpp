#include "steam/if97.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace if97 {
namespace {

struct Term {
    int I;
    int J;
    double n;
};

#include "steam/if97_coefficients.inc"

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sums of a Gibbs or Helmholtz series and its derivative weights:
// s0 = sum n x^I y^J, sI = sum I·(...), sJ = sum J·(...), sII = sum I(I-1)·(...),
// sJJ = sum J(J-1)·(...), sIJ = sum I J·(...).
struct Sums {
    double s0 = 0, sI = 0, sJ = 0, sII = 0, sJJ = 0, sIJ = 0, sJJJ = 0, sIJJ = 0;
};

// A term with its derivative weights multiplied out once, at compile time.
struct Weighted {
    int I, J;
    double n, nI, nJ, nII, nJJ, nIJ, nJJJ, nIJJ;
};

template <std::size_t N> constexpr std::array<Weighted, N> weigh(const Term (&t)[N]) {
    std::array<Weighted, N> w{};
    for (std::size_t k = 0; k < N; ++k) {
        const double I = t[k].I, J = t[k].J, n = t[k].n;
        w[k] = {t[k].I,
                t[k].J,
                n,
                n * I,
                n * J,
                n * I * (I - 1),
                n * J * (J - 1),
                n * I * J,
                n * J * (J - 1) * (J - 2),
                n * I * J * (J - 1)};
    }
    return w;
}

template <const auto& Table> inline constexpr auto kWeighted = weigh(Table);

// Which sums a caller needs; the rest are not computed.
enum SumSet : unsigned {
    S0 = 1,
    SI = 2,
    SJ = 4,
    SII = 8,
    SJJ = 16,
    SIJ = 32,
    SJJJ = 64,
    SIJJ = 128,
    All = 255
};

// x^(2^k) and x^-(2^k) for k = 0 .. 6: every power a series needs is a product of a few of
// these, chosen at compile time, so equal powers in different terms are the same expression.
struct Squares {
    explicit Squares(double x) {
        up[0] = x;
        down[0] = 1 / x;
        for (int k = 1; k < 7; ++k) {
            up[k] = up[k - 1] * up[k - 1];
            down[k] = down[k - 1] * down[k - 1];
        }
    }
    double up[7], down[7];
};

template <int E> inline double power(const Squares& s) {
    constexpr int m = E < 0 ? -E : E;
    static_assert(m < 128);
    const double* base = E < 0 ? s.down : s.up;
    double r = 1;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        ((r = (m >> K) & 1 ? r * base[K] : r), ...);
    }
    (std::make_index_sequence<7>{});
    return r;
}

template <const auto& Table, unsigned Need, std::size_t... K>
inline Sums seriesTerms(const Squares& sx, const Squares& sy, std::index_sequence<K...>) {
    Sums s;
    auto add = [&](const Weighted& t, double b) {
        if constexpr (Need & S0) s.s0 += t.n * b;
        if constexpr (Need & SI) s.sI += t.nI * b;
        if constexpr (Need & SJ) s.sJ += t.nJ * b;
        if constexpr (Need & SII) s.sII += t.nII * b;
        if constexpr (Need & SJJ) s.sJJ += t.nJJ * b;
        if constexpr (Need & SIJ) s.sIJ += t.nIJ * b;
        if constexpr (Need & SJJJ) s.sJJJ += t.nJJJ * b;
        if constexpr (Need & SIJJ) s.sIJJ += t.nIJJ * b;
    };
    (add(kWeighted<Table>[K], power<Table[K].I>(sx) * power<Table[K].J>(sy)), ...);
    return s;
}

template <const auto& Table, unsigned Need = All> Sums series(double x, double y) {
    return seriesTerms<Table, Need>(Squares(x), Squares(y), std::make_index_sequence<std::size(Table)>{});
}

// Sum of n x^I y^J over a table.
template <const auto& Table> double sum(double x, double y) {
    return series<Table, S0>(x, y).s0;
}

// Regions 2 and 5: ideal part in tau alone plus a residual part in pi and (tau - shift).
template <const auto& Ideal, const auto& Residual>
PointPT gibbsIdealPlusResidual(double p, double T, double Tstar, double shift) {
    const double pi = p, tau = Tstar / T, y = tau - shift;
    const Sums o = series<Ideal, SJ | SJJ | SJJJ>(1.0, tau);
    const Sums r = series<Residual, SI | SJ | SII | SJJ | SIJ | SJJJ | SIJJ>(pi, y);
    const double gt = o.sJ / tau + r.sJ / y;
    const double gtt = o.sJJ / (tau * tau) + r.sJJ / (y * y);
    const double gttt = o.sJJJ / (tau * tau * tau) + r.sJJJ / (y * y * y);
    // pi * gamma_pi of the residual is sI, pi * gamma_pitau is sIJ / y.
    const double k = R / (p * 1000);
    PointPT s;
    s.v = k * T * (1 + r.sI);
    s.h = R * T * tau * gt;
    s.cp = -R * tau * tau * gtt;
    s.dvdT = k * (1 + r.sI - tau * r.sIJ / y);
    s.dcpdT = R * tau * tau * (2 * gtt + tau * gttt) / T;
    s.d2vdT2 = k * tau * tau * r.sIJJ / (T * y * y);
    // v = R T (1/p + γʳπ): its slope is R T (-1/p² + γʳππ), and p² γʳππ is sII.
    s.dvdp = k * T * (r.sII - 1) / p;
    return s;
}

template <const auto& Ideal, const auto& Residual>
double enthalpyIdealPlusResidual(double T, double pi, double Tstar, double shift) {
    const double tau = Tstar / T, y = tau - shift;
    return R * T * tau * (series<Ideal, SJ>(1.0, tau).sJ / tau + series<Residual, SJ>(pi, y).sJ / y);
}

// Auxiliary saturated densities (IAPWS 1992 supplementary release), starting points only.
double rhoLiquidAux(double T) {
    const double t = std::max(1 - T / Tc, 0.0), c = std::cbrt(t);
    const double c2 = c * c, c5 = c2 * c2 * c, c16 = std::pow(t, 16.0 / 3), c43 = std::pow(t, 43.0 / 3),
                 c110 = std::pow(t, 110.0 / 3);
    return rhoc * (1 + 1.99274064 * c + 1.09965342 * c2 - 0.510839303 * c5 - 1.75493479 * c16 -
                   45.5170352 * c43 - 6.74694450e5 * c110);
}

double rhoVapourAux(double T) {
    const double t = std::max(1 - T / Tc, 0.0);
    const double s = std::pow(t, 1.0 / 6);
    return rhoc * std::exp(-2.03150240 * std::pow(s, 2) - 2.68302940 * std::pow(s, 4) -
                           5.38626492 * std::pow(s, 8) - 17.2991605 * std::pow(s, 18) -
                           44.7586581 * std::pow(s, 37) - 63.9201063 * std::pow(s, 71));
}

constexpr double kRegion3N1 = 0.10658070028513e1;

template <const auto& Ideal, const auto& Residual>
Properties propertiesIdealPlusResidual(double p, double T, double Tstar, double shift) {
    const double pi = p, tau = Tstar / T, y = tau - shift;
    const Sums o = series<Ideal>(1.0, tau);
    const Sums r = series<Residual>(pi, y);
    const double g = std::log(pi) + o.s0 + r.s0;
    const double gt = o.sJ / tau + r.sJ / y, gtt = o.sJJ / (tau * tau) + r.sJJ / (y * y);
    const double grp = r.sI / pi, grpp = r.sII / (pi * pi), grpt = r.sIJ / (pi * y);
    Properties s;
    s.p = p;
    s.T = T;
    s.v = R * T / (p * 1000) * (1 + pi * grp);
    s.h = R * T * tau * gt;
    s.u = s.h - p * 1000 * s.v;
    s.s = R * (tau * gt - g);
    s.cp = -R * tau * tau * gtt;
    const double a = 1 + pi * grp - tau * pi * grpt;
    s.w = std::sqrt(1000 * R * T * (1 + 2 * pi * grp + pi * pi * grp * grp) /
                    ((1 - pi * pi * grpp) + a * a / (tau * tau * gtt)));
    return s;
}
} // namespace

Properties region1Properties(double p, double T) {
    const double pi = p / 16.53, tau = 1386 / T;
    const double x = 7.1 - pi, y = tau - 1.222;
    const Sums s = series<kRegion1>(x, y);
    const double gp = -s.sI / x, gpp = s.sII / (x * x), gt = s.sJ / y, gtt = s.sJJ / (y * y),
                 gpt = -s.sIJ / (x * y);
    Properties r;
    r.p = p;
    r.T = T;
    r.v = R * T * pi * gp / (p * 1000);
    r.h = R * T * tau * gt;
    r.u = R * T * (tau * gt - pi * gp);
    r.s = R * (tau * gt - s.s0);
    r.cp = -R * tau * tau * gtt;
    const double a = gp - tau * gpt;
    r.w = std::sqrt(1000 * R * T * gp * gp / (a * a / (tau * tau * gtt) - gpp));
    return r;
}

Properties region2Properties(double p, double T) {
    return propertiesIdealPlusResidual<kRegion2Ideal, kRegion2Res>(p, T, 540, 0.5);
}

Properties region5Properties(double p, double T) {
    return propertiesIdealPlusResidual<kRegion5Ideal, kRegion5Res>(p, T, 1000, 0);
}

Properties region3Properties(double rho, double T) {
    const double delta = rho / rhoc, tau = Tc / T;
    const Sums s = series<kRegion3>(delta, tau);
    const double f = kRegion3N1 * std::log(delta) + s.s0;
    const double fd = kRegion3N1 / delta + s.sI / delta;
    const double fdd = -kRegion3N1 / (delta * delta) + s.sII / (delta * delta);
    const double ft = s.sJ / tau, ftt = s.sJJ / (tau * tau), fdt = s.sIJ / (delta * tau);
    Properties r;
    r.T = T;
    r.v = 1 / rho;
    r.p = rho * R * T * delta * fd / 1000;
    r.h = R * T * (tau * ft + delta * fd);
    r.u = R * T * tau * ft;
    r.s = R * (tau * ft - f);
    const double a = delta * fd - delta * tau * fdt, b = 2 * delta * fd + delta * delta * fdd;
    r.cp = R * (-tau * tau * ftt + a * a / b);
    r.w = std::sqrt(1000 * R * T * (b - a * a / (tau * tau * ftt)));
    return r;
}

double pSat623() {
    static const double value = pSat(T623);
    return value;
}

PointPT region1(double p, double T) {
    const double pi = p / 16.53, tau = 1386 / T;
    const double x = 7.1 - pi, y = tau - 1.222;
    const Sums s = series<kRegion1, SI | SJ | SII | SJJ | SIJ | SJJJ | SIJJ>(x, y);
    // d/dpi of (7.1 - pi)^I is -I (7.1 - pi)^(I-1).
    const double gp = -s.sI / x, gt = s.sJ / y, gtt = s.sJJ / (y * y), gttt = s.sJJJ / (y * y * y);
    const double gpt = -s.sIJ / (x * y), gptt = -s.sIJJ / (x * y * y);
    const double k = R * pi / (p * 1000);
    PointPT r;
    r.v = k * T * gp;
    r.h = R * T * tau * gt;
    r.cp = -R * tau * tau * gtt;
    r.dvdT = k * (gp - tau * gpt);
    r.dcpdT = R * tau * tau * (2 * gtt + tau * gttt) / T;
    r.d2vdT2 = k * tau * tau * gptt / T;
    r.dvdp = k * T * s.sII / (x * x) / 16.53;
    return r;
}

PhaseHV region1HV(double p, double T) {
    const double pi = p / 16.53, tau = 1386 / T, x = 7.1 - pi, y = tau - 1.222;
    const Sums s = series<kRegion1, SI | SJ>(x, y);
    return {R * T * tau * s.sJ / y, R * T * pi * (-s.sI / x) / (p * 1000)};
}

PhaseHV region2HV(double p, double T) {
    const double tau = 540 / T, y = tau - 0.5;
    const Sums o = series<kRegion2Ideal, SJ>(1.0, tau);
    const Sums r = series<kRegion2Res, SI | SJ>(p, y);
    return {R * T * tau * (o.sJ / tau + r.sJ / y), R * T / (p * 1000) * (1 + r.sI)};
}

double region1Enthalpy(double p, double T) {
    const double tau = 1386 / T;
    return R * T * tau * series<kRegion1, SJ>(7.1 - p / 16.53, tau - 1.222).sJ / (tau - 1.222);
}

double region2Enthalpy(double p, double T) {
    return enthalpyIdealPlusResidual<kRegion2Ideal, kRegion2Res>(T, p, 540, 0.5);
}

PointPT region2(double p, double T) {
    return gibbsIdealPlusResidual<kRegion2Ideal, kRegion2Res>(p, T, 540, 0.5);
}

PointPT region5(double p, double T) {
    return gibbsIdealPlusResidual<kRegion5Ideal, kRegion5Res>(p, T, 1000, 0);
}

Point3 region3(double rho, double T) {
    const double delta = rho / rhoc, tau = Tc / T;
    const Sums s = series<kRegion3, SI | SJ | SII | SJJ | SIJ>(delta, tau);
    const double fd = kRegion3N1 / delta + s.sI / delta;
    const double fdd = -kRegion3N1 / (delta * delta) + s.sII / (delta * delta);
    const double ftt = s.sJJ / (tau * tau);
    const double fdt = s.sIJ / (delta * tau);
    const double ft = s.sJ / tau;
    Point3 r;
    r.p = rho * R * T * delta * fd / 1000;
    r.h = R * T * (tau * ft + delta * fd);
    r.dpdrho = R * T * (2 * delta * fd + delta * delta * fdd) / 1000;
    r.dpdT = rho * R * delta * (fd - tau * fdt) / 1000;
    r.dhdrho = R * T * (tau * fdt + fd + delta * fdd) / rhoc;
    r.dhdT = R * (delta * fd - tau * tau * ftt - delta * tau * fdt);
    return r;
}

double pSat(double T) {
    const double* n = kRegion4;
    const double th = T + n[9] / (T - n[10]);
    const double A = th * th + n[1] * th + n[2];
    const double B = n[3] * th * th + n[4] * th + n[5];
    const double C = n[6] * th * th + n[7] * th + n[8];
    const double q = 2 * C / (-B + std::sqrt(B * B - 4 * A * C));
    return (q * q) * (q * q);
}

double TSat(double p) {
    const double* n = kRegion4;
    const double beta = std::sqrt(std::sqrt(p));
    const double E = beta * beta + n[3] * beta + n[6];
    const double F = n[1] * beta * beta + n[4] * beta + n[7];
    const double G = n[2] * beta * beta + n[5] * beta + n[8];
    const double D = 2 * G / (-F - std::sqrt(F * F - 4 * E * G));
    const double s = n[10] + D;
    return (s - std::sqrt(s * s - 4 * (n[9] + n[10] * D))) / 2;
}

double pB23(double T) {
    return 0.34805185628969e3 - 0.11671859879975e1 * T + 0.10192970039326e-2 * T * T;
}

double TB23(double p) {
    return 0.57254459862746e3 + std::sqrt((p - 0.13918839778870e2) / 0.10192970039326e-2);
}

double h3ab(double p) {
    return 0.201464004206875e4 + 3.74696550136983 * p - 0.0219921901054187 * p * p +
           0.875131686009950e-4 * p * p * p;
}

double p2bc(double h) {
    return 905.84278514723 - 0.67955786399241 * h + 1.2809002730136e-4 * h * h;
}

double T1ph(double p, double h) {
    return sum<kBackward1TPH>(p, h / 2500 + 1);
}

double T2ph(double p, double h) {
    if (p <= 4) return sum<kBackward2aTPH>(p, h / 2000 - 2.1);
    if (p <= p2bc(h)) return sum<kBackward2bTPH>(p - 2, h / 2000 - 2.6);
    return sum<kBackward2cTPH>(p + 25, h / 2000 - 1.8);
}

double T3ph(double p, double h) {
    if (h <= h3ab(p)) return 760 * sum<kBackward3aTPH>(p / 100 + 0.240, h / 2300 - 0.615);
    return 860 * sum<kBackward3bTPH>(p / 100 + 0.298, h / 2800 - 0.720);
}

double v3ph(double p, double h) {
    if (h <= h3ab(p)) return 0.0028 * sum<kBackward3aVPH>(p / 100 + 0.128, h / 2100 - 0.727);
    return 0.0088 * sum<kBackward3bVPH>(p / 100 + 0.0661, h / 2800 - 0.720);
}

namespace {
// Safeguarded Newton on p3(rho, T) = p inside [lo, hi], where p3(lo) < p < p3(hi).
double solveDensity(double p, double T, double lo, double hi, double rho) {
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Point3 s = region3(rho, T);
        const double f = s.p - p;
        if (std::fabs(f) <= 1e-14 * p) return rho;
        if (f < 0)
            lo = rho;
        else
            hi = rho;
        double next = rho - f / s.dpdrho;
        if (!(s.dpdrho > 0) || !(next > lo && next < hi)) next = (lo + hi) / 2;
        // Rounding noise in p3 keeps Newton from reaching f = 0 exactly; its steps are then tiny.
        if (std::fabs(next - rho) <= 1e-13 * rho || hi - lo <= 1e-14 * rho) return next;
        rho = next;
    }
    return kNaN;
}

constexpr double kRhoMin = 1, kRhoMax = 800;
} // namespace

namespace {
double rho3OnBranch(double p, double T, bool liquid);

// Any root of p3(rho, T) = p: close to the critical point the equation's own isotherm has no
// loop, so the branch asked for may not exist while the state does.
double rho3AnyRoot(double p, double T) {
    if (!(region3(kRhoMin, T).p < p && region3(kRhoMax, T).p > p)) return kNaN;
    return solveDensity(p, T, kRhoMin, kRhoMax, std::clamp(p * 1000 / (R * T) * 2, 50.0, 700.0));
}
} // namespace

double rho3(double p, double T, bool liquid) {
    if (T >= Tc) return rho3AnyRoot(p, T);
    const double rho = rho3OnBranch(p, T, liquid);
    return std::isnan(rho) ? rho3AnyRoot(p, T) : rho;
}

namespace {
double rho3OnBranch(double p, double T, bool liquid) {
    // Below the critical temperature the isotherm has a loop between the two branches. Start on
    // the branch from the auxiliary saturated density and step away from the loop until the
    // root is bracketed on the rising part of that branch.
    const double start = liquid ? rhoLiquidAux(T) : rhoVapourAux(T);
    // Newton from there converges while it stays on the rising part of the branch; the root
    // there is the only one the branch has.
    double rho = start;
    for (int i = 0; i < 8; ++i) {
        const Point3 s = region3(rho, T);
        const double f = s.p - p;
        if (std::fabs(f) <= 1e-14 * p) return rho;
        if (!(s.dpdrho > 0)) break;
        const double next = rho - f / s.dpdrho;
        if (!(liquid ? next > rhoc && next < kRhoMax : next < rhoc && next > kRhoMin)) break;
        if (std::fabs(next - rho) <= 1e-13 * rho) return next;
        rho = next;
    }
    const double sign = liquid ? 1 : -1; // direction away from the loop
    const double step0 = std::max(std::fabs(start - rhoc) / 50, 1e-6);
    const bool above = region3(start, T).p > p;
    // Liquid above p: the root lies toward the loop (small steps); below p: away from it.
    double inner = start, outer = start;
    double step = step0;
    for (int i = 0; i < 200; ++i) {
        const bool towardLoop = liquid == above;
        if (!towardLoop && (outer == kRhoMin || outer == kRhoMax)) break;
        const double next = towardLoop
                                ? inner - sign * step
                                : std::clamp(outer + sign * step * (1 << std::min(i, 20)), kRhoMin, kRhoMax);
        if (towardLoop && (liquid ? next <= rhoc : next >= rhoc)) break;
        const bool nextAbove = region3(next, T).p > p;
        if (nextAbove != above) {
            const double a = towardLoop ? inner : outer;
            return solveDensity(p, T, std::min(a, next), std::max(a, next), (a + next) / 2);
        }
        if (towardLoop)
            inner = next;
        else
            outer = next;
    }
    return kNaN;
}
} // namespace

Saturation saturation(double p) {
    Saturation s;
    s.T = TSat(p);
    if (p <= pSat623()) {
        const PhaseHV l = region1HV(p, s.T), v = region2HV(p, s.T);
        s.hL = l.h;
        s.vL = l.v;
        s.hV = v.h;
        s.vV = v.v;
    } else {
        const double rl = rho3(p, s.T, true), rv = rho3(p, s.T, false);
        s.hL = region3(rl, s.T).h;
        s.hV = region3(rv, s.T).h;
        s.vL = 1 / rl;
        s.vV = 1 / rv;
    }
    return s;
}

namespace {
// The region-3 density of a single-phase state at (p, T).
double rho3Single(double p, double T) {
    return rho3(p, T, T >= Tc || p >= pSat(T));
}
} // namespace

double hPT(double p, double T) {
    if (!(p > 0) || !(p <= 100) || !(T >= T273) || !(T <= T2273)) return kNaN;
    if (T <= T623) return p >= pSat(T) ? region1Enthalpy(p, T) : region2Enthalpy(p, T);
    if (T <= T1073) return p > pB23(T) ? region3(rho3Single(p, T), T).h : region2Enthalpy(p, T);
    return p <= 50 ? region5(p, T).h : kNaN;
}

double vPT(double p, double T) {
    if (!(p > 0) || !(p <= 100) || !(T >= T273) || !(T <= T2273)) return kNaN;
    if (T <= T623) return p >= pSat(T) ? region1(p, T).v : region2(p, T).v;
    if (T <= T1073) return p > pB23(T) ? 1 / rho3Single(p, T) : region2(p, T).v;
    return p <= 50 ? region5(p, T).v : kNaN;
}

namespace {
using Forward = PointPT (*)(double, double);

// Newton on h(p, T) = h from a backward temperature. Once the step is within the backward
// equation's accuracy it is taken to second order, for T and for v, from the same evaluation:
// what remains is of the order of the cubed step, far below the last digit.
StatePH refine(Forward f, double p, double h, double T, double Tmin, double Tmax) {
    for (int iteration = 0; iteration < 12; ++iteration) {
        const PointPT s = f(p, T);
        const double dT1 = (h - s.h) / s.cp;
        if (std::fabs(dT1) <= 0.01) {
            const double dT = dT1 - 0.5 * s.dcpdT * dT1 * dT1 / s.cp;
            const double Tn = T + dT;
            if (!(Tn >= Tmin - 1e-6 && Tn <= Tmax + 1e-6)) return {kNaN, kNaN};
            const double v = s.v + dT * (s.dvdT + 0.5 * dT * s.d2vdT2);
            // At fixed h, T moves with p by -(v - T dv/dT) / cp (1 m³/kg · MPa is 1000 kJ/kg). The slope is taken where s was
            // evaluated and carried to Tn in proportion to v, which holds it to about 1e-8 (it is
            // proportional to T for a perfect gas).
            const double dvdp = s.dvdp - s.dvdT * 1000 * (s.v - T * s.dvdT) / s.cp;
            return {Tn, v, dvdp * v / s.v};
        }
        T += dT1;
        if (!std::isfinite(T)) break;
        T = std::clamp(T, Tmin - 50, Tmax + 50);
    }
    return {kNaN, kNaN};
}
} // namespace

StatePH region1PH(double p, double h) {
    StatePH r = refine(region1, p, h, T1ph(p, h), T273, T623);
    // A liquid's slope changes too fast with T to be carried from the last iterate: taken afresh
    // at the state itself (liquid is rare where the slope is wanted).
    if (std::isfinite(r.T)) {
        const PointPT s = region1(p, r.T);
        r.dvdp = s.dvdp - s.dvdT * 1000 * (s.v - r.T * s.dvdT) / s.cp;
    }
    return r;
}
// Regions 2 and 5 may each be carried a little past 1073.15 K: their enthalpies there differ by
// up to 0.1 kJ/kg (about 0.04 K), and an enthalpy in that gap belongs to one of them.
constexpr double kRegion25Overlap = 0.05;

StatePH region2PH(double p, double h) {
    const double T0 = std::clamp(T2ph(p, h), T273, T1073);
    return refine(region2, p, h, T0, T273, T1073 + kRegion25Overlap);
}
StatePH region5PH(double p, double h) {
    const PointPT b = region5(p, T1073);
    return refine(region5, p, h, T1073 + (h - b.h) / b.cp, T1073 - kRegion25Overlap, T2273);
}

StatePH region3PH(double p, double h) {
    double T = T3ph(p, h), rho = 1 / v3ph(p, h);
    for (int iteration = 0; iteration < 30; ++iteration) {
        const Point3 s = region3(rho, T);
        const double fp = s.p - p, fh = s.h - h;
        if (std::fabs(fp) <= 1e-13 * p && std::fabs(fh) <= 1e-13 * std::fabs(h)) return {T, 1 / rho};
        const double det = s.dpdrho * s.dhdT - s.dpdT * s.dhdrho;
        const double dr = (fp * s.dhdT - fh * s.dpdT) / det;
        const double dT = (s.dpdrho * fh - s.dhdrho * fp) / det;
        rho -= dr;
        T -= dT;
        if (std::fabs(dr) <= 1e-13 * rho && std::fabs(dT) <= 1e-13 * T) return {T, 1 / rho};
        if (!std::isfinite(rho) || !std::isfinite(T) || rho <= 0) break;
    }
    return {kNaN, kNaN};
}

} // namespace if97
