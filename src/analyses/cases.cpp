/*
 * Solves the gland system once per load case and finds the load at which a header's source draw
 * changes sign, then gives both as JSON, CSV and text. projectForCase lays one case over a copy of
 * the project, runCases solves those copies in parallel runs, and selfSealingPoints reads the
 * finished solutions. A solution's headers are matched to the project's by index, so both must
 * keep one order. The title and cell functions have to agree on which columns exist, because the
 * CSV takes its heading from the first case alone.
 */
#include "analyses/cases.h"

#include "calc/number_text.h"
#include "analyses/gland_output.h"
#include "analyses/results.h"
#include "analyses/runs.h"
#include "network/gland_solve.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// A case's value: a t or x of 0 is "not given".
void put(std::optional<double>& target, const std::optional<double>& value, bool zeroIsNone) {
    // An absent value leaves the target as it was, while a 0 under zeroIsNone empties it: a
    // project t of 150 with a case t of 0 ends up not given.
    if (!value) return;
    target = zeroIsNone && *value == 0 ? std::nullopt : value;
}

QString number(double v) {
    return formatShortest(v, decimalSeparator());
}

// Cases handed to the thread pool at a time: "Отмена" is looked at in between. Each run of
// neighbouring cases in the table starts from the solution of the case before it.
constexpr int kChunk = 128;
// A full chunk makes 128 / 16 = 8 runs. Longer runs would reuse more solutions but leave fewer
// pieces to share between threads.
constexpr int kRun = 16;
} // namespace

// The first match wins if a name occurs twice. The pointer leads into project.cases, so it lasts
// only as long as that list is unchanged.
const LoadCase* caseNamed(const Project& project, const QString& name) {
    for (const LoadCase& c : project.cases)
        if (c.name == name) return &c;
    return nullptr;
}

// Overrides are applied in their listed order, so a later one for the same inlet or header wins. A
// header id the project does not have matches nothing and is passed over.
Project projectForCase(const Project& project, const LoadCase& c) {
    Project p = project;
    for (const InletOverride& in : c.inlets) {
        InletState& s = in.seal == Seal::Front ? p.group(in.group).frontInlet : p.group(in.group).backInlet;
        if (in.state.p) s.p = *in.state.p;
        put(s.t, in.state.t, true);
        put(s.x, in.state.x, true);
    }
    for (const HeaderOverride& o : c.headers)
        for (GlandHeader& h : p.headers)
            if (h.id == o.id) {
                // Unlike t and x, a pressure of 0 is kept as a value.
                put(h.p, o.state.p, false);
                // A case's state or header replaces the source, whichever the project gave.
                if (o.state.t || o.state.x) {
                    h.from.clear();
                    // Only what the case gives is written: with t alone, the header's own x stays.
                    put(h.t, o.state.t, true);
                    put(h.x, o.state.x, true);
                }
                if (o.from) {
                    // This comes after the state, so a case that gives both ends with the source
                    // header and neither t nor x.
                    h.from = *o.from;
                    h.t.reset();
                    h.x.reset();
                }
                // A case can change the temperature of an existing desuperheater but cannot add
                // one.
                if (o.desuperheaterT && h.desuperheater) h.desuperheater->t = *o.desuperheaterT;
            }
    return p;
}

// An empty list counts as converged.
bool CasesResult::allConverged() const {
    return std::all_of(cases.begin(), cases.end(), [](const CaseResult& c) { return c.solution.converged; });
}

CasesResult runCases(const Project& project, const std::function<bool(int, int)>& progress) {
    CasesResult result;
    const int total = int(project.cases.size());
    // Sized up front so that each run writes to its own elements without a lock, and so that the
    // pointer to the previous solution stays valid. Growing the vector inside the runs would break
    // both.
    std::vector<CaseResult> cases(total);
    // Each case copies the turbine, never the list of cases: the cost stays linear in their number.
    Project turbine = project;
    turbine.cases.clear();
    turbine.cases.shrink_to_fit();
    const int done = forEachChunk(total, kChunk, kRun, progress, [&](int first, int last) {
        const GlandSolution* previous = nullptr;
        for (int i = first; i < last; ++i) {
            const LoadCase& c = project.cases[i];
            cases[i] = {c.name, c.load, solveGland(projectForCase(turbine, c), previous)};
            // Only a converged solution is handed on; after a failed case the next one starts from
            // the connections again.
            previous = cases[i].solution.converged ? &cases[i].solution : nullptr;
        }
    });
    // The finished cases are the first `done` of the table, so cutting the vector there removes
    // the slots that were never solved.
    result.stopped = done < total;
    cases.resize(done);
    if (progress) progress(done, total);
    result.cases = std::move(cases);
    result.loadUnit = project.loadUnit;
    // Takes result.cases because the local vector has already been moved from.
    result.selfSealing = selfSealingPoints(project, result.cases);
    return result;
}

std::vector<SelfSealing> selfSealingPoints(const Project& project, const std::vector<CaseResult>& cases) {
    // The cases around a crossing are the neighbours by load, whatever order the table lists
    // them in; a case without a solution leaves a gap nothing is drawn across.
    std::vector<const CaseResult*> byLoad;
    // A case without a load has no place on the axis and takes no part.
    for (const CaseResult& c : cases)
        if (c.load) byLoad.push_back(&c);
    std::stable_sort(byLoad.begin(), byLoad.end(),
                     [](const CaseResult* a, const CaseResult* b) { return *a->load < *b->load; });
    std::vector<SelfSealing> points;
    // Each header with a source gets an entry even if no crossing is found; both of its loads are
    // then empty.
    for (int k = 0; k < int(project.headers.size()); ++k) {
        const GlandHeader& h = project.headers[k];
        if (!h.hasSource()) continue;
        SelfSealing point{h.id, headerTitle(h), std::nullopt};
        // Where its source draw falls to zero; without a desuperheater, its supply less intake.
        const auto net = [&](const CaseResult& c) { return c.solution.headers[k].draw(); };
        // Pairs are taken by rising load and the search ends at the first hit, which makes it the
        // lowest one.
        for (std::size_t i = 0; i + 1 < byLoad.size() && !point.load && !point.sameLoad; ++i) {
            const CaseResult &a = *byLoad[i], &b = *byLoad[i + 1];
            if (!a.solution.converged || !b.solution.converged) continue;
            const double na = net(a), nb = net(b);
            // Exact zeros are settled first, so the sign tests below see nonzero nets and the
            // division never has equal ones. With nets of 0.2 at load 40 and -0.3 at load 60 the
            // point is 40 + 20 * (-0.2) / (-0.5) = 48.
            if (na == 0)
                point.load = *a.load;
            else if (nb == 0)
                point.load = *b.load;
            else if ((na < 0) != (nb < 0) && *a.load == *b.load)
                point.sameLoad = *a.load; // two answers at one load: no point between them
            else if ((na < 0) != (nb < 0))
                point.load = *a.load + (*b.load - *a.load) * (0 - na) / (nb - na);
        }
        points.push_back(point);
    }
    return points;
}

QStringList condenserTitles(const GlandHeaderState& h) {
    if (!h.hasCondenser) return {};
    const QString title = headerTitle(h.id, h.name);
    return {QStringLiteral("%1: воздух, кг/с").arg(title),
            QStringLiteral("%1: объём эксгаустера, м³/ч").arg(title),
            QStringLiteral("%1: тепло конденсатора, кВт").arg(title)};
}

QStringList condenserCells(const GlandHeaderState& h) {
    // hasCondenser decides whether the three columns exist, condenser only whether they are
    // filled. The count must match condenserTitles or the later cells of the row shift.
    if (!h.hasCondenser) return {};
    if (!h.condenser) return {QString(), QString(), QString()};
    return {formatReading(h.condenser->air), formatReading(h.condenser->volume),
            formatReading(h.condenser->heat)};
}

QStringList outerTitles(const GlandSealFlows& f) {
    if (!f.hasOuter) return {};
    return {QStringLiteral("%1, %2: воздух из зала, кг/с").arg(groupTitle(f.group), sealTitle(f.seal)),
            QStringLiteral("%1, %2: пар в зал, кг/с").arg(groupTitle(f.group), sealTitle(f.seal))};
}

QStringList outerCells(const GlandSealFlows& f, bool converged) {
    // Tests the same flag as outerTitles, so a case without a solution still fills its two columns
    // with blanks.
    if (!f.hasOuter) return {};
    if (!converged) return {QString(), QString()};
    return {formatReading(f.air), formatReading(f.toHall)};
}

QJsonObject casesJson(const CasesResult& r) {
    QJsonArray cases, selfSealing;
    for (const CaseResult& c : r.cases) {
        const QJsonObject gland = glandJson(c.solution);
        QJsonObject o{{"name", c.name},
                      {"load", c.load ? QJsonValue(*c.load) : QJsonValue()},
                      {"converged", c.solution.converged},
                      {"headers", gland.value("headers")},
                      {"seals", gland.value("seals")},
                      {"chambers", gland.value("chambers")}};
        // The key is left out when the solve has no messages, whereas a missing load is written as
        // null.
        if (gland.contains("messages")) o["messages"] = gland.value("messages");
        o["warnings"] = gland.value("warnings");
        cases.append(o);
    }
    for (const SelfSealing& s : r.selfSealing) {
        QJsonObject point{{"header", s.header}, {"load", s.load ? QJsonValue(*s.load) : QJsonValue()}};
        // Tells a crossing that cannot be placed from no crossing at all, since load is null in
        // both.
        if (s.sameLoad) point["sameLoad"] = *s.sameLoad;
        selfSealing.append(point);
    }
    return QJsonObject{{"cases", cases}, {"selfSealing", selfSealing}};
}

QStringList caseWarnings(const Project& project) {
    QStringList warnings;
    // Each pair is reported once, so three cases at one load give three warnings. Loads are
    // compared exactly, as in selfSealingPoints.
    for (std::size_t i = 0; i < project.cases.size(); ++i)
        for (std::size_t j = i + 1; j < project.cases.size(); ++j) {
            const LoadCase &a = project.cases[i], &b = project.cases[j];
            if (a.load && b.load && *a.load == *b.load)
                warnings << QStringLiteral("Режимы «%1» и «%2» заданы при одной нагрузке %3: точка самоуплотнения "
                                           "между ними не определяется")
                                .arg(a.name, b.name, loadText(*a.load, project.loadUnit));
        }
    return warnings;
}

QString loadTitle(const QString& unit) {
    return unit.isEmpty() ? QStringLiteral("Нагрузка") : QStringLiteral("Нагрузка, %1").arg(unit);
}

QString loadText(double load, const QString& unit) {
    // One decimal, as loads are read; a point between cases is no more exact than that.
    const QString value = QString::number(load, 'f', 1).replace(QLatin1Char('.'), decimalSeparator());
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QString selfSealingText(const SelfSealing& s, const QString& unit) {
    // Has to be tested before load, which is empty here too and would be reported as no crossing.
    if (s.sameLoad)
        return QStringLiteral("«%1»: отбор из источника сменяется сбросом между режимами при одной нагрузке %2 — точка "
                              "самоуплотнения не определена")
            .arg(s.title, loadText(*s.sameLoad, unit));
    if (!s.load) return QStringLiteral("«%1»: в диапазоне режимов самоуплотнения нет").arg(s.title);
    return QStringLiteral("«%1»: самоуплотнение при %2 (линейная интерполяция между соседними режимами)")
        .arg(s.title, loadText(*s.load, unit));
}

QByteArray casesCsv(const CasesResult& r) {
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8.
    QString text = QStringLiteral("\uFEFF");
    QStringList header{QStringLiteral("Режим"), loadTitle(r.loadUnit), QStringLiteral("Решение")};
    // Without cases the heading keeps just its three fixed columns. Any column added here needs a
    // cell at the same place, under the same condition, in the row loop below.
    if (!r.cases.empty()) {
        const GlandSolution& first = r.cases.front().solution;
        for (const GlandHeaderState& h : first.headers) {
            const QString title = headerTitle(h.id, h.name);
            header << QStringLiteral("%1: подача, кг/с").arg(title) << QStringLiteral("%1: приём, кг/с").arg(title)
                   << QStringLiteral("%1: подача − приём, кг/с").arg(title);
            if (!h.free)
                header << QStringLiteral("%1: из источника, кг/с").arg(title) << QStringLiteral("%1: сброс, кг/с").arg(title)
                       << QStringLiteral("%1: впрыск, кг/с").arg(title) << QStringLiteral("%1: t подачи, °C").arg(title);
            header << condenserTitles(h);
        }
        for (const GlandSealFlows& f : first.seals)
            header << QStringLiteral("%1, %2: наружу, кг/с").arg(groupTitle(f.group), sealTitle(f.seal))
                   << QStringLiteral("%1, %2: в цилиндр, кг/с").arg(groupTitle(f.group), sealTitle(f.seal))
                   << outerTitles(f);
        for (const GlandChamberState& c : first.chambers)
            if (c.connection != ChamberConnection::Typed)
                header << QStringLiteral("%1, камера %2: p, бар").arg(groupTitle(c.group)).arg(c.chamber + 1);
    }
    text += csvLine(header);
    for (const CaseResult& c : r.cases) {
        const GlandSolution& s = c.solution;
        QStringList row{c.name, c.load ? number(*c.load) : QString(),
                        s.converged ? QStringLiteral("найдено") : QStringLiteral("нет")};
        // The numbers as people read them, from the tables of the case's solve.
        const GlandTables t = glandTables(s);
        // Table row k belongs to s.headers[k - 1]; row 0 is skipped. Cells of an unsolved case are
        // left blank rather than dropped, to keep the columns aligned.
        for (int k = 1; k < int(t.headers.size()); ++k) {
            for (int column : {kHeaderSupply, kHeaderIntake, kHeaderNet})
                row << (s.converged ? t.headers[k][column] : QString());
            if (!s.headers[k - 1].free)
                for (int column : {kHeaderSource, kHeaderSpill, kHeaderSpray, kHeaderTFed})
                    row << (s.converged ? t.headers[k][column] : QString());
            row << condenserCells(s.headers[k - 1]);
        }
        // The last row is left out as well as the first: a table of 8 rows gives seals 0 to 5.
        for (int k = 1; k + 1 < int(t.seals.size()); ++k) {
            row << (s.converged ? t.seals[k][2] : QString()) << (s.converged ? t.seals[k][3] : QString());
            row << outerCells(s.seals[k - 1], s.converged);
        }
        for (const GlandChamberState& ch : s.chambers)
            if (ch.connection != ChamberConnection::Typed)
                row << (s.converged && ch.p ? formatReading(*ch.p) : QString());
        text += csvLine(row);
    }
    // The heading is written with the first warning, so a run without warnings has no such
    // section.
    bool warned = false;
    for (const CaseResult& c : r.cases)
        for (const GlandWarning& w : c.solution.warnings) {
            if (!warned) text += QStringLiteral("\r\n") + csvLine({QStringLiteral("Режим"), QStringLiteral("Предупреждение")});
            warned = true;
            text += csvLine({c.name, w.text});
        }
    text += QStringLiteral("\r\n") + csvLine({QStringLiteral("Самоуплотнение (линейная интерполяция между режимами)")});
    text += csvLine({QStringLiteral("Коллектор"), loadTitle(r.loadUnit)});
    // Loads are written here in their shortest full form, not rounded to one decimal as loadText
    // does.
    for (const SelfSealing& p : r.selfSealing)
        text += csvLine({p.title, p.load       ? number(*p.load)
                                  : p.sameLoad ? QStringLiteral("не определена: режимы при одной нагрузке %1")
                                                     .arg(number(*p.sameLoad))
                                               : QStringLiteral("в диапазоне режимов нет")});
    return text.toUtf8();
}
