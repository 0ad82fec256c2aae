#include "calc/leakage.h"

#include <cmath>

double SectionLeakage(double KY, double MuY, double ShaftDiameter, double Clearance, double UpstreamVolume,
                      double UpstreamPressure, double DownstreamPressure, double FinCount) {
    // Written as "not greater" so that a NaN is refused too.
    if (!(UpstreamVolume > 0) || !(FinCount > 0) || !(UpstreamPressure > 0)) return -1;
    using ext = long double;
    const ext a = std::sqrt(ext(UpstreamPressure) / ext(UpstreamVolume));
    const ext b = ext(KY) * ext(MuY) * 3.1416L * ext(ShaftDiameter) * ext(Clearance) * 1e-6L;
    const ext r = ext(DownstreamPressure) / ext(UpstreamPressure);
    const ext c = std::sqrt((1 - r * r) / ext(FinCount));
    const double g = static_cast<double>(a * b * c);
    return std::isfinite(g) ? g : -1;
}
