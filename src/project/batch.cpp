/*
 * Loads a project into the shared turbine state, runs the whole calculation against an in-memory
 * scheme, and hands the outcome back either as JSON or as a table of results. Both entry points
 * take the same path: applyProjectToModel comes first, because run walks the groups of the shared
 * Turbine, and run then fills a BatchRun with the scheme and the messages. The project stays in
 * the shared state afterwards.
 */
#include "project/batch.h"

#include "calc/control_names.h"
#include "calc/group_run.h"
#include "calc/memory_scheme.h"
#include "calc/messages.h"

#include <QJsonArray>
#include <QList>

namespace {
QJsonArray texts(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// A mark other than Right or Left, a tie included, becomes "none".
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
} // namespace

namespace {
struct BatchRun {
    MemoryScheme scheme;
    QList<RunMessage> messages;
};

// The project in the shared state and in an in-memory scheme, computed as F5 computes it.
void run(const Project& project, BatchRun& out) {
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.groups[int(g)];
        out.scheme.setChambers(g, group.chamberTexts());
        // As after storing its geometry: a stored section shows its fin count.
        for (int n = 0; n < int(group.stored.size()); ++n)
            if (group.stored[n])
                WriteResultCell(out.scheme, n, groupPosition(Turbine.get(), g) - 1,
                                groupCylinder(Turbine.get(), g), group.sections[n].FinCount, 0, 0);
    }
    // Installed only after the fin counts are written, so the list holds what the calculation
    // itself reports. The lambda refers to the caller's out, so the previous handler has to be put
    // back before run returns. messageContext() is read as each message arrives, not after the
    // run.
    const MessageHandler previous = setMessageHandler([&](MessageKind, const QString& text) {
        out.messages.append({messageContext(), text});
    });
    runGuarded([&] { RecalculateAll(out.scheme); });
    setMessageHandler(previous);
}
} // namespace

RunResults projectResults(const Project& project) {
    applyProjectToModel(project);
    BatchRun batch;
    run(project, batch);
    const RunMarks marks{batch.scheme.sectionMarks, batch.scheme.chamberMarks, batch.scheme.chokedSections};
    return readResults(batch.scheme, marks, batch.messages, project.leakageModel);
}

QJsonObject computeProject(const Project& project) {
    applyProjectToModel(project);
    BatchRun batch;
    run(project, batch);
    const MemoryScheme& scheme = batch.scheme;
    QJsonArray messages;
    for (const RunMessage& m : batch.messages)
        messages.append(m.text);

    QJsonArray groups;
    for (Group g : presentGroups(Turbine.get())) {
        const int index = groupPosition(Turbine.get(), g) - 1;
        const int chambers = sectionCount(groupCylinder(Turbine.get(), g));
        QJsonArray sectionArrows, chamberArrows;
        // Sections and chambers share the count and the Field name of n, so one key serves both
        // mark tables. A section without a mark gives "none", a chamber without one gives "up".
        for (int n = 0; n < chambers; ++n) {
            const QString field = controlName(g, ControlKind::Field, n);
            sectionArrows.append(scheme.sectionMarks.contains(field)
                                     ? flowName(scheme.sectionMarks.value(field))
                                     : QStringLiteral("none"));
            chamberArrows.append(scheme.chamberMarks.value(field, ChamberMark::Up) == ChamberMark::Down
                                     ? QStringLiteral("down")
                                     : QStringLiteral("up"));
        }
        const int F = frontCount(groupCylinder(Turbine.get(), g));
        auto seal = [&](Seal s) {
            QJsonObject o{{"Z", texts(scheme.row(s, index, 0))}, {"G", texts(scheme.row(s, index, 1))}};
            if (project.leakageModel == LeakageModel::Critical) {
                QJsonArray choked;
                // Section numbers run through the whole group, so the back seal goes on from F:
                // with F = 3 and 5 sections, front tests 0 to 2 and back 3 to 4. A section absent
                // from chokedSections counts as not choked.
                for (int n = s == Seal::Front ? 0 : F; n < (s == Seal::Front ? F : chambers); ++n)
                    if (scheme.chokedSections.value(controlName(g, ControlKind::Field, n))) choked.append(n);
                o["choked"] = choked;
            }
            return o;
        };
        groups.append(QJsonObject{{"group", QLatin1String(groupPrefix(g))},
                                  {"gridIndex", index},
                                  {"front", seal(Seal::Front)},
                                  {"back", seal(Seal::Back)},
                                  {"sectionArrows", sectionArrows},
                                  {"chamberArrows", chamberArrows}});
    }
    return QJsonObject{{"groups", groups}, {"messages", messages}};
}
