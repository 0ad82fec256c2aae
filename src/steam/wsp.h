#pragma once
// Water and steam properties for the seal calculation (IAPWS-IF97).
// Units: pressure Pa, temperature K, specific enthalpy J/kg, specific volume m³/kg.
// None of them throws; a state outside the formulation's range gives NaN.

// Saturation temperature at pressure p; NaN outside 611.213 Pa .. 22.064 MPa.
double wspTSP(double p);

// The saturated liquid and vapour at temperature T: pressure, and both enthalpies; NaN outside
// 273.15 K .. the critical temperature.
struct WspSaturation {
    double p, hLiquid, hVapour;
};
WspSaturation wspSaturationT(double T);

// Specific enthalpy at p, T and dryness x. With x > 0, p below the critical pressure and T not
// above the saturation temperature, the state is wet steam of dryness x; otherwise the
// single-phase state at (p, T). A dryness outside 0 to 1 is no state at all: NaN.
double wspHPTX(double p, double T, double x);

// Specific volume at p and h: wet steam between the saturated liquid and vapour, otherwise the
// single-phase state whose enthalpy at p is h.
double wspVPH(double p, double h);

// The same volume, with its slope against p at fixed h (m³/kg per Pa).
struct WspVolume {
    double v, dvdp;
};
WspVolume wspVolumePH(double p, double h);

// Temperature at p and h (the saturation temperature for wet steam); NaN where wspVPH has no state.
double wspTPH(double p, double h);

// Dryness at p and h for wet steam; NaN for a single phase or no state.
double wspXPH(double p, double h);
