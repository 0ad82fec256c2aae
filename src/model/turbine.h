#pragma once
// The turbine description and the state the wizard and the scheme window share.
// Plain data: the helpers below only derive counts and positions from it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TCylinder {
public:
    virtual ~TCylinder() = default;
    // The exact class name; only the drawing of a group's body looks at it.
    virtual const char* ClassName() const = 0;
    std::int32_t CylindCount = 0;
};

class TOneFlowCylinder : public TCylinder {
public:
    const char* ClassName() const override { return "TOneFlowCylinder"; }
    std::int32_t CamerBack = 0;
    std::int32_t CamerFront = 0;
};

class TTwoFlowCylinder : public TCylinder {
public:
    const char* ClassName() const override { return "TTwoFlowCylinder"; }
    std::int32_t CamerEnd = 0;
};

class TLoopCylinder : public TOneFlowCylinder {
public:
    const char* ClassName() const override { return "TLoopCylinder"; }
};

class TTurbine {
public:
    std::unique_ptr<TCylinder> CVDCylinder;
    std::unique_ptr<TCylinder> CSDCylinder;
    std::unique_ptr<TCylinder> CNDCylinder;
};

struct TSealGeometry {
    bool Stepped = false;
    double Clearance = 0;
    double ShaftDiameter = 0;
    double FinThickness = 0;
    double FinPitch = 0;
    double MuY = 0;
    double KY = 0;
    double FinCount = 0;

    // Values 1 to 7 in field order, as the geometry grid's columns 0 to 6 address them.
    double& value(int i);
    double value(int i) const;
    bool operator==(const TSealGeometry&) const = default;
};

struct TSteamState {
    double P = 0; // bar
    double T = 0; // °C, 0 = not given
    double X = 0; // dryness, 0 = not given
};

// The three flow types, in the order of the wizard's list.
enum class FlowType { Single = 0, Double = 1, Loop = 2 };
// A new group object of the flow type; a double-flow group takes `front` as its CamerEnd.
std::unique_ptr<TCylinder> makeCylinder(FlowType flow, int front = 0, int back = 0);
FlowType flowType(const TCylinder* c);

// Cylinder groups, always taken in this order.
enum class Group { CND = 0, CSD = 1, CVD = 2 };
inline constexpr std::array<Group, 3> kGroups = {Group::CND, Group::CSD, Group::CVD};

const char* groupPrefix(Group g); // "CND", "CSD", "CVD"

enum class Seal { Front, Back };
// The direction of a section's flow as the scheme's arrow shows it; Tie: equal pressures.
enum class FlowMark { Right, Left, Tie };
// Over a chamber: Down where steam must be fed (a pressure maximum), Up otherwise.
enum class ChamberMark { Down, Up };

// How a section's leakage is computed: the method's formula alone, or with the critical (choked)
// regime of a section that drains into a much lower pressure. A choice of the project.
// The smooth model chokes without a jump, for networks solved as a whole.
enum class LeakageModel { Method, Critical, Smooth };

// The state the windows and the calculation share, in one place with one reset: a view of the
// open project that only writeSharedState (model/shared_view.h) writes. The turbine object is
// shared so that Turbine and NewTurbine refer to the same one.
struct SharedState {
    std::shared_ptr<const TTurbine> turbine, newTurbine;
    bool singleCylinder = false;
    std::vector<TSealGeometry> cndSeals, csdSeals, cvdSeals;
    std::int32_t cndCamerFront = 0, cndCamerBack = 0, csdCamerFront = 0, csdCamerBack = 0, cvdCamerFront = 0,
                 cvdCamerBack = 0;
    std::int32_t curCamerFront = 0, curCamerBack = 0;
    std::array<TSteamState, 3> frontInlet{}, backInlet{}; // CND, CSD, CVD
    // Per group (CND, CSD, CVD) and section: whether the section's geometry was ever stored, so
    // that a saved project keeps sections stored with zeros apart from those never touched.
    std::array<std::vector<bool>, 3> sectionStored;
    LeakageModel leakageModel = LeakageModel::Method;
};

// The same state under the names the program has always used, for reading.
extern const std::shared_ptr<const TTurbine>& Turbine;
extern const std::shared_ptr<const TTurbine>& NewTurbine;
extern const bool& SingleCylinder;
extern const std::vector<TSealGeometry>&CNDSeals, &CSDSeals, &CVDSeals;
extern const std::int32_t &CNDCamerFront, &CNDCamerBack, &CSDCamerFront, &CSDCamerBack, &CVDCamerFront,
    &CVDCamerBack;
extern const std::int32_t &CurCamerFront, &CurCamerBack;
extern const std::array<TSteamState, 3>& FrontInlet;
extern const std::array<TSteamState, 3>& BackInlet;
extern const std::array<std::vector<bool>, 3>& SectionStored;
extern const LeakageModel& LeakageModelChoice;

// Rules other parts size and number the seals by.
std::unique_ptr<TCylinder>& groupCylinder(TTurbine& turbine, Group g);
const TCylinder* groupCylinder(const TTurbine* turbine, Group g);
bool isTwoFlow(const TCylinder* c);
bool isOneFlow(const TCylinder* c); // a loop-flow group passes too
int frontCount(const TCylinder* c); // 0 for no group
int backCount(const TCylinder* c);
int sectionCount(const TCylinder* c);
// 1-based place among the present groups; 0 when the group is absent.
int groupPosition(const TTurbine* turbine, Group g);
std::vector<Group> presentGroups(const TTurbine* turbine);

const std::vector<TSealGeometry>& groupSeals(Group g);
std::int32_t groupCamerFront(Group g);
std::int32_t groupCamerBack(Group g);
