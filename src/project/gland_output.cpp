/*
 * Turns a solved gland system into a JSON object, three tables of text, or one CSV text built from
 * those tables. For both forms derived works out t and x from pressure and enthalpy. A missing or
 * non-finite value becomes null where it passes through number and an empty cell where it passes
 * through text. The turbine's sums come from glandTotals and appear in the tables but not in the
 * JSON.
 */
#include "project/gland_output.h"

#include "calc/number_text.h"
#include "project/results.h"
#include "steam/wsp.h"

#include <QJsonArray>
#include <cmath>

namespace {
// Factor from the bar of the solution to the pascals that wspTPH and wspXPH take; 1.5 bar becomes
// 150000.
constexpr double kPa = 100000.0;
constexpr double kKelvin = 273.15;

// JSON has no NaN or infinity, so these become null just as an absent value does.
QJsonValue number(std::optional<double> v) {
    return v && std::isfinite(*v) ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

struct Derived {
    std::optional<double> t, x;
};
// Both inputs are needed; if either is missing, t and x stay empty. Enthalpy goes from kJ/kg to
// J/kg, and the kelvins that come back lose 273.15, so 373.15 gives 100 °C. Each result is tested
// by itself, so one can be present without the other.
Derived derived(std::optional<double> p, std::optional<double> h) {
    Derived d;
    if (!p || !h) return d;
    const double T = wspTPH(*p * kPa, *h * 1000);
    if (std::isfinite(T)) d.t = T - kKelvin;
    const double x = wspXPH(*p * kPa, *h * 1000);
    if (std::isfinite(x)) d.x = x;
    return d;
}

QString text(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return QString();
    return formatShortest(*v, decimalSeparator());
}

QString sealName(Seal seal) {
    return seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
}
} // namespace

// A header's id is returned as it stands, so an id of "typed" or "closed" could not be told from
// the fixed words.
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

QJsonObject glandJson(const GlandSolution& s) {
    QJsonArray chambers, headers, seals, messages;
    for (const GlandChamberState& c : s.chambers) {
        const Derived d = derived(c.p, c.h);
        // Chambers count from 0 in the solution and from 1 in the output, here as in glandTables.
        chambers.append(QJsonObject{{"group", QLatin1String(groupPrefix(c.group))},
                                    {"chamber", c.chamber + 1},
                                    {"connection", connectionName(c.connection, c.header)},
                                    {"p", number(c.p)},
                                    {"h", number(c.h)},
                                    {"t", number(d.t)},
                                    {"x", number(d.x)},
                                    {"fromHeader", c.fromHeader}});
    }
    for (const GlandHeaderState& h : s.headers) {
        // The temperature is that of the steam taken in, hence hIntake; the x that derived also
        // finds is not used for headers.
        const Derived d = derived(h.p, h.hIntake);
        headers.append(QJsonObject{{"id", h.id},
                                   {"p", number(h.p)},
                                   {"supply", h.supply},
                                   {"intake", h.intake},
                                   {"net", h.net()},
                                   {"tIntake", number(d.t)}});
    }
    for (const GlandSealFlows& f : s.seals)
        seals.append(QJsonObject{{"group", QLatin1String(groupPrefix(f.group))},
                                 {"seal", sealName(f.seal)},
                                 {"outward", f.outward},
                                 {"inward", f.inward}});
    QJsonObject o{{"converged", s.converged}, {"iterations", s.iterations}, {"residual", s.residual},
                  {"chambers", chambers},   {"headers", headers},         {"seals", seals}};
    // The key is left out when there are no messages, so a reader of the JSON has to allow for its
    // absence.
    if (!s.messages.empty()) {
        for (const GlandMessage& m : s.messages)
            messages.append(m.text);
        o["messages"] = messages;
    }
    return o;
}

GlandTables glandTables(const GlandSolution& s) {
    GlandTables t;
    t.chambers << QStringList{QStringLiteral("Группа"), QStringLiteral("Камера"), QStringLiteral("Подключение"),
                              QStringLiteral("p, бар"), QStringLiteral("h, кДж/кг"), QStringLiteral("t, °C"),
                              QStringLiteral("x"), QStringLiteral("Из коллектора, кг/с")};
    for (const GlandChamberState& c : s.chambers) {
        const Derived d = derived(c.p, c.h);
        t.chambers << QStringList{groupTitle(c.group), QString::number(c.chamber + 1),
                                  connectionName(c.connection, c.header), text(c.p), text(c.h), text(d.t), text(d.x),
                                  text(c.fromHeader)};
    }
    t.headers << QStringList{QStringLiteral("Коллектор"), QStringLiteral("p, бар"), QStringLiteral("Подача, кг/с"),
                             QStringLiteral("Приём, кг/с"), QStringLiteral("Подача − приём, кг/с"),
                             QStringLiteral("t принятого пара, °C")};
    for (const GlandHeaderState& h : s.headers)
        t.headers << QStringList{h.id, text(h.p), text(h.supply), text(h.intake), text(h.net()),
                                 text(derived(h.p, h.hIntake).t)};
    t.seals << QStringList{QStringLiteral("Группа"), QStringLiteral("Уплотнение"), QStringLiteral("Наружу, кг/с"),
                           QStringLiteral("В цилиндр, кг/с")};
    for (const GlandSealFlows& f : s.seals)
        t.seals << QStringList{groupTitle(f.group),
                               f.seal == Seal::Front ? QStringLiteral("переднее") : QStringLiteral("заднее"),
                               text(f.outward), text(f.inward)};
    // The closing row adds up the seals above it; its second cell is empty because the sums belong
    // to no single seal.
    const GlandTotals sums = glandTotals(s);
    t.seals << QStringList{QStringLiteral("Турбина"), QString(), text(sums.outward), text(sums.inward)};
    return t;
}

// The status line comes first, then the chambers, headers and seals, each table set off by an
// empty line. Rows differ in width from table to table: 8, 6 and 4 cells.
QString glandCsv(const GlandSolution& s) {
    QString out = csvLine({QStringLiteral("Система уплотнений"),
                           s.converged ? QStringLiteral("решение найдено") : QStringLiteral("решения нет"),
                           QStringLiteral("итераций: %1").arg(s.iterations),
                           QStringLiteral("небаланс, кг/с: %1").arg(text(s.residual))});
    const GlandTables t = glandTables(s);
    for (const QList<QStringList>* table : {&t.chambers, &t.headers, &t.seals}) {
        out += QStringLiteral("\r\n");
        for (const QStringList& row : *table)
            out += csvLine(row);
    }
    if (!s.messages.empty()) {
        out += QStringLiteral("\r\n") + csvLine({QStringLiteral("Сообщения системы уплотнений")});
        for (const GlandMessage& m : s.messages)
            out += csvLine({m.text});
    }
    return out;
}

GlandTotals glandTotals(const GlandSolution& s) {
    GlandTotals t;
    for (const GlandSealFlows& f : s.seals) {
        t.outward += f.outward;
        t.inward += f.inward;
    }
    for (const GlandHeaderState& h : s.headers) {
        t.supply += h.supply;
        t.intake += h.intake;
    }
    return t;
}
