#include "calc/leakage.h"

#include <cmath>

double criticalPressureRatio(double FinCount) {
    return 0.85 / std::sqrt(FinCount + 1.5);
}

SectionFlow sectionFlow(LeakageModel model, double KY, double MuY, double ShaftDiameter, double Clearance,
                        double UpstreamVolume, double UpstreamPressure, double DownstreamPressure,
                        double FinCount) {
    // Written as "not greater" so that a NaN is refused too.
    if (!(UpstreamVolume > 0) || !(FinCount > 0) || !(UpstreamPressure > 0)) return {-1, false};
    using ext = long double;
    const ext a = std::sqrt(ext(UpstreamPressure) / ext(UpstreamVolume));
    const ext b = ext(KY) * ext(MuY) * 3.1416L * ext(ShaftDiameter) * ext(Clearance) * 1e-6L;
    const ext r = ext(DownstreamPressure) / ext(UpstreamPressure);
    const bool choked = model == LeakageModel::Critical && r < ext(criticalPressureRatio(FinCount));
    const ext c = choked ? std::sqrt(1 / (ext(FinCount) + 1.5L)) : std::sqrt((1 - r * r) / ext(FinCount));
    const double g = static_cast<double>(a * b * c);
    if (!std::isfinite(g)) return {-1, false};
    return {g, choked};
}

double SectionLeakage(double KY, double MuY, double ShaftDiameter, double Clearance, double UpstreamVolume,
                      double UpstreamPressure, double DownstreamPressure, double FinCount) {
    return sectionFlow(LeakageModel::Method, KY, MuY, ShaftDiameter, Clearance, UpstreamVolume,
                       UpstreamPressure, DownstreamPressure, FinCount)
        .g;
}
