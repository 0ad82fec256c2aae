#include "calc/leakage.h"

#include <cmath>
#include <limits>

double criticalPressureRatio(double FinCount) {
    return 0.85 / std::sqrt(FinCount + 1.5);
}

double smoothChokingRatio(double FinCount) {
    if (!(FinCount > 0) || !std::isfinite(FinCount)) return std::numeric_limits<double>::quiet_NaN();
    // f rises strictly on (0, 1) from -1 to 2Z: Newton from the large-Z estimate, kept inside the
    // bracket by bisection where it would step out.
    const auto f = [Z = FinCount](double e) { return 2 * e * e * (Z - std::log(e)) - (1 - e * e); };
    double lo = 0, hi = 1, e = 1 / std::sqrt(2 * FinCount + 1);
    for (int i = 0; i < 200; ++i) {
        const double value = f(e);
        if (value == 0) return e;
        (value < 0 ? lo : hi) = e;
        const double slope = 4 * e * (FinCount - std::log(e));
        double next = e - value / slope;
        if (!(next > lo && next < hi)) next = lo / 2 + hi / 2;
        if (std::fabs(next - e) <= 1e-16 * e || next == lo || next == hi) return next;
        e = next;
    }
    return e;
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
    bool choked = false;
    ext c;
    if (model == LeakageModel::Smooth) {
        const ext star = smoothChokingRatio(FinCount);
        choked = r < star;
        const ext e = choked ? star : r;
        c = std::sqrt((1 - e * e) / (ext(FinCount) - std::log(e)));
    } else {
        choked = model == LeakageModel::Critical && r < ext(criticalPressureRatio(FinCount));
        c = choked ? std::sqrt(1 / (ext(FinCount) + 1.5L)) : std::sqrt((1 - r * r) / ext(FinCount));
    }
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
