/*
 * Turns one solved gland system into a JSON object, tables with Russian titles and CSV text. The
 * data flow runs one way: glandCsv prints what glandTables builds, and glandTables takes its
 * closing sums from glandTotals. Temperatures and x are not read from the solution but worked out
 * here from p and h. The functions only read the solution and share no state, so they can be
 * called in any order. The JSON carries flows as solved, while the tables show those below a
 * tolerance as zero.
 */
#include "analyses/gland_output.h"

#include "calc/number_text.h"
#include "analyses/results.h"
#include "steam/wsp.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {
// Pascals in one bar: a pressure in bar times this is what the steam functions take.
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;

struct Derived {
    std::optional<double> t, x;
};
// Both inputs are needed, so a missing p or h leaves both results empty. The two results are
// tested separately, so one can be present without the other.
Derived derived(std::optional<double> p, std::optional<double> h) {
    Derived d;
    if (!p || !h) return d;
    // Converts bar to Pa and kJ/kg to J/kg: p = 1.03 and h = 2800 go in as 103000 and 2800000.
    const double T = wspTPH(*p * kPa, *h * 1000);
    // A result that is not finite stays absent, so callers show a blank or null and never a NaN.
    // The result is in kelvins: 433.15 becomes 160 °C.
    if (std::isfinite(T)) d.t = T - kKelvin;
    const double x = wspXPH(*p * kPa, *h * 1000);
    if (std::isfinite(x)) d.x = x;
    return d;
}


QString sealName(Seal seal) {
    return seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
}
} // namespace

// The first test asks whether there is a value, not whether it is nonzero, so 0 stays the number
// 0. JSON has no form for NaN or infinity, hence null for them.
QJsonValue jsonNumber(std::optional<double> v) {
    return v && std::isfinite(*v) ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// An empty string that is present stays an empty string; only an absent one becomes null.
QJsonValue jsonText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<double> temperatureOf(std::optional<double> p, std::optional<double> h) {
    return derived(p, h).t;
}

QString connectionName(ChamberConnection connection, const QString& header) {
    switch (connection) {
    case ChamberConnection::Closed:
        return QStringLiteral("closed");
    case ChamberConnection::Header:
        return header;
    default:
        return QStringLiteral("typed");
    }
}

// Optional values go through jsonNumber and become null when absent. Flows are written unrounded,
// so balance remainders that the tables show as 0 appear here as small numbers.
QJsonObject glandJson(const GlandSolution& s) {
    QJsonArray chambers, headers, seals, messages;
    for (const GlandChamberState& c : s.chambers) {
        const Derived d = derived(c.p, c.h);
        // Chambers are numbered from 0 in the solution and from 1 in the output, so chamber 0 is
        // written as 1.
        chambers.append(QJsonObject{{"group", QLatin1String(groupPrefix(c.group))},
                                    {"chamber", c.chamber + 1},
                                    {"connection", connectionName(c.connection, c.header)},
                                    {"p", jsonNumber(c.p)},
                                    {"h", jsonNumber(c.h)},
                                    {"t", jsonNumber(d.t)},
                                    {"x", jsonNumber(d.x)},
                                    {"fromHeader", c.fromHeader}});
    }
    for (const GlandHeaderState& h : s.headers) {
        // The intake, the mix and the fed steam are all taken at the header's own pressure; only
        // the enthalpy differs between the three temperatures.
        const Derived d = derived(h.p, h.hIntake);
        QJsonObject o{{"id", h.id},
                      {"p", jsonNumber(h.p)},
                      {"supply", h.supply},
                      {"intake", h.intake},
                      {"net", h.net()},
                      {"tIntake", jsonNumber(d.t)},
                      {"from", h.from.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(h.from)},
                      {"source", h.source},
                      {"spill", h.spill},
                      {"spray", h.spray},
                      {"tMix", jsonNumber(derived(h.p, h.hMix).t)},
                      {"tFed", jsonNumber(derived(h.p, h.hFed).t)},
                      {"air", h.air}};
        // Without a condenser the key is left out, not set to null, so a reader has to test for
        // the key itself.
        if (h.condenser)
            o["condenser"] = QJsonObject{{"air", h.condenser->air},
                                         {"vapour", h.condenser->vapour},
                                         {"volume", h.condenser->volume},
                                         {"condensate", h.condenser->condensate},
                                         {"heat", h.condenser->heat}};
        headers.append(o);
    }
    QJsonArray warnings;
    for (const GlandWarning& w : s.warnings) {
        QJsonObject o{{"header", w.header.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(w.header)},
                      {"text", w.text}};
        // The seal means something only together with a group, so a warning without a group
        // carries neither key.
        if (w.group) {
            o["group"] = QLatin1String(groupPrefix(*w.group));
            o["seal"] = sealName(w.seal);
        }
        warnings.append(o);
    }
    for (const GlandSealFlows& f : s.seals)
        seals.append(QJsonObject{{"group", QLatin1String(groupPrefix(f.group))},
                                 {"seal", sealName(f.seal)},
                                 {"outward", f.outward},
                                 {"inward", f.inward},
                                 {"air", f.air},
                                 {"toHall", f.toHall}});
    QJsonObject o{{"converged", s.converged}, {"iterations", s.iterations}, {"residual", s.residual},
                  {"chambers", chambers},   {"headers", headers},         {"seals", seals},
                  {"warnings", warnings}};
    // The list itself decides, not the converged flag: the key appears whenever there is at least
    // one message.
    if (!s.messages.empty()) {
        for (const GlandMessage& m : s.messages)
            messages.append(m.text);
        o["messages"] = messages;
    }
    // Only where the project has one, so that every answer without stays as it was.
    QJsonArray orifices;
    for (const GlandOrificeFlow& f : s.orifices)
        orifices.append(QJsonObject{{"group", QLatin1String(groupPrefix(f.group))},
                                    {"chamber", f.chamber + 1},
                                    {"header", f.header},
                                    {"flow", f.flow},
                                    {"dp", f.dp}});
    if (!orifices.isEmpty()) o["orifices"] = orifices;
    return o;
}

namespace {
// The largest seal flow: balances far below it are what the solve leaves, not flows.
double flowScale(const GlandSolution& s) {
    // Magnitudes are compared because a flow may be negative: -3 and 2 give 3. Without seals the
    // scale stays 0, and the tolerances built on it then drop nothing but exact zeros.
    double scale = 0;
    for (const GlandSealFlows& f : s.seals)
        scale = std::max({scale, std::fabs(f.outward), std::fabs(f.inward)});
    return scale;
}

// The tables' counterpart of jsonNumber: a missing or non-finite value gives an empty cell where
// the JSON has null.
QString reading(std::optional<double> v) {
    return v && std::isfinite(*v) ? formatReading(*v) : QString();
}

// An id that matches no header in the solution is returned as it is, so the cell still says what
// was meant.
QString headerTitleOf(const GlandSolution& s, const QString& id) {
    for (const GlandHeaderState& h : s.headers)
        if (h.id == id) return headerTitle(h.id, h.name);
    return id;
}
} // namespace

// One seal with an outer part or one header with a condenser is enough. The answer holds for the
// whole solution, so the air columns appear in all rows or in none.
bool hasAirSide(const GlandSolution& s) {
    return std::any_of(s.seals.begin(), s.seals.end(), [](const GlandSealFlows& f) { return f.hasOuter; }) ||
           std::any_of(s.headers.begin(), s.headers.end(),
                       [](const GlandHeaderState& h) { return h.condenser.has_value(); });
}

// Each table starts with its title row, and every later row must have the same cells in the same
// order. The air columns are appended at the end, so the positions in GlandHeaderColumn hold with
// and without them: kHeaderTFed is 11 and the air comes at 12.
GlandTables glandTables(const GlandSolution& s) {
    const double scale = flowScale(s);
    const bool air = hasAirSide(s);
    // The limit follows the largest seal flow: at 2 kg/s it is 2e-9, so 1e-9 is shown as zero and
    // 3e-9 is kept. The sign does not matter.
    const auto flow = [scale](double v) { return formatReading(std::fabs(v) <= 1e-9 * scale ? 0.0 : v); };
    GlandTables t;
    t.chambers << QStringList{QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("Камера"),
                              QStringLiteral("Подключение"), QStringLiteral("p, бар"), QStringLiteral("h, кДж/кг"),
                              QStringLiteral("t, °C"), QStringLiteral("x"), QStringLiteral("Из коллектора, кг/с")};
    for (const GlandChamberState& c : s.chambers) {
        const Derived d = derived(c.p, c.h);
        const QString connection = c.connection == ChamberConnection::Closed   ? QStringLiteral("закрыта")
                                   : c.connection == ChamberConnection::Header ? headerTitleOf(s, c.header)
                                                                               : QStringLiteral("задана");
        t.chambers << QStringList{groupTitle(c.group),
                                  c.seal == Seal::Front ? QStringLiteral("переднее") : QStringLiteral("заднее"),
                                  QString::number(c.chamber + 1),
                                  connection,
                                  reading(c.p),
                                  reading(c.h),
                                  reading(d.t),
                                  reading(d.x),
                                  c.connection == ChamberConnection::Header ? flow(c.fromHeader) : QString()};
    }
    // The order of these titles is the order of GlandHeaderColumn; a column added or moved here
    // has to be changed there and in the rows below too.
    t.headers << QStringList{QStringLiteral("Коллектор"),          QStringLiteral("p, бар"),
                             QStringLiteral("Подача, кг/с"),       QStringLiteral("Приём, кг/с"),
                             QStringLiteral("Подача − приём, кг/с"), QStringLiteral("t принятого пара, °C"),
                             QStringLiteral("Источник"),           QStringLiteral("Из источника, кг/с"),
                             QStringLiteral("Сброс, кг/с"),        QStringLiteral("Впрыск, кг/с"),
                             QStringLiteral("t смеси, °C"),        QStringLiteral("t подачи, °C")};
    for (const GlandHeaderState& h : s.headers) {
        // The order of the tests matters: a free header shows no source whatever its other fields
        // hold, and a feed from another header is named before the general case of steam.
        const QString source = h.free                ? QString()
                               : !h.from.isEmpty()   ? headerTitleOf(s, h.from)
                               : h.hasSource         ? QStringLiteral("пар")
                                                     : QStringLiteral("нет");
        // For a free header the net, source, spill and spray cells are blank rather than 0, but
        // they are still there, so the columns after them do not shift.
        t.headers << QStringList{h.free ? QStringLiteral("%1 (свободный)").arg(headerTitle(h.id, h.name))
                                        : headerTitle(h.id, h.name),
                                 reading(h.p), flow(h.supply), flow(h.intake),
                                 // A free header's net is zero by its balance.
                                 h.free ? QString() : flow(h.net()), reading(derived(h.p, h.hIntake).t),
                                 source, h.free ? QString() : flow(h.source), h.free ? QString() : flow(h.spill),
                                 h.free ? QString() : flow(h.spray), reading(derived(h.p, h.hMix).t),
                                 reading(derived(h.p, h.hFed).t)};
        if (air) t.headers.last() << flow(h.air);
    }
    // This goes to the title row, the first one, so it can be added after the data rows are in. It
    // must depend on the same flag as the cell appended to each of them.
    if (air) t.headers.first() << QStringLiteral("Воздух из зала, кг/с");
    t.seals << QStringList{QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("Наружу, кг/с"),
                           QStringLiteral("В цилиндр, кг/с")};
    if (air) t.seals.first() << QStringLiteral("Воздух из зала, кг/с") << QStringLiteral("Пар в зал, кг/с");
    for (const GlandSealFlows& f : s.seals) {
        t.seals << QStringList{groupTitle(f.group),
                               f.seal == Seal::Front ? QStringLiteral("переднее") : QStringLiteral("заднее"),
                               flow(f.outward), flow(f.inward)};
        // A seal without an outer part gets two blank cells, which keeps its row as long as the
        // title row.
        if (air)
            t.seals.last() << (f.hasOuter ? flow(f.air) : QString())
                           << (f.hasOuter ? flow(f.toHall) : QString());
    }
    // The sums are taken from the unrounded flows and rounded only when shown, so they may differ
    // in the last digit from a sum of the printed cells.
    const GlandTotals sums = glandTotals(s);
    t.seals << QStringList{QStringLiteral("Все уплотнения"), QString(), flow(sums.outward), flow(sums.inward)};
    if (air) t.seals.last() << flow(sums.air) << flow(sums.toHall);
    if (air) {
        t.condensers << QStringList{QStringLiteral("Коллектор"),
                                    QStringLiteral("Воздух, кг/с"),
                                    QStringLiteral("Пар с воздухом, кг/с"),
                                    QStringLiteral("Объём на входе эксгаустера, м³/ч"),
                                    QStringLiteral("Конденсат, кг/с"),
                                    QStringLiteral("Тепловая нагрузка, кВт")};
        for (const GlandHeaderState& h : s.headers)
            if (h.condenser)
                t.condensers << QStringList{headerTitle(h.id, h.name),     flow(h.condenser->air),
                                            flow(h.condenser->vapour),     formatReading(h.condenser->volume),
                                            flow(h.condenser->condensate), formatReading(h.condenser->heat)};
        // Only the title row is there, which happens when the air side comes from the seals' outer
        // parts alone. An empty table tells glandCsv to leave it out.
        if (t.condensers.size() == 1) t.condensers.clear();
    }
    // These rows come from the sums above, not from the headers table. There are five with the
    // title, or seven where there is an air side.
    t.turbine << QStringList{QStringLiteral("Через границу турбины"), QStringLiteral("кг/с")};
    t.turbine << QStringList{QStringLiteral("Пар из источников (подача извне)"), flow(sums.fromSources)};
    t.turbine << QStringList{QStringLiteral("Сброс избытка"), flow(sums.spilled)};
    t.turbine << QStringList{QStringLiteral("В отсос и отборы (коллекторы без источника)"), flow(sums.toSuction)};
    t.turbine << QStringList{QStringLiteral("Вода впрыска охладителей"), flow(sums.spray)};
    if (air) {
        t.turbine << QStringList{QStringLiteral("Воздух из машинного зала"), flow(sums.air)};
        t.turbine << QStringList{QStringLiteral("Пар в машинный зал"), flow(sums.toHall)};
    }
    return t;
}

// The first line gives the outcome, the iterations and the residual, the last blank if it is not
// finite. The tables follow whether or not the solve converged.
QString glandCsv(const GlandSolution& s) {
    QString out = csvLine({QStringLiteral("Система уплотнений"),
                           s.converged ? QStringLiteral("решение найдено") : QStringLiteral("решения нет"),
                           QStringLiteral("итераций: %1").arg(s.iterations),
                           QStringLiteral("небаланс, кг/с: %1").arg(reading(s.residual))});
    const GlandTables t = glandTables(s);
    // The order of this list is the order of the tables in the CSV text.
    for (const QList<QStringList>* table : {&t.chambers, &t.headers, &t.seals, &t.condensers, &t.turbine}) {
        // Skipping comes before the separating line, so a missing condenser table leaves no second
        // blank line.
        if (table->isEmpty()) continue;
        out += QStringLiteral("\r\n");
        for (const QStringList& row : *table)
            out += csvLine(row);
    }
    if (!s.messages.empty()) {
        out += QStringLiteral("\r\n") + csvLine({QStringLiteral("Сообщения системы уплотнений")});
        for (const GlandMessage& m : s.messages)
            out += csvLine({m.text});
    }
    if (!s.warnings.empty()) {
        out += QStringLiteral("\r\n") + csvLine({QStringLiteral("Предупреждения системы уплотнений")});
        for (const GlandWarning& w : s.warnings)
            out += csvLine({w.text});
    }
    return out;
}

// The seal flows are added with their signs, so opposite ones cancel. The header amounts are added
// only where positive and above the tolerance.
GlandTotals glandTotals(const GlandSolution& s) {
    GlandTotals t;
    for (const GlandSealFlows& f : s.seals) {
        t.outward += f.outward;
        t.inward += f.inward;
        t.air += f.air;
        t.toHall += f.toHall;
    }
    // The same limit as in glandTables: with a largest seal flow of 2 kg/s, a spill of 1e-9 adds
    // nothing. Without it, remainders from many headers would add up in the sums.
    const double tolerance = 1e-9 * flowScale(s);
    const auto counted = [tolerance](double v) { return v > tolerance ? v : 0.0; };
    // Each spill goes to exactly one sum, chosen by whether the header has a source. A header fed
    // from another one adds nothing to the sources, but its spill and spray still count.
    for (const GlandHeaderState& h : s.headers) {
        if (h.free) continue;
        // What a header draws on another header stays inside the system.
        if (h.from.isEmpty()) t.fromSources += counted(h.source);
        (h.hasSource ? t.spilled : t.toSuction) += counted(h.spill);
        t.spray += counted(h.spray);
    }
    return t;
}
