#pragma once

// Leakage through one seal section, kg/s; -1 when it has no value (no fins, no positive specific
// volume, no positive upstream pressure, or a result that is not a finite number).
// Pressures in Pa, dimensions in mm, specific volume in m³/kg.
double SectionLeakage(double KY, double MuY, double ShaftDiameter, double Clearance, double UpstreamVolume,
                      double UpstreamPressure, double DownstreamPressure, double FinCount);
