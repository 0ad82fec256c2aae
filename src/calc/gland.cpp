/*
 * Checks what a project says about its gland steam system, works out the flows and heat of
 * headers, condensers and hall air, and turns solved states into chamber texts. The check
 * functions return a message, or nothing when the input passes, and they stop at the first fault
 * found. Pressures arrive in bar, temperatures in °C and enthalpies in kJ/kg, and are converted to
 * Pa, K and J/kg at each call into the steam tables. Nothing is remembered between calls, and only
 * applyGlandSolution changes what it is handed.
 */
#include "calc/gland.h"

#include "calc/leakage.h"
#include "calc/number_text.h"
#include "steam/wsp.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Pascals in one bar: multiplying by it turns a pressure in bar into the Pa the steam tables take.
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;
} // namespace

// Outer sections alone count as a gland system too. Chambers are looked at only in groups that are
// present, so an absent group's closed or header chambers do not count.
bool hasGlandSystem(const Project& project) {
    if (!project.headers.empty() || !project.outerSections.empty()) return true;
    for (const ProjectGroup& g : project.groups)
        if (g.present)
            for (const ChamberNode& c : g.chambers)
                if (c.connection != ChamberConnection::Typed) return true;
    return false;
}

// The checks run from the pressure-free ones to the one that needs saturation. At 10 bar, where
// water boils near 180 °C, t = 250 with x = 0 passes as superheated, while t = 170 with x = 0 is
// refused as water.
std::optional<QString> headerSteamFault(std::optional<double> p, std::optional<double> t, std::optional<double> x) {
    if (!t && !x) return std::nullopt;
    if (x && (*x < 0 || *x > 1)) return QStringLiteral("степень сухости x должна быть от 0 до 1");
    // The steam tables the program uses end at 800 °C for such pressures.
    if (t && *t > 800) return QStringLiteral("t = %1 °C выше 800 °C").arg(formatReading(*t));
    // Any dryness above zero is already wet steam, so a t given beside it is not compared with
    // saturation.
    if (x && *x > 0) return std::nullopt;
    // The negated comparison also catches a pressure that is not a number.
    if (!p || !(*p > 0)) return std::nullopt;
    const double ts = wspTSP(*p * kPa) - kKelvin;
    if (!std::isfinite(ts)) return std::nullopt; // above the critical pressure: no water to mistake it for
    if (t && *t > ts) return std::nullopt;
    const QString at = QStringLiteral("температура насыщения при %1 бар — %2 °C").arg(formatReading(*p), formatReading(ts));
    // Without t only x = 0 is left by now: both missing, and x above zero, have returned earlier.
    // Hence the separate wording.
    if (!t) return QStringLiteral("x = 0 без t — это вода, а не пар (%1); задайте t выше неё или x больше 0").arg(at);
    return QStringLiteral("t = %1 °C не выше температуры насыщения: это вода, а не пар (%2); задайте t выше неё "
                          "или x больше 0")
        .arg(formatReading(*t), at);
}

namespace {
// The dryness picks the form. A finite x above zero gives "p;0;x", because within the wet region
// pressure fixes the temperature and t would say nothing about h. Anything else, x = 0 included,
// gives "p;t;0". The formatter is passed in so that the stored and the shown text cannot differ in
// form, only in digits.
QString stateText(double p, double h, const std::function<QString(double)>& number) {
    const double x = wspXPH(p * kPa, h * 1000);
    if (std::isfinite(x) && x > 0) return number(p) + QStringLiteral(";0;") + number(x);
    return number(p) + QLatin1Char(';') + number(wspTPH(p * kPa, h * 1000) - kKelvin) + QStringLiteral(";0");
}
} // namespace

QString solvedChamberText(double p, double h) {
    // The chamber-text grammar's comma, whatever the locale.
    return stateText(p, h, [](double v) { return formatShortest(v, QLatin1Char(',')); });
}

// Formats the stored p and h afresh instead of shortening the text, so rounding for display never
// reaches the value that is calculated with.
QString shownChamberText(const ChamberNode& chamber) {
    const SolvedState* solved = chamber.solvedState();
    if (!solved) return chamber.text;
    return stateText(solved->p, solved->h, [](double v) { return formatGeneral(v, 4, QLatin1Char(',')); });
}

// The solution must belong to this very project: its group and chamber numbers index the chamber
// lists directly, so chambers must not be added or removed between the solve and this call.
void applyGlandSolution(Project& project, const GlandSolution& solution) {
    if (!solution.converged) return;
    for (const GlandChamberState& c : solution.chambers) {
        // A solved chamber that no steam enters may have a pressure but no enthalpy. It has no
        // state to write, so its earlier text stays.
        if (!c.solved || !c.p || !c.h) continue;
        ChamberNode& node = project.group(c.group).chambers[c.chamber];
        node.text = solvedChamberText(*c.p, *c.h);
        // The text has to be written first, because the solved record keeps a copy of it beside
        // the numbers.
        node.solved = SolvedState{*c.p, *c.h, node.text};
    }
}

// Takes four cases in order: the intake covers the feed line and the rest spills; there is no
// source; the source fills the gap unsprayed; the source fills it with spray. A non-finite hSource
// means no source, a non-finite hSet no desuperheater. The order keeps source and spill from both
// being above zero.
HeaderMix mixHeader(double intake, double hIntake, double feed, double hSource, double hSet, double hWater) {
    HeaderMix m;
    intake = std::max(intake, 0.0);
    feed = std::max(feed, 0.0);
    if (intake <= 0 && feed <= 0) return m;
    const bool cools = std::isfinite(hSet);
    // What the feed line takes from a mix at h per kg it delivers: the rest is spray water.
    const auto lineShare = [&](double h) { return cools && h > hSet ? (hSet - hWater) / (h - hWater) : 1.0; };
    if (intake > 0) {
        // Steam the line needs once spray makes up part of the feed. With hIntake 3400, hSet 2800
        // and hWater 400 the share is 2400 / 3000 = 0.8, so a feed of 2 kg/s needs 1.6. An intake
        // of 2 then gives spill 0.4 and spray 0.4, and 1.6 · 3400 + 0.4 · 400 equals 2 · 2800.
        const double line = feed * lineShare(hIntake);
        m.hMix = hIntake;
        if (intake >= line) {
            m.spill = intake - line;
            m.spray = feed - line;
            m.hFed = m.spray > 0 ? hSet : hIntake;
            m.colder = cools && feed > 0 && hIntake < hSet;
            return m;
        }
    }
    // With no intake hIntake may be NaN, and zero times NaN is still NaN, which would spoil every
    // sum below.
    const double heat = intake * (intake > 0 ? hIntake : 0.0);
    // The shortfall is still reported as source, so that the caller can see how much is lacking:
    // feed 2 and intake 0.5 give 1.5. The fed enthalpy is the intake's, or NaN where there is
    // none.
    if (!std::isfinite(hSource)) {
        m.lacksSource = true;
        m.source = feed - intake;
        m.hFed = m.hMix;
        return m;
    }
    // Feed is above zero here. Without intake a zero feed has returned at the top, and with intake
    // it would have counted as covered.
    const double plain = (heat + (feed - intake) * hSource) / feed;
    // First tries the mix without spray. At or below the set point it is fed as it is, since water
    // could only cool it further.
    if (!cools || plain <= hSet) {
        m.source = feed - intake;
        m.hMix = m.hFed = plain;
        m.colder = cools && plain < hSet;
        return m;
    }
    // Mass: intake + source + spray = feed; energy: the feed leaves at hSet.
    m.source = (feed * (hSet - hWater) - (heat - intake * hWater)) / (hSource - hWater);
    // For example intake 0.6 at 2900, feed 2, source 3400, set point 2800 and water 400: the
    // source gives (4800 − 1500) / 3000 = 1.1, which leaves 0.3 of spray. The heat agrees: 1740 +
    // 3740 + 120 = 5600 = 2 · 2800.
    m.spray = feed - intake - m.source;
    m.hMix = (heat + m.source * hSource) / (intake + m.source);
    m.hFed = hSet;
    return m;
}

// Faults of the water are looked for before those of the set point, so where both are wrong the
// water is reported. At 10 bar, saturated near 180 °C, water at 40 °C with a set point of 250 °C
// passes, and a set point of 170 °C is refused with `water` false.
std::optional<DesuperheaterFault> desuperheaterFault(double p, const Desuperheater& d) {
    const double ts = wspTSP(p * kPa) - kKelvin;
    if (!std::isfinite(ts))
        return DesuperheaterFault{true, QStringLiteral("охладитель не работает при %1 бар: выше критического давления "
                                                       "нет воды для впрыска")
                                            .arg(formatReading(p))};
    const QString at = QStringLiteral("температура насыщения при %1 бар — %2 °C").arg(formatReading(p), formatReading(ts));
    // Written as a negation so that NaN is refused as well.
    if (!(d.waterT >= 0))
        return DesuperheaterFault{true, QStringLiteral("температура воды впрыска %1 °C ниже 0 °C").arg(formatReading(d.waterT))};
    if (d.waterT >= ts)
        return DesuperheaterFault{true, QStringLiteral("температура воды впрыска %1 °C не ниже температуры насыщения "
                                                       "(%2): это уже не вода")
                                            .arg(formatReading(d.waterT), at)};
    if (!(d.t > ts))
        return DesuperheaterFault{false, QStringLiteral("уставка охладителя %1 °C не выше температуры насыщения (%2): "
                                                        "охладитель держит перегретый пар")
                                             .arg(formatReading(d.t), at)};
    if (d.t > 800)
        return DesuperheaterFault{false, QStringLiteral("уставка охладителя %1 °C выше 800 °C").arg(formatReading(d.t))};
    return std::nullopt;
}

std::optional<QString> hallFault(const Hall& hall) {
    if (!(hall.p > 0 && hall.p <= 1000))
        return QStringLiteral("давление в машинном зале должно быть больше нуля и не больше 1000 бар");
    if (!(hall.t > -kKelvin && hall.t <= 1000))
        return QStringLiteral("температура в машинном зале должна быть выше −273,15 °C и не выше 1000 °C");
    return std::nullopt;
}

// Chambers are numbered from the innermost outward, the front seal's first and then the back
// seal's: front 3 and back 2 give 2 and 4. An empty seal has no such chamber, yet the result is −1
// for the front and the front's last chamber for the back, so callers must check the counts.
int outermostChamber(const ProjectGroup& group, Seal seal) {
    return seal == Seal::Front ? group.front - 1 : group.front + group.back - 1;
}

std::optional<QString> orificeFault(const Orifice& o) {
    if (!(o.area > 0 && o.area <= 1e6)) return QStringLiteral("площадь дросселя — больше 0 и не больше 1000000 мм²");
    if (!(o.cd > 0 && o.cd <= 1)) return QStringLiteral("коэффициент расхода дросселя — больше 0 и не больше 1");
    return std::nullopt;
}

std::optional<QString> outerSectionFault(const Project& project, const OuterSection& outer) {
    const ProjectGroup& group = project.group(outer.group);
    const int n = outermostChamber(group, outer.seal);
    // The range test alone is not enough: for a back seal without chambers the index lands on a
    // front chamber that does exist. The explicit counts catch that, and they must come before the
    // chamber is read.
    if (!group.present || n < 0 || n >= int(group.chambers.size()) ||
        (outer.seal == Seal::Back && group.back < 1) || (outer.seal == Seal::Front && group.front < 1))
        return QStringLiteral("такого уплотнения нет в проекте");
    const ChamberNode& c = group.chambers[n];
    if (c.connection == ChamberConnection::Closed)
        return QStringLiteral(
                   "крайняя камера %1 закрыта; концевой отсек ведёт в машинный зал только из камеры с "
                   "известным давлением (заданной или на коллекторе с заданным давлением)")
            .arg(n + 1);
    // Behind an orifice the chamber's pressure differs from its header's by the orifice's drop, so
    // even a header with a given pressure does not make it known.
    if (c.connection == ChamberConnection::Header && c.orifice)
        return QStringLiteral(
                   "крайняя камера %1 подключена к коллектору через дроссель; концевой отсек ведёт в машинный "
                   "зал только из камеры с известным давлением")
            .arg(n + 1);
    if (c.connection == ChamberConnection::Header)
        for (const GlandHeader& h : project.headers)
            if (h.id == c.header && h.free)
                return QStringLiteral(
                           "крайняя камера %1 на свободном коллекторе «%2»; концевой отсек ведёт в "
                           "машинный зал только из камеры с известным давлением")
                    .arg(n + 1)
                    .arg(headerTitle(h));
    return std::nullopt;
}

double outerAirFlow(LeakageModel model, const TSealGeometry& r, const Hall& hall, double pChamber) {
    if (!(hall.p > pChamber)) return 0;
    // Specific volume of the hall's air as an ideal gas, R·T/p. At 20 °C and 1 bar it is 287.05 ·
    // 293.15 / 100000, about 0.84 m³/kg.
    const double v = kAirR * (hall.t + kKelvin) / (hall.p * kPa);
    const SectionFlow f = sectionFlow(model, r.KY, r.MuY, r.ShaftDiameter, r.Clearance, v, hall.p * kPa,
                                      pChamber * kPa, r.FinCount);
    // A negative or NaN result becomes zero, so callers are never given a reverse flow.
    return f.g > 0 ? f.g : 0;
}

std::optional<QString> condenserFault(double p, double t) {
    const double ts = wspTSP(p * kPa) - kKelvin;
    if (!(t >= 0))
        return QStringLiteral("температура на выходе конденсатора %1 °C ниже 0 °C").arg(formatReading(t));
    // Above the critical pressure there is no saturation temperature, so only the lower bound
    // applies.
    if (std::isfinite(ts) && t >= ts)
        return QStringLiteral(
                   "температура на выходе конденсатора %1 °C не ниже температуры насыщения при %2 бар "
                   "(%3 °C): пар в нём не конденсируется")
            .arg(formatReading(t), formatReading(p), formatReading(ts));
    return std::nullopt;
}

// Needs t below saturation at p, as condenserFault checks: otherwise pa − sat.p is zero or
// negative and the vapour formula loses its meaning.
CondenserLoad condenserLoad(double p, double t, double air, double steam, double hSteam, double tHall) {
    const WspSaturation sat = wspSaturationT(t + kKelvin);
    const double pa = p * kPa;
    CondenserLoad load;
    load.air = air;
    // Vapour that saturates the air, by the ratio of partial pressures; 0.622 is kAirR / kVapourR.
    // For 0.1 kg/s of air at 0.95 bar and 30 °C, with a saturation pressure near 4250 Pa, it is
    // about 0.0029 kg/s. The cap at `steam` keeps the condensate from going negative.
    load.vapour = std::min(air * 0.622 * sat.p / (pa - sat.p), steam);
    load.volume = (air * kAirR + load.vapour * kVapourR) * (t + kKelvin) / pa * 3600;
    load.condensate = steam - load.vapour;
    // hSteam may be NaN when no steam arrives, and it must not reach the balance.
    const double steamHeat = steam > 0 ? steam * hSteam : 0;
    // Heat brought in by steam and hall air less what leaves with vapour, condensate and air. The
    // table enthalpies are in J/kg, hence the division by 1000; kg/s times kJ/kg gives kW.
    load.heat = steamHeat + air * kAirCp * tHall - load.vapour * sat.hVapour / 1000 -
                load.condensate * sat.hLiquid / 1000 - air * kAirCp * t;
    return load;
}

// The first loop makes sure that every "from" names an existing fixed header. The second relies on
// it: it uses the result of find as an index without checking for −1.
std::optional<SourceFault> sourceFault(const std::vector<GlandHeader>& headers) {
    const auto find = [&](const QString& id) {
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (headers[i].id == id) return int(i);
        return -1;
    };
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const GlandHeader& h = headers[i];
        if (h.from.isEmpty()) continue;
        const int self = int(i);
        if (h.free) return SourceFault{self, QStringLiteral("свободный коллектор не берёт пар из другого коллектора")};
        if (h.t || h.x)
            return SourceFault{self, QStringLiteral("заданы и пар источника (t, x), и коллектор-источник \"from\"; "
                                                    "источник у коллектора один")};
        const int target = find(h.from);
        if (target < 0) return SourceFault{self, QStringLiteral("нет коллектора «%1», из которого он берёт пар").arg(h.from)};
        if (headers[target].free)
            return SourceFault{self, QStringLiteral("коллектор «%1» свободный: пар берут только из коллектора с "
                                                    "заданным давлением")
                                         .arg(headerTitle(headers[target]))};
    }
    // Follows the sources from each header in turn. The step limit matters for a header that leads
    // into a cycle without being part of it: its walk would never come back to the start. The
    // cycle is reported at one of its own members, for example "A ← B ← A"; a header naming itself
    // gives "A ← A".
    for (std::size_t i = 0; i < headers.size(); ++i) {
        QStringList path{headerTitle(headers[i])};
        int at = int(i);
        for (std::size_t step = 0; step < headers.size() && !headers[at].from.isEmpty(); ++step) {
            at = find(headers[at].from);
            path << headerTitle(headers[at]);
            if (at == int(i))
                return SourceFault{int(i), QStringLiteral("коллекторы берут пар друг у друга по кругу: %1")
                                               .arg(path.join(QStringLiteral(" ← ")))};
        }
    }
    return std::nullopt;
}

// The limits are tested independently, so one header can give several warnings.
QStringList fedSteamWarnings(const GlandHeader& header, double p, double hFed, bool colder, double hMix) {
    QStringList out;
    const QString title = QStringLiteral("Коллектор «%1»: ").arg(headerTitle(header));
    const double t = wspTPH(p * kPa, hFed * 1000) - kKelvin;
    const double x = wspXPH(p * kPa, hFed * 1000);
    const double ts = wspTSP(p * kPa) - kKelvin;
    // Shows the temperature of the mix ahead of the desuperheater, so it is taken from hMix and
    // not from hFed.
    if (colder && header.desuperheater)
        out << title + QStringLiteral("пар перед охладителем (%1 °C) холоднее уставки %2 °C, впрыска нет")
                           .arg(formatReading(wspTPH(p * kPa, hMix * 1000) - kKelvin), formatReading(header.desuperheater->t));
    if (std::isfinite(x))
        out << title + QStringLiteral("подаваемый в уплотнения пар влажный (x = %1)").arg(formatReading(x));
    const TemperatureLimits& l = header.limits;
    // A limit at the desuperheater's set point holds: T(p, h(p, t)) comes back within far less.
    constexpr double kSlack = 1e-6;
    if (l.tMin && t < *l.tMin - kSlack)
        out << title + QStringLiteral("температура подаваемого пара %1 °C ниже допустимой %2 °C")
                           .arg(formatReading(t), formatReading(*l.tMin));
    if (l.tMax && t > *l.tMax + kSlack)
        out << title + QStringLiteral("температура подаваемого пара %1 °C выше допустимой %2 °C")
                           .arg(formatReading(t), formatReading(*l.tMax));
    // Skipped above the critical pressure, where superheat has no saturation temperature to be
    // counted from.
    if (l.superheatMin && std::isfinite(ts) && t - ts < *l.superheatMin - kSlack)
        out << title + QStringLiteral("перегрев подаваемого пара %1 K меньше допустимого %2 K")
                           .arg(formatReading(t - ts), formatReading(*l.superheatMin));
    return out;
}
