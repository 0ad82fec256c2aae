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
} // namespace

bool conducts(const Element& e) {
    switch (e.kind) {
    case ElementKind::Section:
    case ElementKind::Outer: {
        const TSealGeometry& r = e.geometry;
        const double passage = r.KY * r.MuY * r.ShaftDiameter * r.Clearance;
        return r.FinCount > 0 && std::isfinite(r.FinCount) && passage > 0 && std::isfinite(passage);
    }
    }
    return false;
}

ElementFlow elementFlow(const Element& e, LeakageModel model, double p1, double v1, double p2) {
    switch (e.kind) {
    case ElementKind::Section:
    case ElementKind::Outer:
        return sectionFlowOf(e.geometry, model, p1, v1, p2);
    }
    return {0, 0, 0, 0, true};
}

} // namespace network
