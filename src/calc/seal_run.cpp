/*
 * Computes the leakages of a group's front and back seals and the balance of each chamber between
 * sections. Section k lies between chamber k and the space inside it, which is chamber k - 1 or,
 * for a seal's first section, the inlet. For each section the higher pressure fixes the upstream
 * side, walk finds the enthalpy of the steam arriving there, and sectionFlow gives the flow.
 * markChambers needs those flows, so it runs after all sections of its seal. Results and messages
 * gather in one RunOutput.
 */
#include "calc/seal_run.h"

#include "calc/geometry_rules.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <cmath>

namespace {
// Pascals per unit of the input pressures, not per kilopascal: an input of 1.2 becomes 120000 Pa.
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;

// The chambers of one seal, both ends included: with 3 front and 2 back chambers, 0 to 2 and 3 to
// 4. The message is held by reference, so it must outlive the chain; chain() binds it to static
// strings.
struct Chain {
    int lo, hi;
    TSteamState inlet;
    const QString& inletMessage;
};

// A run of one seal's part of a group: its reads, steam states and what it writes.
class SealRun {
public:
    SealRun(const GroupInput& input, RunOutput& out, Seal seal) : m_in(input), m_out(out), m_seal(seal) {}

    void say(const QString& text, int chamber = -1) {
        m_out.messages.push_back({m_seal, text, chamber, m_section});
    }

    // An index outside the group leaves p, t and x as they were, so the caller's starting or
    // carried values stand.
    void read(int chamber, double& p, double& t, double& x) {
        if (chamber < 0 || chamber >= int(m_in.chambers.size())) return;
        applyReading(m_in.chambers[chamber], p, t, x, [this, chamber] { say(kInputError, chamber); });
    }
    TSteamState read(int chamber) {
        TSteamState s;
        read(chamber, s.P, s.T, s.X);
        return s;
    }
    // A value that a read leaves untouched keeps its previous one.
    void readPressure(int chamber, double& p) {
        double t = 0, x = 0;
        read(chamber, p, t, x);
    }

    // Enthalpy of a state; `missing` is shown when it has neither temperature nor dryness.
    double enthalpy(TSteamState s, const QString& missing, int chamber = -1) {
        // Zero stands for "not given" in both T and X. After the message the enthalpy is 0 and the
        // run goes on.
        if (s.T == 0 && s.X == 0) {
            say(missing, chamber);
            return 0;
        }
        // With dryness alone the steam is saturated, so its temperature follows from the pressure.
        if (s.T == 0) s.T = wspTSP(s.P * kPa) - kKelvin;
        return wspHPTX(s.P * kPa, s.T + kKelvin, s.X);
    }
    double chamberEnthalpy(const TSteamState& s, int chamber) {
        if (chamber >= 0 && chamber < int(m_in.chambers.size()) && m_in.chambers[chamber].h)
            return *m_in.chambers[chamber].h; // the solve's own number
        return enthalpy(
            s, QStringLiteral("Необходимо задать t или x в камере ") + QString::number(chamber + 1), chamber);
    }

    Chain chain() const {
        static const QString front = QStringLiteral("Необходимо задать t или x перед передним уплотнением");
        static const QString back = QStringLiteral("Необходимо задать t или x перед задним уплотнением");
        const int n = m_in.front;
        if (m_seal == Seal::Front) return {0, n - 1, m_in.frontInlet, front};
        return {n, n + m_in.back - 1, m_in.backInlet, back};
    }

    // Follows rising pressure from chamber a to its neighbour b until it stops rising, and returns
    // the enthalpy found there: throttling through the sections keeps the source's enthalpy.
    double walk(int a, int b, Direction direction) {
        const Chain chain = this->chain();
        // A seal of one chamber: its innermost section's walk would start beyond the seal.
        if (a < chain.lo || a > chain.hi) return chamberEnthalpy(read(b), b);
        for (;;) {
            const TSteamState sa = read(a);
            const TSteamState sb = read(b);
            if (direction == Direction::TowardInlet) {
                if (sa.P < sb.P && b > chain.lo) {
                    a = b;
                    --b;
                    continue;
                }
                if (b > chain.lo) return chamberEnthalpy(sa, a);
                if (sa.P > sb.P) return chamberEnthalpy(sa, a);
                // The seal's end is reached with pressure still not falling, so the inlet is the
                // last candidate. Chambers at 3, 2, 1 from the inside and an inlet at 5: the walk
                // from (2, 1) moves to (1, 0), then takes the inlet's enthalpy because 3 < 5.
                if (sb.P < chain.inlet.P) return enthalpy(chain.inlet, chain.inletMessage);
                return chamberEnthalpy(sb, b);
            }
            // computeSection passes the pair with b inside a. If chamber lo is at 4 and lo + 1 at
            // 3, this step turns the pair round, and chamber lo's enthalpy is returned on the next
            // pass.
            if (sa.P < sb.P && b < chain.hi) {
                a = b;
                ++b;
                continue;
            }
            if (sa.P < sb.P) return chamberEnthalpy(sb, b);
            return chamberEnthalpy(sa, a);
        }
    }

    // The values the run carries from one section to the next: a read that leaves a value
    // untouched keeps the one before.
    struct Carried {
        TSteamState outer, inner; // chamber k and the space inside it (chamber k - 1 or the inlet)
    };

    // Sections must come from the outermost inwards: a value missing in chamber k then falls back
    // to the one carried from the section outside it.
    void computeSection(int k, int lo, const TSteamState& inlet, Carried& v) {
        m_section = k;
        read(k, v.outer.P, v.outer.T, v.outer.X);
        if (k > lo) {
            read(k - 1, v.inner.P, v.inner.T, v.inner.X);
        } else {
            v.inner = inlet;
        }
        double h;
        bool outerUpstream;
        if (k > lo) {
            // Equal pressures count the chamber as upstream here, but the inlet in the innermost
            // section below.
            outerUpstream = v.outer.P >= v.inner.P;
            h = walk(k, k - 1, outerUpstream ? Direction::Outward : Direction::TowardInlet);
        } else if (v.outer.P > v.inner.P) {
            outerUpstream = true;
            h = walk(lo + 1, lo, Direction::Outward);
        } else {
            outerUpstream = false;
            if (v.inner.T == 0 && v.inner.X == 0)
                say(m_seal == Seal::Front ? QStringLiteral("Необходимо ввести t и x перед передним уплотнением")
                                          : QStringLiteral("Необходимо ввести t и x перед задним уплотнением"));
            if (v.inner.T == 0 && v.inner.X != 0) v.inner.T = wspTSP(v.inner.P * kPa) - kKelvin;
            h = wspHPTX(v.inner.P * kPa, v.inner.T + kKelvin, v.inner.X);
        }
        const double pUp = outerUpstream ? v.outer.P : v.inner.P;
        const double pDown = outerUpstream ? v.inner.P : v.outer.P;
        const double v1 = wspVPH(pUp * kPa, h);
        const TSealGeometry r = k < int(m_in.seals.size()) ? m_in.seals[k] : TSealGeometry{};
        SectionFlow flow = sectionFlow(m_in.model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v1, pUp * kPa,
                                       pDown * kPa, r.FinCount);
        // Geometry no formula can take: no leakage, and why.
        if (const auto fault = formulaFault(r)) {
            flow = {-1, false};
            say(geometryMessage(m_in.group, m_seal, k, *fault));
        }

        // The two seals are mirror images: inward flow points right in the front seal and left in
        // the back one.
        FlowMark mark = FlowMark::Tie;
        if (v.outer.P > v.inner.P) mark = m_seal == Seal::Front ? FlowMark::Right : FlowMark::Left;
        if (v.outer.P < v.inner.P) mark = m_seal == Seal::Front ? FlowMark::Left : FlowMark::Right;
        if (int(m_out.sections.size()) <= k) m_out.sections.resize(k + 1);
        m_out.sections[k] = {true, flow.g, mark, flow.choked, m_seal};
        m_out.cells.push_back({k, -1, flow.g});
        m_section = -1;
    }

    // `leakages` is indexed from the seal's own first section, while chamber numbers start at
    // `first`.
    void markChambers(int first, int count, std::span<const double> leakages) {
        if (count <= 0) return;
        const int C = first;
        const TSteamState& inlet = m_seal == Seal::Front ? m_in.frontInlet : m_in.backInlet;
        auto leakage = [&](int c) { return c < int(leakages.size()) ? leakages[c] : 0.0; };
        auto mark = [&](int chamber, bool down) {
            if (chamber < 0) return;
            if (int(m_out.chambers.size()) <= chamber) m_out.chambers.resize(chamber + 1);
            m_out.chambers[chamber] = down ? ChamberMark::Down : ChamberMark::Up;
        };

        double pPrev = 0, p = 0, pNext = 0;
        if (count == 1) {
            // The only chamber is the outermost one: it shows its section's leakage.
            m_out.cells.push_back({-1, C, leakage(0)});
            readPressure(C, p);
            mark(C, p > inlet.P);
            return;
        }
        for (int c = 0; c <= count - 2; ++c) {
            if (c == 0)
                pPrev = inlet.P;
            else
                readPressure(C + c - 1, pPrev);
            readPressure(C + c, p);
            readPressure(C + c + 1, pNext);
            const double gin = leakage(c), gout = leakage(c + 1);
            double balance;
            // -1 means no value and must stay out of the sums: with 0.5 on the other side the
            // difference would read as 1.5.
            if (gin == -1 || gout == -1)
                balance = 0;
            else if ((pPrev < p && p < pNext) || (pPrev > p && p > pNext))
                balance = std::abs(gin - gout);
            else
                balance = std::abs(gin + gout);
            // Two huge leakages can add up past the largest double: that is no value either.
            if (!std::isfinite(balance)) balance = -1;
            m_out.cells.push_back({-1, C + c, balance});
            mark(C + c, pPrev < p && p > pNext);
            // The outermost chamber has no section beyond it, so it shows the flow of its own
            // section.
            if (c == count - 2) m_out.cells.push_back({-1, C + c + 1, gout});
        }
        // The names swap roles here: pPrev holds the outermost chamber and p the one inside it.
        readPressure(C + count - 1, pPrev);
        readPressure(C + count - 2, p);
        mark(C + count - 1, pPrev > p);
    }

private:
    const GroupInput& m_in;
    RunOutput& m_out;
    Seal m_seal;
    int m_section = -1;
};
} // namespace

void RunOutput::clear() {
    sections.clear();
    cells.clear();
    chambers.clear();
    messages.clear();
}

// Appends messages to `out` without clearing it, unlike runGroup.
double chainEnthalpy(const GroupInput& input, RunOutput& out, Seal seal, int a, int b, Direction direction) {
    return SealRun(input, out, seal).walk(a, b, direction);
}

void markSealChambers(const GroupInput& input, RunOutput& out, Seal seal, int first, int count,
                      std::span<const double> leakages) {
    SealRun(input, out, seal).markChambers(first, count, leakages);
}

void runGroup(const GroupInput& input, RunOutput& out) {
    out.clear();
    const int F = input.front, B = input.back;
    out.sections.resize(std::max(F + B, 0));
    out.chambers.resize(std::max(F + B, 0));
    // Shared by both seals, so a value missing in the back seal's first section falls back to what
    // the front seal left.
    SealRun::Carried carried;
    // The balances take the leakages as the result grid shows them: three digits, read back.
    std::vector<double> shown;
    // The span points into `shown`, which the next call overwrites, so use it before calling
    // again. The sections must be computed first; one that is not counts as -1.
    auto shownLeakages = [&](int first, int count) {
        shown.assign(std::max(count, 0), 0.0);
        for (int c = 0; c < count; ++c) {
            const int k = first + c;
            const bool computed = k >= 0 && k < int(out.sections.size()) && out.sections[k].computed;
            shown[c] = computed ? resultAsShown(out.sections[k].g) : -1;
        }
        return std::span<const double>(shown);
    };
    {
        SealRun run(input, out, Seal::Front);
        for (int k = F - 1; k >= 0; --k)
            run.computeSection(k, 0, input.frontInlet, carried);
        run.markChambers(0, F, shownLeakages(0, F));
    }
    SealRun run(input, out, Seal::Back);
    for (int k = F + B - 1; k >= std::max(F, 0); --k)
        run.computeSection(k, F, input.backInlet, carried);
    run.markChambers(F, B, shownLeakages(F, B));
}
