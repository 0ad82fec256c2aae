/*
 * Gives the steam flow through one element with its slopes by upstream pressure, downstream
 * pressure and upstream volume, in that order. elementFlow picks the law by kind, and a true last
 * field means that law gave no usable flow. Callers must pass the higher pressure as p1 and apply
 * the flow's sign themselves. conducts looks at geometry alone, so it can be settled before
 * pressures are known.
 */
#include "network/elements.h"

#include "calc/leakage.h"

#include <cmath>

namespace network {

namespace {
ElementFlow sectionFlowOf(const TSealGeometry& r, LeakageModel model, double p1, double v1, double p2) {
    const SectionFlow s = sectionFlow(model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v1, p1, p2, r.FinCount);
    if (s.g < 0 || !std::isfinite(s.g)) return {0, 0, 0, 0, true};
    return {s.g, s.dgdp1, s.dgdp2, s.dgdv1, false};
}

// G = cd·A·sqrt(2·Δp/v1): the upstream steam's volume, the pressure drop across the plate.
ElementFlow orificeFlowOf(const Orifice& o, double p1, double v1, double p2) {
    const double dp = p1 - p2;
    if (!(v1 > 0) || !std::isfinite(v1) || !(dp >= 0)) return {0, 0, 0, 0, true};
    const double g = o.cd * o.area * 1e-6 * std::sqrt(2 * dp / v1);
    // The slope g / (2·dp) would be 0/0 here, so equal pressures return zero flow and zero slopes,
    // not a failure.
    if (dp == 0) return {0, 0, 0, 0, false};
    return {g, g / (2 * dp), -g / (2 * dp), -g / (2 * v1), false};
}
} // namespace

bool conducts(const Element& e) {
    switch (e.kind) {
    case ElementKind::Section:
    case ElementKind::Outer: {
        const TSealGeometry& r = e.geometry;
        const double passage = r.KY * r.MuY * r.ShaftDiameter * r.Clearance;
        return r.FinCount > 0 && std::isfinite(r.FinCount) && passage > 0 && std::isfinite(passage);
    }
    case ElementKind::Orifice:
        return e.orifice.area > 0 && e.orifice.cd > 0 && std::isfinite(e.orifice.area * e.orifice.cd);
    }
    return false;
}

ElementFlow elementFlow(const Element& e, LeakageModel model, double p1, double v1, double p2) {
    switch (e.kind) {
    case ElementKind::Section:
    case ElementKind::Outer:
        return sectionFlowOf(e.geometry, model, p1, v1, p2);
    case ElementKind::Orifice:
        return orificeFlowOf(e.orifice, p1, v1, p2);
    }
    return {0, 0, 0, 0, true};
}

} // namespace network
