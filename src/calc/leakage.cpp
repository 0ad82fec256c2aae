/*
 * Turns a section's geometry and steam state into a mass flow and its slopes. sectionFlow does the
 * work for each model: the flow is a product of three factors, and only the last, a function of
 * the pressure ratio, depends on the model and on whether the section is choked. SectionLeakage
 * takes the same path under LeakageModel::Method and keeps the flow alone.
 */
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
    // Dropping ln ε from the equation gives this start. As −ln ε is positive there, it lies above
    // the root: for Z = 4 it is 0.333, f is 0.244 and the first step goes to 0.297.
    double lo = 0, hi = 1, e = 1 / std::sqrt(2 * FinCount + 1);
    for (int i = 0; i < 200; ++i) {
        const double value = f(e);
        if (value == 0) return e;
        (value < 0 ? lo : hi) = e;
        // The −2ε from differentiating the logarithm cancels the +2ε from ε², which leaves this
        // product.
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
    if (!(UpstreamVolume > 0) || !(FinCount > 0) || !(UpstreamPressure > 0)) return {};
    using ext = long double;
    const ext a = std::sqrt(ext(UpstreamPressure) / ext(UpstreamVolume));
    // 1e-6 turns diameter times clearance from mm² into m².
    const ext b = ext(KY) * ext(MuY) * kSealPi * ext(ShaftDiameter) * ext(Clearance) * 1e-6L;
    const ext r = ext(DownstreamPressure) / ext(UpstreamPressure);
    const ext Z = ext(FinCount);
    bool choked = false;
    ext c;
    double dc = 0; // the slope of c against r, where it is not choked (in double: it is a slope)
    if (model == LeakageModel::Smooth) {
        const ext star = smoothChokingRatio(FinCount);
        choked = r < star;
        const ext e = choked ? star : r;
        const ext d = Z - std::log(e);
        c = std::sqrt((1 - e * e) / d);
        if (!choked) {
            const double ed = double(e), dd = double(d);
            dc = (-2 * ed * dd + (1 - ed * ed) / ed) / (dd * dd) / (2 * double(c));
        }
    } else {
        choked = model == LeakageModel::Critical && r < ext(criticalPressureRatio(FinCount));
        // A ratio above 1 makes the unchoked root NaN, which the finite check below turns into -1.
        c = choked ? std::sqrt(1 / (Z + 1.5L)) : std::sqrt((1 - r * r) / Z);
        if (!choked) dc = -double(r) / (FinCount * double(c));
    }
    const double g = static_cast<double>(a * b * c);
    if (!std::isfinite(g)) return {};
    SectionFlow flow{g, choked};
    const double ab = double(a * b), ratio = double(r);
    // p1 acts twice: through sqrt(p1) and through r, whose slope is -r / p1. Where the flow is
    // choked dc is 0, so only the first part remains.
    flow.dgdp1 = g / (2 * UpstreamPressure) - ab * dc * ratio / UpstreamPressure;
    flow.dgdp2 = ab * dc / UpstreamPressure;
    flow.dgdv1 = -g / (2 * UpstreamVolume);
    return flow;
}

double SectionLeakage(double KY, double MuY, double ShaftDiameter, double Clearance, double UpstreamVolume,
                      double UpstreamPressure, double DownstreamPressure, double FinCount) {
    return sectionFlow(LeakageModel::Method, KY, MuY, ShaftDiameter, Clearance, UpstreamVolume,
                       UpstreamPressure, DownstreamPressure, FinCount)
        .g;
}
