/*
 * Varies one quantity of a project over an evenly spaced range, computes the project anew at each
 * value, and gives the flows as CSV or JSON. parseStudy turns the command-line text into a
 * StudyPlan and passes it through checkStudy. runStudy then takes each value from studyValue, a
 * changed copy from projectAtStudyValue, and the flows from projectResults. Its StudyResult keeps
 * parallel lists with one entry per finished step, which studyCsv and studyJson read by the same
 * index.
 */
#include "project/study.h"

#include "calc/control_names.h"
#include "calc/number_text.h"
#include "project/batch.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace {
// Stands for a cell that holds no number, so the row keeps its place for that column; cellOf turns
// it into an empty text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::optional<Seal> sealNamed(const QString& name) {
    if (name == QLatin1String("front")) return Seal::Front;
    if (name == QLatin1String("back")) return Seal::Back;
    return std::nullopt;
}

// A number as typed on a command line: a point or a comma before the fraction.
std::optional<double> number(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return parseFloat(text, QLatin1Char('.'));
}

// The sections of one seal: n from `first` up to but not including `last`.
std::pair<int, int> sealSections(const ProjectGroup& group, Seal seal) {
    // Sections are numbered through the group: with 3 front and 2 back, the front seal gives {0,
    // 3} and the back seal {3, 5}.
    return seal == Seal::Front ? std::pair{0, group.front} : std::pair{group.front, group.front + group.back};
}
} // namespace

// Writes the names that parseStudy accepts; chamber index 0 is written as 1, as in
// chamber.CND.1.p.
QString StudyPlan::what() const {
    const QString g = QLatin1String(groupPrefix(group));
    const QString s = seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
    switch (kind) {
    case StudyKind::Clearance:
        return QStringLiteral("clearance");
    case StudyKind::Wear:
        return QStringLiteral("wear");
    case StudyKind::SealClearance:
        return QStringLiteral("clearance.%1.%2").arg(g, s);
    case StudyKind::InletPressure:
        return QStringLiteral("inlet.%1.%2.p").arg(g, s);
    default:
        return QStringLiteral("chamber.%1.%2.p").arg(g).arg(chamber + 1);
    }
}

QString StudyPlan::axisTitle() const {
    switch (kind) {
    case StudyKind::Clearance:
        return QStringLiteral("Радиальный зазор всех отсеков, мм");
    case StudyKind::Wear:
        return QStringLiteral("Износ: множитель зазоров");
    case StudyKind::SealClearance:
        return QStringLiteral("Радиальный зазор, %1, %2, мм").arg(groupTitle(group), sealTitle(seal));
    case StudyKind::InletPressure:
        return QStringLiteral("Давление перед уплотнением, %1, %2, бар")
            .arg(groupTitle(group), sealTitle(seal));
    default:
        return QStringLiteral("Давление в камере, %1, камера %2, бар")
            .arg(groupTitle(group))
            .arg(chamber + 1);
    }
}

// Has to list the same names that parseStudy compares against and what() writes.
QString studyHelp() {
    return QStringLiteral("  clearance            the clearance of every section, mm\n"
                          "  wear                 a factor on each section's own clearance\n"
                          "  clearance.G.SEAL     the clearance of one seal's sections, mm (G: CND, CSD, "
                          "CVD; SEAL: front, back)\n"
                          "  inlet.G.SEAL.p       the pressure in front of one seal, bar\n"
                          "  chamber.G.N.p        the pressure of chamber N of group G (numbered from 1 as "
                          "on the scheme), bar\n");
}

std::optional<QString> checkStudy(const StudyPlan& plan, const Project& project) {
    // Only finiteness is asked of the ends: from may be above to, or equal to it.
    if (!(std::isfinite(plan.from) && std::isfinite(plan.to)))
        return QStringLiteral("границы диапазона должны быть числами");
    if (plan.steps < 2 || plan.steps > kMaxStudySteps)
        return QStringLiteral("число шагов должно быть от 2 до %1").arg(kMaxStudySteps);
    // These two kinds touch every section, so the plan's group is not looked at; the kinds below
    // need it present.
    if (plan.kind == StudyKind::Clearance || plan.kind == StudyKind::Wear) return std::nullopt;
    const ProjectGroup& group = project.groups[int(plan.group)];
    if (!group.present) return QStringLiteral("в проекте нет группы %1").arg(groupTitle(plan.group));
    // There are front + back chambers, so with 3 and 2 the index runs from 0 to 4. A typed chamber
    // 0 arrives here as -1 and is refused.
    if (plan.kind == StudyKind::ChamberPressure &&
        (plan.chamber < 0 || plan.chamber >= group.front + group.back))
        return QStringLiteral("у группы %1 нет камеры %2").arg(groupTitle(plan.group)).arg(plan.chamber + 1);
    return std::nullopt;
}

std::optional<StudyPlan> parseStudy(const QString& text, const Project& project, QString& error) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Without "=" the index is -1 and mid(0) takes the whole text; the next test then refuses it.
    // "wear=1:2:5" gives the three parts 1, 2 and 5.
    const QStringList range = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals < 0 || range.size() != 3) {
        error = QStringLiteral("исследование задаётся как ЧТО=ОТ:ДО:ШАГОВ");
        return std::nullopt;
    }
    StudyPlan plan;
    const QStringList what = text.left(equals).split(QLatin1Char('.'));
    bool known = true;
    // The whole list is compared, so a bare "clearance" is told apart from "clearance.CND.front",
    // which has three parts.
    if (what == QStringList{QStringLiteral("clearance")}) {
        plan.kind = StudyKind::Clearance;
    } else if (what == QStringList{QStringLiteral("wear")}) {
        plan.kind = StudyKind::Wear;
    } else if (what.size() == 3 && what[0] == QLatin1String("clearance") && groupOfPrefix(what[1]) &&
               sealNamed(what[2])) {
        plan = {StudyKind::SealClearance, *groupOfPrefix(what[1]), *sealNamed(what[2])};
    } else if (what.size() == 4 && what[0] == QLatin1String("inlet") && groupOfPrefix(what[1]) &&
               sealNamed(what[2]) && what[3] == QLatin1String("p")) {
        plan = {StudyKind::InletPressure, *groupOfPrefix(what[1]), *sealNamed(what[2])};
    } else if (what.size() == 4 && what[0] == QLatin1String("chamber") && groupOfPrefix(what[1]) &&
               what[3] == QLatin1String("p") && parseInteger(what[2])) {
        // Front only fills the place of the seal, which a chamber study does not use. The typed
        // number counts from 1, the index from 0.
        plan = {StudyKind::ChamberPressure, *groupOfPrefix(what[1]), Seal::Front, *parseInteger(what[2]) - 1};
    } else {
        known = false;
    }
    if (!known) {
        error = QStringLiteral("неизвестная величина «%1»; см. --help")
                    .arg(text.left(std::min<qsizetype>(equals, 80)));
        return std::nullopt;
    }
    const auto from = number(range[0]), to = number(range[1]);
    const auto steps = parseInteger(range[2]);
    if (!from || !to || !steps) {
        error = QStringLiteral("ОТ и ДО должны быть числами, ШАГОВ — целым числом");
        return std::nullopt;
    }
    plan.from = *from;
    plan.to = *to;
    plan.steps = *steps;
    if (const auto fault = checkStudy(plan, project)) {
        error = *fault;
        return std::nullopt;
    }
    return plan;
}

double studyValue(const StudyPlan& plan, int step) {
    if (step == plan.steps - 1) return plan.to; // the end of the range exactly
    return plan.from + (plan.to - plan.from) * step / (plan.steps - 1);
}

Project projectAtStudyValue(const Project& project, const StudyPlan& plan, double value) {
    // Each value is applied to a fresh copy of the original, so wear factors do not pile up: a
    // clearance of 0.4 gives 0.6 at 1.5 and 0.8 at 2, not 1.2.
    Project p = project;
    for (Group g : kGroups) {
        ProjectGroup& group = p.groups[int(g)];
        if (!group.present) continue;
        const int total = group.front + group.back;
        switch (plan.kind) {
        case StudyKind::Clearance:
            for (int n = 0; n < total; ++n)
                group.sections[n].Clearance = value;
            break;
        case StudyKind::Wear:
            for (int n = 0; n < total; ++n)
                group.sections[n].Clearance *= value;
            break;
        case StudyKind::SealClearance:
            if (g == plan.group) {
                const auto [first, last] = sealSections(group, plan.seal);
                for (int n = first; n < last; ++n)
                    group.sections[n].Clearance = value;
            }
            break;
        case StudyKind::InletPressure:
            if (g == plan.group) (plan.seal == Seal::Front ? group.frontInlet : group.backInlet).P = value;
            break;
        case StudyKind::ChamberPressure:
            if (g == plan.group && plan.chamber < total) {
                // The pressure alone: what follows the first ";" stays as typed.
                QString& text = group.chambers[plan.chamber];
                const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
                // With 1.5, a text of "1,2;2800" becomes "1,5;2800"; a text without ";" is
                // replaced whole. The comma is fixed here, whatever the locale.
                text = formatGeneral(value, 15, QLatin1Char(',')) +
                       (semicolon < 0 ? QString() : text.mid(semicolon));
            }
            break;
        }
    }
    return p;
}

StudyResult runStudy(const Project& project, const StudyPlan& plan,
                     const std::function<bool(int, int)>& progress) {
    // Lives for the whole run, because each projectResults call puts another project into the
    // shared state.
    const SharedStateGuard guard;
    StudyResult result;
    result.plan = plan;
    for (int step = 0; step < plan.steps; ++step) {
        // A false answer ends the study early; the steps already finished stay in the result.
        if (progress && !progress(step, plan.steps)) break;
        const double value = studyValue(plan, step);
        const RunResults run = projectResults(projectAtStudyValue(project, plan, value));
        std::vector<double> row;
        QStringList names;
        // Per seal: its outermost section's leakage, then each chamber's flow.
        for (Group g : kGroups)
            for (Seal seal : {Seal::Front, Seal::Back}) {
                // Items come from the body outward, so the last match is the outermost. An absent
                // group or a seal without sections has no match and gets no columns.
                const ResultItem* outermost = nullptr;
                for (const ResultItem& item : run.items)
                    if (item.group == g && item.seal == seal && item.section) outermost = &item;
                if (!outermost) continue;
                // The cells are text in the locale's format, so they are parsed with the same
                // separator; one that does not parse becomes NaN instead of shortening the row.
                auto valueOf = [](const QString& text) {
                    const auto v = parseFloat(text, decimalSeparator());
                    return v ? *v : kNaN;
                };
                row.push_back(valueOf(outermost->g));
                names << QStringLiteral("%1: утечка, кг/с")
                             .arg(controlTitle(g, ControlKind::Button, outermost->number,
                                               project.groups[int(g)].front));
                for (const ResultItem& item : run.items)
                    if (item.group == g && item.seal == seal && !item.section) {
                        row.push_back(valueOf(item.g));
                        names << QStringLiteral("%1: расход, кг/с")
                                     .arg(controlTitle(g, ControlKind::Field, item.number, 0));
                    }
            }
        // Names are built at every step but kept from the first: the study changes clearances and
        // pressures, not which groups or sections exist, so the columns stay the same.
        if (result.series.isEmpty()) result.series = names;
        result.values.push_back(value);
        result.points.push_back(std::move(row));
        result.messageCounts.push_back(int(run.messages.size()));
        result.firstMessages << (run.messages.isEmpty() ? QString() : run.messages.first().text);
    }
    // The closing call reports the finished steps, fewer than plan.steps after a stop; its answer
    // is not used.
    if (progress) progress(int(result.values.size()), plan.steps);
    return result;
}

namespace {
QString cellOf(double v) {
    return std::isnan(v) ? QString() : formatResult(v);
}
} // namespace

QByteArray studyCsv(const StudyResult& result) {
    QString text = QStringLiteral("\uFEFF");
    // One column for the value, one per series and two for the messages; the rows below follow the
    // same order.
    text += csvLine(QStringList{result.plan.axisTitle()} + result.series +
                    QStringList{QStringLiteral("Сообщений"), QStringLiteral("Первое сообщение")});
    for (size_t i = 0; i < result.values.size(); ++i) {
        QStringList row{formatEditor(result.values[i])};
        for (double v : result.points[i])
            row << cellOf(v);
        row << QString::number(result.messageCounts[i]) << result.firstMessages[int(i)];
        text += csvLine(row);
    }
    return text.toUtf8();
}

QJsonObject studyJson(const StudyResult& result) {
    QJsonArray steps;
    for (size_t i = 0; i < result.values.size(); ++i) {
        QJsonArray values;
        // Flows go out as text, formatted as in the CSV and empty for NaN, while "value" is a JSON
        // number.
        for (double v : result.points[i])
            values.append(cellOf(v));
        steps.append(QJsonObject{{"value", result.values[i]},
                                 {"values", values},
                                 {"messages", result.messageCounts[i]},
                                 {"firstMessage", result.firstMessages[int(i)]}});
    }
    return QJsonObject{{"what", result.plan.what()},
                       {"axis", result.plan.axisTitle()},
                       {"from", result.plan.from},
                       {"to", result.plan.to},
                       {"series", QJsonArray::fromStringList(result.series)},
                       {"steps", steps}};
}
