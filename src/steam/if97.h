#pragma once
// IAPWS-IF97, Revised Release 2007, with the supplementary backward equations T(p,h) for
// regions 1 and 2 and T(p,h), v(p,h) for region 3.
// Units inside: p MPa, T K, h kJ/kg, v m³/kg, rho kg/m³.

#include <limits>

namespace if97 {

inline constexpr double R = 0.461526;         // kJ/(kg K)
inline constexpr double Tc = 647.096;         // K
inline constexpr double pc = 22.064;          // MPa
inline constexpr double rhoc = 322.0;         // kg/m³
inline constexpr double pTriple = 611.213e-6; // MPa, the lowest saturation pressure taken
inline constexpr double T623 = 623.15;
inline constexpr double T1073 = 1073.15;
inline constexpr double T2273 = 2273.15;
inline constexpr double T273 = 273.15;
double pSat623(); // saturation pressure at 623.15 K

// A single-phase state with what the inverse (p,h) -> T needs.
struct PointPT {
    double v = 0, h = 0, cp = 0, dvdT = 0, dcpdT = 0, d2vdT2 = 0;
    double dvdp = 0; // at fixed T, m³/kg per MPa
};

// Every property of a state, for checks against the published tables.
struct Properties {
    double p = 0, T = 0, v = 0, h = 0, u = 0, s = 0, cp = 0, w = 0;
};
Properties region1Properties(double p, double T);
Properties region2Properties(double p, double T);
Properties region5Properties(double p, double T);
Properties region3Properties(double rho, double T);

PointPT region1(double p, double T);
PointPT region2(double p, double T);
PointPT region5(double p, double T);
// Enthalpy and volume alone, for saturated states.
struct PhaseHV {
    double h, v;
};
PhaseHV region1HV(double p, double T);
PhaseHV region2HV(double p, double T);
double region1Enthalpy(double p, double T);
double region2Enthalpy(double p, double T);

struct Point3 {
    double p = 0, h = 0;
    double dpdrho = 0, dpdT = 0, dhdrho = 0, dhdT = 0;
};
Point3 region3(double rho, double T);

double pSat(double T); // region 4
double TSat(double p);
double pB23(double T);
double TB23(double p);
double h3ab(double p);
double p2bc(double h);

double T1ph(double p, double h); // backward, region 1
double T2ph(double p, double h); // backward, region 2 (2a, 2b, 2c)
double T3ph(double p, double h); // backward, region 3 (3a, 3b)
double v3ph(double p, double h);

// Density of region 3 at (p, T) on the branch of `liquid`; NaN when not found.
double rho3(double p, double T, bool liquid);

// Saturated liquid and vapour at p (up to the critical pressure, region 3 included).
struct Saturation {
    double T = 0, hL = 0, hV = 0, vL = 0, vV = 0;
};
Saturation saturation(double p);

// Single-phase enthalpy and volume by region decision; NaN outside the range.
double hPT(double p, double T);
double vPT(double p, double T);
// Single-phase inverses in one region: T with h(p, T) = h, and v there; NaN when not found.
// dvdp is the slope of v against p at fixed h (m³/kg per MPa); NaN where it is not worked out.
struct StatePH {
    double T, v;
    double dvdp = std::numeric_limits<double>::quiet_NaN();
};
StatePH region1PH(double p, double h);
StatePH region2PH(double p, double h);
StatePH region3PH(double p, double h);
StatePH region5PH(double p, double h);

} // namespace if97
