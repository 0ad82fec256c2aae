#include "steam/wsp.h"

#include "steam/if97.h"

#include <cmath>
#include <limits>

using namespace if97;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Bounds that spare an evaluation (kJ/kg): h'' never exceeds 2803.3, h2(p, 1073.15 K) is above
// 3500 up to 100 MPa, and liquid at 273.15 K stays below 100 up to 100 MPa.
constexpr double kAboveAnySaturatedVapour = 2804;
constexpr double kBelowRegion5 = 3500;
constexpr double kAboveColdestLiquid = 100;
// An enthalpy that wspHPTX produced on a region boundary comes back here a few units in the last
// place off (J/kg to kJ/kg, and the boundary itself evaluated again); it still belongs to the
// boundary. 1e-9 kJ/kg is a temperature step of about 1e-10 K.
constexpr double kBoundarySlack = 1e-9;
// Regions 2 and 5 do not meet exactly at 1073.15 K: their enthalpies there differ by up to
// 0.1 kJ/kg. Only an enthalpy this close to h2(p, 1073.15 K) needs the region-5 value as well.
constexpr double kRegion25Band = 0.2;
// B23 is evaluated forward as p(T) and backward as T(p); the two agree to about 1e-10 K, which
// is 2e-9 kJ/kg where cp is large.
constexpr double kB23Slack = 1e-7;

bool hasSaturation(double p) {
    return p >= pTriple && p < pc;
}

bool colderThan273(double p, double h, double (*enthalpy)(double, double)) {
    return h < enthalpy(p, T273) - kBoundarySlack;
}

// At 1073.15 K the forward functions take region 2, above it region 5. Where h5 < h2 at the
// boundary an enthalpy between them belongs to both: the boundary state itself stays in region 2,
// the rest goes to the region-5 state just above 1073.15 K. Where h2 < h5 no state has an
// enthalpy between them; each half of the gap goes to the nearer region.
bool inRegion5(double p, double h) {
    const double h2 = region2Enthalpy(p, T1073);
    if (h <= h2 - kRegion25Band) return false;
    if (h >= h2 + kRegion25Band) return true;
    if (std::fabs(h - h2) <= kBoundarySlack) return false;
    const double h5 = region5(p, T1073).h;
    return h5 < h2 ? h > h5 : h > (h2 + h5) / 2;
}

// The state at (p, h): its temperature and volume, and its dryness where it is wet steam (NaN
// for a single phase).
struct PHState {
    double T = kNaN, v = kNaN, x = kNaN;
    double dvdp = kNaN; // MPa
};
PHState single(StatePH s) {
    return {s.T, s.v, kNaN, s.dvdp};
}
const PHState kNoState{};

// The vapour state of enthalpy h at p (region 2 or 5), h being above the dome or beyond B23.
PHState singlePhase(double p, double h) {
    // Below the triple-point pressure there is no liquid: vapour colder than 273.15 K is ice.
    if (p < pTriple && colderThan273(p, h, region2Enthalpy)) return kNoState;
    if (h <= kBelowRegion5 || p > 50 || !inRegion5(p, h)) return single(region2PH(p, h));
    return single(region5PH(p, h));
}

PHState wet(const Saturation& s, double h) {
    const double x = (h - s.hL) / (s.hV - s.hL);
    return {s.T, s.vL + x * (s.vV - s.vL), x};
}

PHState statePH(double p, double h) {
    if (!std::isfinite(p) || !std::isfinite(h) || p <= 0) return kNoState;
    const double pM = p / 1e6, hk = h / 1000;
    if (pM > 100) return kNoState;
    if (pM <= pSat623()) {
        if (pM < pTriple || hk > kAboveAnySaturatedVapour) return singlePhase(pM, hk);
        const double Ts = TSat(pM);
        // Decide the phase from h' and h''; look first at the one h is likely to be near.
        const bool likelyLiquid = hk < 2000;
        if (!likelyLiquid) {
            const PhaseHV vap = region2HV(pM, Ts);
            if (hk > vap.h) return singlePhase(pM, hk);
            const PhaseHV liq = region1HV(pM, Ts);
            if (hk < liq.h) return single(region1PH(pM, hk));
            return wet({Ts, liq.h, vap.h, liq.v, vap.v}, hk);
        }
        const PhaseHV liq = region1HV(pM, Ts);
        if (hk < liq.h) {
            if (hk < kAboveColdestLiquid && colderThan273(pM, hk, region1Enthalpy)) return kNoState;
            return single(region1PH(pM, hk));
        }
        const PhaseHV vap = region2HV(pM, Ts);
        if (hk > vap.h) return singlePhase(pM, hk);
        return wet({Ts, liq.h, vap.h, liq.v, vap.v}, hk);
    }
    // Above 16.529 MPa: region 1 up to 623.15 K (the boundary included), region 2 from the B23
    // line on (the line included), region 3 or the dome between. Where two regions' enthalpies
    // overlap at a boundary, the enthalpy goes to the hotter state.
    const double h1max = region1Enthalpy(pM, T623);
    if (hk <= h1max + kBoundarySlack) {
        if (hk < kAboveColdestLiquid && colderThan273(pM, hk, region1Enthalpy)) return kNoState;
        return single(region1PH(pM, hk));
    }
    const double h2min = region2Enthalpy(pM, TB23(pM));
    if (hk >= h2min - kB23Slack) return singlePhase(pM, hk);
    if (pM < pc) {
        const Saturation s = saturation(pM);
        if (hk >= s.hL && hk <= s.hV) return wet(s, hk);
    }
    return single(region3PH(pM, hk));
}
} // namespace

double wspTSP(double p) {
    if (!(p >= pTriple * 1e6) || !(p <= pc * 1e6)) return kNaN;
    return TSat(p / 1e6);
}

WspSaturation wspSaturationT(double T) {
    if (!(T >= T273) || !(T < Tc)) return {kNaN, kNaN, kNaN};
    const double pM = pSat(T);
    if (T <= T623) {
        // Both phases at the very T given, not at the temperature its pressure gives back.
        return {pM * 1e6, region1Enthalpy(pM, T) * 1000, region2Enthalpy(pM, T) * 1000};
    }
    const Saturation s = saturation(pM);
    return {pM * 1e6, s.hL * 1000, s.hV * 1000};
}

double wspHPTX(double p, double T, double x) {
    if (!std::isfinite(p) || !std::isfinite(T) || !std::isfinite(x) || p <= 0 || x < 0 || x > 1) return kNaN;
    const double pM = p / 1e6;
    if (x > 0 && hasSaturation(pM)) {
        const double Ts = TSat(pM);
        if (T <= Ts + 1e-6) {
            const Saturation s = saturation(pM);
            return (s.hL + x * (s.hV - s.hL)) * 1000;
        }
    }
    return hPT(pM, T) * 1000;
}

double wspVPH(double p, double h) {
    return statePH(p, h).v;
}

WspVolume wspVolumePH(double p, double h) {
    const PHState s = statePH(p, h);
    if (std::isfinite(s.dvdp) || !std::isfinite(s.v)) return {s.v, s.dvdp / 1e6};
    // Wet steam and region 3: a central difference, the states either side settled far more
    // finely than the step. Where one side has no state, the other.
    const double dp = p * 1e-7;
    const double above = statePH(p + dp, h).v, below = statePH(p - dp, h).v;
    if (std::isfinite(above) && std::isfinite(below)) return {s.v, (above - below) / (2 * dp)};
    return {s.v, std::isfinite(above) ? (above - s.v) / dp : (s.v - below) / dp};
}

double wspTPH(double p, double h) {
    return statePH(p, h).T;
}

double wspXPH(double p, double h) {
    return statePH(p, h).x;
}
