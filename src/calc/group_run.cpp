/*
 * Calculates the leakage through each section of a group's front and back seals and puts the
 * results and flow marks on the scheme. OnEditExit runs one group: computeSection handles the
 * sections of a seal one by one, taking the upstream enthalpy from a walk along the chambers, and
 * a marking pass then reads the written leakages back to get the chamber balances, so it has to
 * come second. The walks take the seal bounds and inlet states from globals, and CurCamerFront
 * must already fit the group when OnEditExit is called. Chamber texts are cached for the length of
 * one run.
 */
#include "calc/group_run.h"

#include "calc/chamber_state.h"
#include "calc/control_names.h"
#include "calc/leakage.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;

// The run reads chamber fields by name many times over; the names are made once.
const QString& fieldName(Group group, int chamber) {
    // Each group's list grows on demand and is kept. A returned reference holds only until a
    // higher chamber of the same group makes the list grow. A negative chamber gets the empty
    // name.
    static std::array<std::vector<QString>, 3> names;
    static const QString none;
    if (chamber < 0) return none;
    auto& list = names[int(group)];
    while (int(list.size()) <= chamber)
        list.push_back(controlName(group, ControlKind::Field, int(list.size())));
    return list[chamber];
}

// While one group runs its chamber texts cannot change (a message box is modal), so each is
// fetched from the scheme once per run; every read still goes through ReadChamberState, with its
// messages.
struct RunTexts {
    const SchemePort* scheme;
    Group group;
    std::vector<QString> texts;
    std::vector<bool> fetched;
};
// The run in progress on this thread, or null outside one, when texts are fetched anew at each
// read.
thread_local RunTexts* currentRun = nullptr;

// Makes its run current for the scope's lifetime and puts back the one before it, so a nested run
// leaves the outer run's cache as it was. Scopes must end in the reverse order of their start.
class RunScope {
public:
    // Sized for every chamber of the group up front, so that a text handed out stays in place.
    RunScope(const SchemePort& scheme, Group group, int chambers)
        : m_run{&scheme, group, std::vector<QString>(std::max(chambers, 0)),
                std::vector<bool>(std::max(chambers, 0), false)},
          m_outer(currentRun) {
        // Points into this object, so the scope must stay where it was built while it is current.
        currentRun = &m_run;
    }
    ~RunScope() { currentRun = m_outer; }

private:
    RunTexts m_run;
    RunTexts* m_outer;
};

const QString& chamberText(const SchemePort& scheme, Group group, int chamber) {
    RunTexts* run = currentRun;
    // The cache serves only its own scheme and group; any other request goes straight to the
    // scheme.
    if (!run || run->scheme != &scheme || run->group != group || chamber < 0) {
        // One buffer per thread: the next read outside a run overwrites it, so the returned text
        // must be used at once.
        thread_local QString outsideARun;
        outsideARun = scheme.fieldText(fieldName(group, chamber));
        return outsideARun;
    }
    // A chamber beyond the size given to RunScope still works, but growing may move the texts and
    // end the references handed out before.
    if (int(run->texts.size()) <= chamber) {
        run->texts.resize(chamber + 1);
        run->fetched.resize(chamber + 1, false);
    }
    // A separate flag is needed because an empty text is a valid answer and cannot stand for "not
    // fetched yet".
    if (!run->fetched[chamber]) {
        run->texts[chamber] = scheme.fieldText(fieldName(group, chamber));
        run->fetched[chamber] = true;
    }
    return run->texts[chamber];
}

// Pressure in bar, temperature in °C and dryness. Zero in t or x counts as not given.
struct State {
    double p = 0, t = 0, x = 0;
};

// Starts from zeros for each chamber, so nothing carries over from the one read before, unlike
// readPressure.
State readChamber(SchemePort& scheme, Group group, int chamber) {
    State s;
    ReadChamberState(chamberText(scheme, group, chamber), s.p, s.t, s.x);
    return s;
}

// Enthalpy of a state; `missing` is shown when it has neither temperature nor dryness.
double stateEnthalpy(State s, const QString& missing) {
    // After the message the run goes on with zero enthalpy; it is not stopped.
    if (s.t == 0 && s.x == 0) {
        showMessage(missing);
        return 0;
    }
    // With only a dryness given the steam is wet, so its temperature is the saturation
    // temperature. The result is in J/kg.
    if (s.t == 0) s.t = wspTSP(s.p * kPa) - kKelvin;
    return wspHPTX(s.p * kPa, s.t + kKelvin, s.x);
}

double chamberEnthalpy(const State& s, int chamber) {
    return stateEnthalpy(s, QStringLiteral("Необходимо задать t или x в камере ") +
                                QString::number(chamber + 1));
}

// The chambers of one seal, from lo, the innermost, to hi, the outermost, both included, with the
// steam state that lies just inside lo.
struct Chain {
    int lo, hi;
    TSteamState inlet;
    QString inletMessage;
};

// Finds the enthalpy of the steam that feeds a section by moving from chamber to chamber while the
// pressure rises. For chambers at 5, 3 and 1 bar with 10 bar at the inlet, a walk toward the inlet
// from a = 2, b = 1 moves to a = 1, b = 0 and ends with the inlet's enthalpy. Both directions stop
// at the end of the seal, so the loop is finite.
double walk(SchemePort& scheme, Group group, const Chain& chain, int a, int b, Direction direction) {
    // A seal of one chamber: its innermost section's walk would start beyond the seal.
    if (a < chain.lo || a > chain.hi) return chamberEnthalpy(readChamber(scheme, group, b), b);
    for (;;) {
        const State sa = readChamber(scheme, group, a);
        const State sb = readChamber(scheme, group, b);
        if (direction == Direction::TowardInlet) {
            if (sa.p < sb.p && b > chain.lo) {
                a = b;
                --b;
                continue;
            }
            // With b not yet innermost, getting here means that a's pressure is not below b's: the
            // rise has ended and a supplies the steam.
            if (b > chain.lo) return chamberEnthalpy(sa, a);
            if (sa.p > sb.p) return chamberEnthalpy(sa, a);
            // The innermost chamber is itself fed from the inlet when its pressure is lower. At
            // equal pressures its own state is used.
            if (sb.p < chain.inlet.P)
                return stateEnthalpy({chain.inlet.P, chain.inlet.T, chain.inlet.X}, chain.inletMessage);
            return chamberEnthalpy(sb, b);
        }
        if (sa.p < sb.p && b < chain.hi) {
            a = b;
            ++b;
            continue;
        }
        // The pressure still rises at the outermost chamber, and there is nowhere further to go,
        // so that chamber is the source.
        if (sa.p < sb.p) return chamberEnthalpy(sb, b);
        return chamberEnthalpy(sa, a);
    }
}

// The bounds come from the global chamber counts at the time of the call, so these must be set for
// this group beforehand.
Chain frontChain(Group group) {
    return {0, CurCamerFront - 1, FrontInlet[int(group)],
            QStringLiteral("Необходимо задать t или x перед передним уплотнением")};
}

// Back chambers are numbered on from the front ones: with 3 front and 2 back the chain runs from 3
// to 4.
Chain backChain(Group group) {
    return {CurCamerFront, CurCamerFront + CurCamerBack - 1, BackInlet[int(group)],
            QStringLiteral("Необходимо задать t или x перед передним уплотнением справа")};
}

// Reads a chamber's pressure into p; a text that leaves it untouched keeps its previous value.
void readPressure(SchemePort& scheme, Group group, int chamber, double& p) {
    double t = 0, x = 0;
    ReadChamberState(chamberText(scheme, group, chamber), p, t, x);
}

// Holds what differs between the front and back seals, so that markChambers can treat both alike.
struct SealSide {
    Seal seal;
    int first; // the seal's first chamber
    TSteamState inlet;
    int (*sectionColumn)(int columnCount, int c); // grid column of section first + c
    // Section numbers and column shifts by which WriteResultCell reaches chamber first + c's
    // column, and the outermost chamber's column.
    int balanceSection(int c) const { return seal == Seal::Front ? first + c + 1 : first + c; }
    // Chamber columns lie between section columns. In a front grid of 7 columns sections 0, 1, 2
    // are at 6, 4, 2 and their chambers at 5, 3, 1. In a back grid the sections are at 1, 3, 5 and
    // the chambers at 2, 4, 6. The outermost chamber is reached from its own section, one column
    // left in front and one right at the back.
    int outerShift() const { return seal == Seal::Front ? -1 : +1; }
};

// Takes the leakages from row 1 of the grid, so computeSection must have filled every section of
// this seal first.
void markChambers(SchemePort& scheme, const SealSide& side, int count, const QString& prefix, int gridIndex) {
    if (count <= 0) return;
    const Group group = groupOfName(prefix);
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int columns = scheme.gridColumnCount(side.seal, gridIndex);
    const int C = side.first;
    auto leakage = [&](int c) {
        return textToFloat(scheme.cellText(side.seal, gridIndex, side.sectionColumn(columns, c), 1));
    };
    auto mark = [&](int chamber, bool down) {
        scheme.markChamber(fieldName(group, chamber), down ? ChamberMark::Down : ChamberMark::Up);
    };

    // Declared outside the loop on purpose or not, these keep their values between reads: a text
    // that gives no pressure leaves the one from an earlier chamber in place.
    double pPrev = 0, p = 0, pNext = 0;
    if (count == 1) {
        // The only chamber is the outermost one: it shows its section's leakage.
        WriteResultCell(scheme, C, gridIndex, cylinder, leakage(0), 1, side.outerShift());
        readPressure(scheme, group, C, p);
        mark(C, p > side.inlet.P);
        return;
    }
    for (int c = 0; c <= count - 2; ++c) {
        if (c == 0)
            pPrev = side.inlet.P;
        else
            readPressure(scheme, group, C + c - 1, pPrev);
        readPressure(scheme, group, C + c, p);
        readPressure(scheme, group, C + c + 1, pNext);
        const double gin = leakage(c), gout = leakage(c + 1);
        double balance;
        // A leakage of −1 marks a missing value, so no balance can be formed and 0 is shown. Where
        // pressure falls or rises steadily through the chamber, steam passes through it and the
        // balance is the difference: 0.8 in and 0.5 out give 0.3. At a peak or a dip both flows
        // leave or both enter, so they add up to 1.3.
        if (gin == -1 || gout == -1)
            balance = 0;
        else if ((pPrev < p && p < pNext) || (pPrev > p && p > pNext))
            balance = std::abs(gin - gout);
        else
            balance = std::abs(gin + gout);
        // Two huge leakages can add up past the largest double: that is no value either.
        if (!std::isfinite(balance)) balance = -1;
        WriteResultCell(scheme, side.balanceSection(c), gridIndex, cylinder, balance, 1, +1);
        // Down is for a chamber with a higher pressure than both neighbours, which sends steam
        // both ways; every other case is Up.
        mark(C + c, pPrev < p && p > pNext);
        // The outermost chamber has no outer neighbour to balance against, so it shows the leakage
        // of its own section.
        if (c == count - 2)
            WriteResultCell(scheme, C + c + 1, gridIndex, cylinder, gout, 1, side.outerShift());
    }
    // The two variables change roles here: pPrev now holds the outermost chamber's pressure and p
    // that of its inner neighbour.
    readPressure(scheme, group, C + count - 1, pPrev);
    readPressure(scheme, group, C + count - 2, p);
    mark(C + count - 1, pPrev > p);
}
} // namespace

double FrontChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group) {
    const Group g = groupOfName(group);
    return walk(scheme, g, frontChain(g), a, b, direction);
}

double BackChainEnthalpy(SchemePort& scheme, int a, int b, Direction direction, const QString& group) {
    const Group g = groupOfName(group);
    return walk(scheme, g, backChain(g), a, b, direction);
}

// Sections are numbered through the whole group, front first. The front grid is filled from the
// right and the back grid from the left: with 3 front sections and 7 front columns, section 1 goes
// to column 4, and section 4 to column 3 of the back grid. `shift` moves to a neighbouring chamber
// column.
void WriteResultCell(SchemePort& scheme, int section, int gridIndex, const TCylinder* group, double value,
                     int row, int shift) {
    if (!isTwoFlow(group) && !isOneFlow(group)) return;
    const int F = frontCount(group);
    if (section < F) {
        const int column = scheme.gridColumnCount(Seal::Front, gridIndex) - 1 - 2 * section + shift;
        scheme.setCellText(Seal::Front, gridIndex, column, row, formatResult(value));
    } else {
        scheme.setCellText(Seal::Back, gridIndex, 2 * (section - F) + 1 + shift, row, formatResult(value));
    }
}

void MarkFrontChambers(SchemePort& scheme, int count, const QString& group, int gridIndex) {
    const SealSide side{Seal::Front, 0, FrontInlet[int(groupOfName(group))],
                        [](int columns, int c) { return columns - 1 - 2 * c; }};
    markChambers(scheme, side, count, group, gridIndex);
}

// firstChamber must equal the group's front count, because WriteResultCell works out the back
// column from that count.
void MarkBackChambers(SchemePort& scheme, int count, int firstChamber, const QString& group, int gridIndex) {
    const SealSide side{Seal::Back, firstChamber, BackInlet[int(groupOfName(group))],
                        [](int, int c) { return 2 * c + 1; }};
    markChambers(scheme, side, count, group, gridIndex);
}

namespace {
// State 1 is the section's outer chamber, state 2 the inner chamber or the inlet. One set serves a
// whole run, so a value that a chamber text leaves untouched is carried over from an earlier
// section, and the order of sections matters.
struct RunValues {
    double p1 = 0, t1 = 0, x1 = 0;
    double p2 = 0, t2 = 0, x2 = 0;
};

void computeSection(SchemePort& scheme, Group group, int gridIndex, const TCylinder* cylinder, Seal seal,
                    int k, int lo, const TSteamState& inlet, RunValues& v) {
    const QString prefix = QLatin1String(groupPrefix(group));
    auto chain = [&](int a, int b, Direction d) {
        return seal == Seal::Front ? FrontChainEnthalpy(scheme, a, b, d, prefix)
                                   : BackChainEnthalpy(scheme, a, b, d, prefix);
    };
    ReadChamberState(chamberText(scheme, group, k), v.p1, v.t1, v.x1);
    if (k > lo) {
        ReadChamberState(chamberText(scheme, group, k - 1), v.p2, v.t2, v.x2);
    } else {
        v.p2 = inlet.P;
        v.t2 = inlet.T;
        v.x2 = inlet.X;
    }
    double h;
    bool outerUpstream;
    if (k > lo) {
        // At equal pressures between two chambers the outer one counts as upstream; at the
        // innermost section a tie goes to the inlet.
        outerUpstream = v.p1 >= v.p2;
        h = chain(k, k - 1, outerUpstream ? Direction::Outward : Direction::TowardInlet);
    } else if (v.p1 > v.p2) {
        outerUpstream = true;
        // Starts one chamber further out and looks back. With chambers 0 and 1 at 5 and 3 bar the
        // walk turns round and gives chamber 0's enthalpy; if chamber 1 has the higher pressure,
        // it gives chamber 1's.
        h = chain(lo + 1, lo, Direction::Outward);
    } else {
        outerUpstream = false;
        if (v.t2 == 0 && v.x2 == 0)
            showMessage(QStringLiteral("Необходимо ввести t и x перед передним уплотнением"));
        // Wet inlet steam given by dryness alone gets its saturation temperature.
        if (v.t2 == 0 && v.x2 != 0) v.t2 = wspTSP(v.p2 * kPa) - kKelvin;
        h = wspHPTX(v.p2 * kPa, v.t2 + kKelvin, v.x2);
    }
    const double pUp = outerUpstream ? v.p1 : v.p2;
    const double pDown = outerUpstream ? v.p2 : v.p1;
    const double v1 = wspVPH(pUp * kPa, h);
    const auto& seals = groupSeals(group);
    // A chamber beyond the stored seals gets default geometry instead of a read past the end.
    const TSealGeometry r = k < int(seals.size()) ? seals[k] : TSealGeometry{};
    const SectionFlow flow = sectionFlow(LeakageModelChoice, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v1,
                                         pUp * kPa, pDown * kPa, r.FinCount);
    const double g = flow.g;

    // The front seal is drawn with its outer end on the left, so inward flow points right there
    // and left in the back seal.
    FlowMark mark = FlowMark::Tie;
    if (v.p1 > v.p2) mark = seal == Seal::Front ? FlowMark::Right : FlowMark::Left;
    if (v.p1 < v.p2) mark = seal == Seal::Front ? FlowMark::Left : FlowMark::Right;
    scheme.markSection(seal, fieldName(group, k), mark);
    scheme.markChoked(seal, fieldName(group, k), flow.choked);
    // The marking pass reads this cell's text back, so the balances rest on the formatted value
    // and not on g itself.
    WriteResultCell(scheme, k, gridIndex, cylinder, g, 1, 0);
}
} // namespace

// The sender's name only selects the group; whichever chamber was edited, both seals are
// calculated in full.
void OnEditExit(SchemePort& scheme, const QString& senderName) {
    const Group group = groupOfName(senderName);
    const QString prefix = QLatin1String(groupPrefix(group));
    // Positions count from 1 and grids from 0; the lower bound keeps the index from going
    // negative.
    const int gridIndex = std::max(groupPosition(Turbine.get(), group), 1) - 1;
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int F = frontCount(cylinder), B = backCount(cylinder);
    CurCamerBack = B;
    // Must exist before the first chamber is read and outlive both seals, which share its texts.
    const RunScope texts(scheme, group, F + B);
    RunValues values;
    {
        const MessageScope scope(groupTitle(group) + QStringLiteral(", ") + sealTitle(Seal::Front));
        for (int k = F - 1; k >= 0; --k)
            computeSection(scheme, group, gridIndex, cylinder, Seal::Front, k, 0, FrontInlet[int(group)],
                           values);
        MarkFrontChambers(scheme, F, prefix, gridIndex);
    }
    // The front seal's message scope has closed with its block, so messages from here on carry the
    // back seal's title.
    const MessageScope scope(groupTitle(group) + QStringLiteral(", ") + sealTitle(Seal::Back));
    for (int k = F + B - 1; k >= std::max(F, 0); --k)
        computeSection(scheme, group, gridIndex, cylinder, Seal::Back, k, F, BackInlet[int(group)], values);
    MarkBackChambers(scheme, B, F, prefix, gridIndex);
}

void RecalculateAll(SchemePort& scheme) {
    for (Group g : kGroups) {
        const TCylinder* cylinder = groupCylinder(Turbine.get(), g);
        if (!cylinder) continue;
        // Has to be set before the run: the chain bounds use it, and OnEditExit itself sets only
        // the back count.
        CurCamerFront = frontCount(cylinder);
        CurCamerBack = backCount(cylinder);
        OnEditExit(scheme, fieldName(g, 0));
    }
}
