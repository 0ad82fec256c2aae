#include "steam/if97.h"

#include <algorithm>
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

template <std::size_t N> constexpr int minI(const Term (&t)[N]) {
    int m = 0;
    for (const Term& x : t) m = std::min(m, x.I);
    return m;
}
template <std::size_t N> constexpr int maxI(const Term (&t)[N]) {
    int m = 0;
    for (const Term& x : t) m = std::max(m, x.I);
    return m;
}
template <std::size_t N> constexpr int minJ(const Term (&t)[N]) {
    int m = 0;
    for (const Term& x : t) m = std::min(m, x.J);
    return m;
}
template <std::size_t N> constexpr int maxJ(const Term (&t)[N]) {
    int m = 0;
    for (const Term& x : t) m = std::max(m, x.J);
    return m;
}

// x^k for Lo <= k <= Hi (Lo <= 0 <= Hi), each power a product of two smaller ones so that the
// table is built in few dependent steps and shared by every term of a sum.
template <int Lo, int Hi> class Powers {
public:
    explicit Powers(double x) {
        at(0) = 1;
        if constexpr (Hi >= 1) {
            at(1) = x;
            for (int k = 2; k <= Hi; ++k) at(k) = at(k / 2) * at(k - k / 2);
        }
        if constexpr (Lo <= -1) {
            at(-1) = 1 / x;
            for (int k = 2; k <= -Lo; ++k) at(-k) = at(-(k / 2)) * at(-(k - k / 2));
        }
    }
    double operator()(int k) const { return m_v[k - Lo]; }

private:
    double& at(int k) { return m_v[k - Lo]; }
    double m_v[Hi - Lo + 1];
};

// Sum of n x^I y^J over a table.
template <const auto& Table> double sum(double x, double y) {
    const Powers<minI(Table), maxI(Table)> px(x);
    const Powers<minJ(Table), maxJ(Table)> py(y);
    double s = 0;
    for (const Term& t : Table) s += t.n * px(t.I) * py(t.J);
    return s;
}

// Sums of a Gibbs or Helmholtz series and its first and second derivative weights:
// s0 = sum n x^I y^J, sI = sum I·(...), sJ = sum J·(...), sJJ = sum J(J-1)·(...),
// sII = sum I(I-1)·(...), sIJ = sum I J·(...).
struct Sums {
    double s0 = 0, sI = 0, sJ = 0, sII = 0, sJJ = 0, sIJ = 0;
};

template <const auto& Table> Sums series(double x, double y) {
    const Powers<minI(Table), maxI(Table)> px(x);
    const Powers<minJ(Table), maxJ(Table)> py(y);
    Sums s;
    for (const Term& t : Table) {
        const double b = t.n * px(t.I) * py(t.J);
        s.s0 += b;
        s.sI += t.I * b;
        s.sJ += t.J * b;
        s.sII += t.I * (t.I - 1) * b;
        s.sJJ += t.J * (t.J - 1) * b;
        s.sIJ += t.I * t.J * b;
    }
    return s;
}

// Regions 2 and 5: ideal part in tau alone plus a residual part in pi and (tau - shift).
template <const auto& Ideal, const auto& Residual>
PointPT gibbsIdealPlusResidual(double p, double T, double Tstar, double shift) {
    const double pi = p, tau = Tstar / T, y = tau - shift;
    const Sums o = series<Ideal>(1.0, tau);
    const Sums r = series<Residual>(pi, y);
    const double g0t = o.sJ / tau, g0tt = o.sJJ / (tau * tau);
    const double grt = r.sJ / y, grtt = r.sJJ / (y * y);
    // pi * gamma_pi of the residual is sI, pi * gamma_pitau is sIJ / y.
    PointPT s;
    s.v = R * T / (p * 1000) * (1 + r.sI);
    s.h = R * T * tau * (g0t + grt);
    s.cp = -R * tau * tau * (g0tt + grtt);
    s.dvdT = R / (p * 1000) * (1 + r.sI - tau * r.sIJ / y);
    return s;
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
    return rhoc * std::exp(-2.03150240 * std::pow(s, 2) - 2.68302940 * std::pow(s, 4) - 5.38626492 * std::pow(s, 8) -
                           17.2991605 * std::pow(s, 18) - 44.7586581 * std::pow(s, 37) -
                           63.9201063 * std::pow(s, 71));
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
    const Sums s = series<kRegion1>(x, y);
    // d/dpi of (7.1 - pi)^I is -I (7.1 - pi)^(I-1).
    const double gp = -s.sI / x, gt = s.sJ / y, gtt = s.sJJ / (y * y), gpt = -s.sIJ / (x * y);
    PointPT r;
    r.v = R * T * pi * gp / (p * 1000);
    r.h = R * T * tau * gt;
    r.cp = -R * tau * tau * gtt;
    r.dvdT = R / (p * 1000) * pi * (gp - tau * gpt);
    return r;
}

PointPT region2(double p, double T) { return gibbsIdealPlusResidual<kRegion2Ideal, kRegion2Res>(p, T, 540, 0.5); }

PointPT region5(double p, double T) { return gibbsIdealPlusResidual<kRegion5Ideal, kRegion5Res>(p, T, 1000, 0); }

Point3 region3(double rho, double T) {
    const double delta = rho / rhoc, tau = Tc / T;
    const Sums s = series<kRegion3>(delta, tau);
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

double pB23(double T) { return 0.34805185628969e3 - 0.11671859879975e1 * T + 0.10192970039326e-2 * T * T; }

double TB23(double p) { return 0.57254459862746e3 + std::sqrt((p - 0.13918839778870e2) / 0.10192970039326e-2); }

double h3ab(double p) {
    return 0.201464004206875e4 + 3.74696550136983 * p - 0.0219921901054187 * p * p + 0.875131686009950e-4 * p * p * p;
}

double p2bc(double h) { return 905.84278514723 - 0.67955786399241 * h + 1.2809002730136e-4 * h * h; }

double T1ph(double p, double h) { return sum<kBackward1TPH>(p, h / 2500 + 1); }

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

double rho3(double p, double T, bool liquid) {
    if (T >= Tc) return solveDensity(p, T, kRhoMin, kRhoMax, std::clamp(p * 1000 / (R * T) * 2, 50.0, 700.0));
    // Below the critical temperature the isotherm has a loop between the two branches. Start on
    // the branch from the auxiliary saturated density and step away from the loop until the
    // root is bracketed on the rising part of that branch.
    const double start = liquid ? rhoLiquidAux(T) : rhoVapourAux(T);
    const double sign = liquid ? 1 : -1; // direction away from the loop
    const double step0 = std::max(std::fabs(start - rhoc) / 50, 1e-6);
    const bool above = region3(start, T).p > p;
    // Liquid above p: the root lies toward the loop (small steps); below p: away from it.
    double inner = start, outer = start;
    double step = step0;
    for (int i = 0; i < 200; ++i) {
        const bool towardLoop = liquid == above;
        if (!towardLoop && (outer == kRhoMin || outer == kRhoMax)) break;
        const double next = towardLoop ? inner - sign * step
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

double hSatLiquid(double p, double Ts) {
    if (p <= pSat623()) return region1(p, Ts).h;
    return region3(rho3(p, Ts, true), Ts).h;
}

double hSatVapour(double p, double Ts) {
    if (p <= pSat623()) return region2(p, Ts).h;
    return region3(rho3(p, Ts, false), Ts).h;
}

Saturation saturation(double p) {
    Saturation s;
    s.T = TSat(p);
    if (p <= pSat623()) {
        const PointPT l = region1(p, s.T), v = region2(p, s.T);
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
double rho3Single(double p, double T) { return rho3(p, T, T >= Tc || p >= pSat(T)); }
} // namespace

double hPT(double p, double T) {
    if (!(p > 0) || !(p <= 100) || !(T >= T273) || !(T <= T2273)) return kNaN;
    if (T <= T623) return p >= pSat(T) ? region1(p, T).h : region2(p, T).h;
    if (T <= T1073) return p > pB23(T) ? region3(rho3Single(p, T), T).h : region2(p, T).h;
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

// Newton on h(p, T) = h from a backward temperature. When the first step already lands within
// the backward equation's accuracy the last correction is applied to v linearly: its error is
// of the order of the squared temperature step, far below the last digit.
StatePH refine(Forward f, double p, double h, double T, double Tmin, double Tmax) {
    for (int iteration = 0; iteration < 12; ++iteration) {
        const PointPT s = f(p, T);
        const double dh = h - s.h;
        const double dT = dh / s.cp;
        if (std::fabs(dh) <= 1e-7 * std::max(std::fabs(h), 1.0)) {
            const double Tn = T + dT;
            if (!(Tn >= Tmin - 1e-6 && Tn <= Tmax + 1e-6)) return {kNaN, kNaN};
            return {Tn, s.v + s.dvdT * dT};
        }
        T += dT;
        if (!std::isfinite(T)) break;
        T = std::clamp(T, Tmin - 50, Tmax + 50);
    }
    return {kNaN, kNaN};
}
} // namespace

StatePH region1PH(double p, double h) { return refine(region1, p, h, T1ph(p, h), T273, T623); }
StatePH region2PH(double p, double h) {
    const double T0 = std::clamp(T2ph(p, h), T273, T1073);
    return refine(region2, p, h, T0, T273, T1073);
}
StatePH region5PH(double p, double h) {
    const PointPT b = region5(p, T1073);
    return refine(region5, p, h, T1073 + (h - b.h) / b.cp, T1073, T2273);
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
