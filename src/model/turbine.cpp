/*
 * Answers what a turbine consists of: which groups it has, their flow types and their chamber
 * counts. The flow type is not stored but is the class of the cylinder object: makeCylinder picks
 * the class, and flowType and the count functions recover it with dynamic_cast. groupSeals,
 * groupCamerFront and groupCamerBack read the shared state instead of a turbine passed in.
 */
#include "model/turbine.h"

double& TSealGeometry::value(int i) {
    switch (i) {
    case 1:
        return Clearance;
    case 2:
        return ShaftDiameter;
    case 3:
        return FinThickness;
    case 4:
        return FinPitch;
    case 5:
        return MuY;
    case 6:
        return KY;
    // Index 7 arrives here, and so does every number outside 1 to 7, so callers must keep to the
    // range. Stepped has no index.
    default:
        return FinCount;
    }
}

double TSealGeometry::value(int i) const {
    // Borrows the writable overload to keep a single switch; nothing is changed through the cast,
    // as the value is returned as a copy.
    return const_cast<TSealGeometry*>(this)->value(i);
}

std::unique_ptr<TCylinder> makeCylinder(FlowType flow, int front, int back) {
    if (flow == FlowType::Double) {
        auto two = std::make_unique<TTwoFlowCylinder>();
        // Both ends share one count, so `back` is ignored: front 4 and back 6 give CamerEnd 4,
        // which sectionCount reports as 8.
        two->CamerEnd = front;
        return two;
    }
    std::unique_ptr<TOneFlowCylinder> one =
        flow == FlowType::Loop ? std::make_unique<TLoopCylinder>() : std::make_unique<TOneFlowCylinder>();
    one->CamerFront = front;
    one->CamerBack = back;
    return one;
}

FlowType flowType(const TCylinder* c) {
    if (isTwoFlow(c)) return FlowType::Double;
    // The loop class is tested by name because isOneFlow accepts it as well. A null cylinder comes
    // out as Single, so presence has to be checked separately.
    return dynamic_cast<const TLoopCylinder*>(c) ? FlowType::Loop : FlowType::Single;
}

const char* groupPrefix(Group g) {
    switch (g) {
    case Group::CND:
        return "CND";
    case Group::CSD:
        return "CSD";
    default:
        return "CVD";
    }
}

namespace {
// The group's cylinder slot of a turbine, writable or not as the turbine is.
template <class T> auto& cylinderSlot(T& turbine, Group g) {
    switch (g) {
    case Group::CND:
        return turbine.CNDCylinder;
    case Group::CSD:
        return turbine.CSDCylinder;
    default:
        return turbine.CVDCylinder;
    }
}
} // namespace

std::unique_ptr<TCylinder>& groupCylinder(TTurbine& turbine, Group g) {
    return cylinderSlot(turbine, g);
}

const TCylinder* groupCylinder(const TTurbine* turbine, Group g) {
    // A null turbine is treated like one without the group, which lets the functions below take
    // either.
    return turbine ? cylinderSlot(*turbine, g).get() : nullptr;
}

bool isTwoFlow(const TCylinder* c) {
    return dynamic_cast<const TTwoFlowCylinder*>(c) != nullptr;
}
bool isOneFlow(const TCylinder* c) {
    return dynamic_cast<const TOneFlowCylinder*>(c) != nullptr;
}

int frontCount(const TCylinder* c) {
    if (auto* two = dynamic_cast<const TTwoFlowCylinder*>(c)) return two->CamerEnd;
    if (auto* one = dynamic_cast<const TOneFlowCylinder*>(c)) return one->CamerFront;
    return 0;
}

int backCount(const TCylinder* c) {
    if (auto* two = dynamic_cast<const TTwoFlowCylinder*>(c)) return two->CamerEnd;
    if (auto* one = dynamic_cast<const TOneFlowCylinder*>(c)) return one->CamerBack;
    return 0;
}

int sectionCount(const TCylinder* c) {
    return frontCount(c) + backCount(c);
}

std::vector<Group> presentGroups(const TTurbine* turbine) {
    std::vector<Group> groups;
    for (Group g : kGroups)
        if (groupCylinder(turbine, g)) groups.push_back(g);
    return groups;
}

int groupPosition(const TTurbine* turbine, Group g) {
    if (!groupCylinder(turbine, g)) return 0;
    // Counts the present groups ahead of g: with CND absent and the other two present, CSD is 1
    // and CVD is 2.
    int position = 1;
    for (Group before : kGroups) {
        if (before == g) break;
        if (groupCylinder(turbine, before)) ++position;
    }
    return position;
}

// The reference leads into the shared state, so its contents change with the next
// writeSharedState; copy the records to keep them longer.
const std::vector<TSealGeometry>& groupSeals(Group g) {
    switch (g) {
    case Group::CND:
        return CNDSeals;
    case Group::CSD:
        return CSDSeals;
    default:
        return CVDSeals;
    }
}

std::int32_t groupCamerFront(Group g) {
    switch (g) {
    case Group::CND:
        return CNDCamerFront;
    case Group::CSD:
        return CSDCamerFront;
    default:
        return CVDCamerFront;
    }
}

// Equals groupCamerFront for a double-flow group, since writeSharedState fills both from CamerEnd;
// an absent group gives 0.
std::int32_t groupCamerBack(Group g) {
    switch (g) {
    case Group::CND:
        return CNDCamerBack;
    case Group::CSD:
        return CSDCamerBack;
    default:
        return CVDCamerBack;
    }
}
