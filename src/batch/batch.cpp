/*
 * Runs the calculation once per call and reshapes what it returns. For JSON the messages come
 * first, then the groups: arrows are read straight from the result's section and chamber arrays,
 * while each seal's two rows pass through the column mapping of GridLayout. The table for CSV and
 * reports hands the project and a run of its own to turbineResults instead. Grid numbers leave as
 * formatted text, and an empty string stands for a cell without a value.
 */
#include "batch/batch.h"

#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"

#include <QJsonArray>

namespace {
QString flowName(FlowMark mark) {
    switch (mark) {
    case FlowMark::Right:
        return QStringLiteral("right");
    case FlowMark::Left:
        return QStringLiteral("left");
    default:
        return QStringLiteral("none");
    }
}

// Columns 1 .. 2N of a seal's result grid as the window shows them after F5: in row 0 the fin
// counts of the stored sections, in row 1 the run's flows.
QJsonArray gridRow(const ProjectGroup& group, const GroupResult& result, const GridLayout& grid, int row) {
    QJsonArray cells;
    for (int column = 1; column < grid.columns(); ++column) {
        const int item = grid.itemOf(column);
        std::optional<double> value;
        if (row == 0) {
            // The bounds check comes first because `stored` may be shorter than the list of
            // sections; such a section, like one not stored, leaves its cell empty.
            if (grid.isSectionColumn(column) && item < int(group.stored.size()) && group.stored[item])
                value = group.sections[item].FinCount;
        } else if (grid.isSectionColumn(column)) {
            if (result.sections[item].computed) value = result.sections[item].g;
        } else {
            value = result.chambers[item].flow;
        }
        // A cell is appended even without a value, so column c stays at array index c − 1.
        cells.append(value ? formatResult(*value) : QString());
    }
    return cells;
}
} // namespace

QJsonObject computeProject(const Project& project) {
    const TurbineResult run = runProject(project);
    QJsonArray messages, details;
    // Both arrays grow together, so messageDetails[i] describes messages[i]. Chambers and sections
    // are counted from 1 there: index 2 is written as 3, and a negative index becomes null.
    for (const ResultMessage& m : run.messages) {
        messages.append(m.text);
        // Where each message points, and the list's text of it.
        details.append(QJsonObject{{"group", QLatin1String(groupPrefix(m.group))},
                                   {"seal", m.seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back")},
                                   {"chamber", m.chamber >= 0 ? QJsonValue(m.chamber + 1) : QJsonValue()},
                                   {"section", m.section >= 0 ? QJsonValue(m.section + 1) : QJsonValue()},
                                   {"text", messageListText(project, m)}});
    }

    QJsonArray groups;
    int index = 0;
    for (const GroupResult& r : run.groups) {
        const ProjectGroup& group = project.group(r.group);
        QJsonArray sectionArrows, chamberArrows;
        // One loop fills both arrow arrays, so the result needs at least as many chambers as
        // sections.
        for (size_t n = 0; n < r.sections.size(); ++n) {
            sectionArrows.append(r.sections[n].computed ? flowName(r.sections[n].mark)
                                                        : QStringLiteral("none"));
            const auto& mark = r.chambers[n].mark;
            chamberArrows.append(!mark                        ? QStringLiteral("none")
                                 : *mark == ChamberMark::Down ? QStringLiteral("down")
                                                              : QStringLiteral("up"));
        }
        auto seal = [&](Seal s) {
            const GridLayout grid = GridLayout::of(s, r.front, r.back);
            QJsonObject o{{"Z", gridRow(group, r, grid, 0)}, {"G", gridRow(group, r, grid, 1)}};
            // The key is absent under the method's own model; under the others an empty array
            // means that nothing chokes.
            if (project.leakageModel != LeakageModel::Method) {
                QJsonArray choked;
                // These are indexes from 0 into the group's sections, the same as in
                // sectionArrows.
                for (int n = grid.first(); n < grid.first() + grid.count; ++n)
                    if (r.sections[n].choked) choked.append(n);
                o["choked"] = choked;
            }
            return o;
        };
        groups.append(QJsonObject{{"group", QLatin1String(groupPrefix(r.group))},
                                  {"gridIndex", index++},
                                  {"front", seal(Seal::Front)},
                                  {"back", seal(Seal::Back)},
                                  {"sectionArrows", sectionArrows},
                                  {"chamberArrows", chamberArrows}});
    }
    return QJsonObject{{"groups", groups}, {"messages", messages}, {"messageDetails", details}};
}

RunResults projectResults(const Project& project) {
    return turbineResults(project, runProject(project));
}
