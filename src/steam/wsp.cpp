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

bool hasSaturation(double p) {
    return p >= pTriple && p < pc;
}

// The vapour state of enthalpy h at p (region 2 or 5), h being above the dome or beyond B23.
double singlePhaseVolume(double p, double h) {
    // Below the triple-point pressure there is no liquid: vapour colder than 273.15 K is ice.
    if (p < pTriple && h < region2Enthalpy(p, T273)) return kNaN;
    if (h <= kBelowRegion5 || p > 50 || h <= region2Enthalpy(p, T1073)) return region2PH(p, h).v;
    return region5PH(p, h).v;
}
} // namespace

double wspTSP(double p) {
    if (!(p >= pTriple * 1e6) || !(p <= pc * 1e6)) return kNaN;
    return TSat(p / 1e6);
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
    if (!std::isfinite(p) || !std::isfinite(h) || p <= 0) return kNaN;
    const double pM = p / 1e6, hk = h / 1000;
    if (pM > 100) return kNaN;
    if (pM <= pSat623()) {
        if (pM < pTriple || hk > kAboveAnySaturatedVapour) return singlePhaseVolume(pM, hk);
        const double Ts = TSat(pM);
        // Decide the phase from h' and h''; look first at the one h is likely to be near.
        const bool likelyLiquid = hk < 2000;
        if (!likelyLiquid) {
            const PhaseHV vap = region2HV(pM, Ts);
            if (hk > vap.h) return singlePhaseVolume(pM, hk);
            const PhaseHV liq = region1HV(pM, Ts);
            if (hk < liq.h) return region1PH(pM, hk).v;
            return liq.v + (hk - liq.h) / (vap.h - liq.h) * (vap.v - liq.v);
        }
        const PhaseHV liq = region1HV(pM, Ts);
        if (hk < liq.h) {
            if (hk < kAboveColdestLiquid && hk < region1Enthalpy(pM, T273)) return kNaN;
            return region1PH(pM, hk).v;
        }
        const PhaseHV vap = region2HV(pM, Ts);
        if (hk > vap.h) return singlePhaseVolume(pM, hk);
        return liq.v + (hk - liq.h) / (vap.h - liq.h) * (vap.v - liq.v);
    }

    // Above 16.529 MPa: region 1 below 623.15 K, region 2 beyond the B23 line, region 3 between.
    const double h1max = region1Enthalpy(pM, T623);
    if (hk < h1max) {
        if (hk < kAboveColdestLiquid && hk < region1Enthalpy(pM, T273)) return kNaN;
        return region1PH(pM, hk).v;
    }
    const double h2min = region2Enthalpy(pM, TB23(pM));
    if (hk > h2min) return singlePhaseVolume(pM, hk);
    if (pM < pc) {
        const Saturation s = saturation(pM);
        if (hk >= s.hL && hk <= s.hV) return s.vL + (hk - s.hL) / (s.hV - s.hL) * (s.vV - s.vL);
    }
    return region3PH(pM, hk).v;
}
