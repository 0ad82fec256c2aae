#include "model/turbine.h"

std::shared_ptr<TTurbine> Turbine;
std::shared_ptr<TTurbine> NewTurbine;
bool SingleCylinder = false;
std::vector<TSealGeometry> CNDSeals, CSDSeals, CVDSeals;
std::int32_t CNDCamerFront = 0, CNDCamerBack = 0, CSDCamerFront = 0, CSDCamerBack = 0, CVDCamerFront = 0,
             CVDCamerBack = 0;
std::int32_t CurCamerFront = 0, CurCamerBack = 0;
std::array<TSteamState, 3> FrontInlet;
std::array<TSteamState, 3> BackInlet;
std::vector<QTableWidget*> FrontGrids, BackGrids;
std::array<std::vector<bool>, 3> SectionStored;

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
    default:
        return FinCount;
    }
}

double TSealGeometry::value(int i) const {
    return const_cast<TSealGeometry*>(this)->value(i);
}

std::unique_ptr<TCylinder> makeCylinder(FlowType flow, int front, int back) {
    if (flow == FlowType::Double) {
        auto two = std::make_unique<TTwoFlowCylinder>();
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

LeakageModel LeakageModelChoice = LeakageModel::Method;

void resetSharedState() {
    LeakageModelChoice = LeakageModel::Method;
    Turbine.reset();
    NewTurbine.reset();
    SingleCylinder = false;
    CNDSeals.clear();
    CSDSeals.clear();
    CVDSeals.clear();
    CNDCamerFront = CNDCamerBack = CSDCamerFront = CSDCamerBack = CVDCamerFront = CVDCamerBack = 0;
    CurCamerFront = CurCamerBack = 0;
    FrontInlet = {};
    BackInlet = {};
    FrontGrids.clear();
    BackGrids.clear();
    for (auto& stored : SectionStored)
        stored.clear();
}

std::unique_ptr<TCylinder>& groupCylinder(TTurbine& turbine, Group g) {
    switch (g) {
    case Group::CND:
        return turbine.CNDCylinder;
    case Group::CSD:
        return turbine.CSDCylinder;
    default:
        return turbine.CVDCylinder;
    }
}

TCylinder* groupCylinder(const TTurbine* turbine, Group g) {
    if (!turbine) return nullptr;
    return groupCylinder(const_cast<TTurbine&>(*turbine), g).get();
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
    int position = 1;
    for (Group before : kGroups) {
        if (before == g) break;
        if (groupCylinder(turbine, before)) ++position;
    }
    return position;
}

std::vector<TSealGeometry>& groupSeals(Group g) {
    switch (g) {
    case Group::CND:
        return CNDSeals;
    case Group::CSD:
        return CSDSeals;
    default:
        return CVDSeals;
    }
}

std::int32_t& groupCamerFront(Group g) {
    switch (g) {
    case Group::CND:
        return CNDCamerFront;
    case Group::CSD:
        return CSDCamerFront;
    default:
        return CVDCamerFront;
    }
}

std::int32_t& groupCamerBack(Group g) {
    switch (g) {
    case Group::CND:
        return CNDCamerBack;
    case Group::CSD:
        return CSDCamerBack;
    default:
        return CVDCamerBack;
    }
}

namespace {
// The chamber counts of the shared state, in one order for saving and restoring.
std::array<std::int32_t*, 8> sharedCounts() {
    return {&CNDCamerFront, &CNDCamerBack, &CSDCamerFront, &CSDCamerBack,
            &CVDCamerFront, &CVDCamerBack, &CurCamerFront, &CurCamerBack};
}
} // namespace

struct SharedStateGuard::Saved {
    std::shared_ptr<TTurbine> turbine, newTurbine;
    bool singleCylinder;
    std::vector<TSealGeometry> cnd, csd, cvd;
    std::array<std::int32_t, 8> counts;
    std::array<TSteamState, 3> front, back;
    std::vector<QTableWidget*> frontGrids, backGrids;
    std::array<std::vector<bool>, 3> stored;
    LeakageModel model;
};

SharedStateGuard::SharedStateGuard()
    : m_saved(new Saved{Turbine,
                        NewTurbine,
                        SingleCylinder,
                        CNDSeals,
                        CSDSeals,
                        CVDSeals,
                        {},
                        FrontInlet,
                        BackInlet,
                        FrontGrids,
                        BackGrids,
                        SectionStored,
                        LeakageModelChoice}) {
    const auto counts = sharedCounts();
    for (size_t i = 0; i < counts.size(); ++i)
        m_saved->counts[i] = *counts[i];
}

SharedStateGuard::~SharedStateGuard() {
    const Saved& s = *m_saved;
    Turbine = s.turbine;
    NewTurbine = s.newTurbine;
    SingleCylinder = s.singleCylinder;
    CNDSeals = s.cnd;
    CSDSeals = s.csd;
    CVDSeals = s.cvd;
    const auto counts = sharedCounts();
    for (size_t i = 0; i < counts.size(); ++i)
        *counts[i] = s.counts[i];
    FrontInlet = s.front;
    BackInlet = s.back;
    FrontGrids = s.frontGrids;
    BackGrids = s.backGrids;
    SectionStored = s.stored;
    LeakageModelChoice = s.model;
}
