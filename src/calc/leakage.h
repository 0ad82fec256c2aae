#pragma once
#include "model/turbine.h"

// Leakage through one seal section, kg/s; -1 when it has no value (no fins, no positive specific
// volume, no positive upstream pressure, or a result that is not a finite number).
// Pressures in Pa, dimensions in mm, specific volume in m³/kg.
double SectionLeakage(double KY, double MuY, double ShaftDiameter, double Clearance, double UpstreamVolume,
                      double UpstreamPressure, double DownstreamPressure, double FinCount);

// The method's value of π in the passage ky µy π d δ; every flow of the program uses it.
inline constexpr long double kSealPi = 3.1416L;

// A section's flow and its slopes, where the flow has a value. The slopes are those of g with
// the other two of (p1, v1, p2) held: kg/s per Pa and per m³/kg. Where the pressures are equal the
// slope against them is infinite (the flow rises as the square root of the difference).
struct SectionFlow {
    double g = -1;       // kg/s, or -1
    bool choked = false; // the choked regime held (never under LeakageModel::Method)
    double dgdp1 = 0, dgdp2 = 0, dgdv1 = 0;
};

// The one flow law of a seal section, under any model. Under the critical model a section whose
// pressure ratio p2/p1 is below 0.85 / sqrt(Z + 1.5) passes the critical flow
// sqrt(p1 / ((Z + 1.5) v1)) per unit of ky µy π d δ instead.
SectionFlow sectionFlow(LeakageModel model, double KY, double MuY, double ShaftDiameter, double Clearance,
                        double UpstreamVolume, double UpstreamPressure, double DownstreamPressure,
                        double FinCount);

// The critical pressure ratio of a section of Z fins.
double criticalPressureRatio(double FinCount);

// The smooth model: G = ky µy π d δ sqrt(p1 / v1) sqrt(φ(max(ε, ε*))), φ(ε) = (1 − ε²) / (Z − ln ε),
// ε = p2 / p1; ε* maximises φ on (0, 1), and below it the section is choked. ε* is the root of
// 2ε²(Z − ln ε) = 1 − ε²; NaN for Z not greater than 0.
double smoothChokingRatio(double FinCount);
