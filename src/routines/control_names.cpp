/*
 * Makes a control's name from its group, kind and number, finds the group again from a name, and
 * words the Russian titles of controls and result cells. Names grow from groupPrefix and are kept
 * per thread. The lookups differ in strictness: an exact prefix, a mention in any case, or a
 * mention with a fallback. Numbers arrive counted from 0 and titles show them from 1.
 */
#include "routines/control_names.h"

#include "routines/grid_layout.h"

#include <array>
#include <vector>

namespace {
QString buildName(Group group, ControlKind kind, int n) {
    QString name = QLatin1String(groupPrefix(group));
    name += kind == ControlKind::Button ? QLatin1String("Btn") : QLatin1String("Edit");
    if (n >= 0) name += QString::number(n);
    return name;
}
} // namespace

QString controlName(Group group, ControlKind kind, int n) {
    // Runs and their results ask for the same names again and again: each is made once.
    constexpr int kCached = 256;
    // Keeps negative numbers out of the index below and bounds each list at 256 names; other
    // numbers are built afresh on each call.
    if (n < 0 || n >= kCached) return buildName(group, kind, n);
    // One cache per thread, so filling it needs no lock.
    thread_local std::array<std::vector<QString>, 6> made;
    // Two slots a group, one for each kind: the six slots hold as long as Group runs 0 to 2 and
    // ControlKind 0 to 1.
    std::vector<QString>& list = made[int(group) * 2 + int(kind)];
    // Fills every number up to n, so that a name's place in the list stays equal to its number.
    while (int(list.size()) <= n)
        list.push_back(buildName(group, kind, int(list.size())));
    return list[n];
}

std::optional<Group> groupOfPrefix(const QString& text) {
    for (Group g : kGroups)
        if (text == QLatin1String(groupPrefix(g))) return g;
    return std::nullopt;
}

// There is no early return: if a name mentions several prefixes, the last one in kGroups order
// wins.
std::optional<Group> findGroupInName(const QString& name) {
    const QString upper = name.toUpper();
    std::optional<Group> found;
    // Each test on its own, in this order; a generated name holds exactly one prefix.
    for (Group g : kGroups)
        if (upper.contains(QLatin1String(groupPrefix(g)))) found = g;
    return found;
}

// Gives a group for any text, even an empty one, so a caller that must notice an unknown name
// needs findGroupInName.
Group groupOfName(const QString& name) {
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("CND"))) return Group::CND;
    if (upper.contains(QLatin1String("CSD"))) return Group::CSD;
    return Group::CVD;
}

// With frontCount 3, section n = 3 is the first of the back seal and is titled "отсек 4".
QString controlTitle(Group group, ControlKind kind, int n, int frontCount) {
    if (n < 0) return groupTitle(group) + QStringLiteral(": состояние пара перед уплотнениями");
    if (kind == ControlKind::Field) return QStringLiteral("%1, камера %2").arg(groupTitle(group)).arg(n + 1);
    return QStringLiteral("%1, %2, отсек %3")
        .arg(groupTitle(group), sealTitle(n < frontCount ? Seal::Front : Seal::Back))
        .arg(n + 1);
}

QString gridTitle(Group group, Seal seal) {
    return QStringLiteral("%1, %2: результаты").arg(groupTitle(group), sealTitle(seal));
}

// For the front seal with frontCount 3, column 2 is section 2 ("отсек 3") and column 1 is chamber
// 2 ("камера 3").
QString resultCellTitle(Group group, Seal seal, int column, int row, int frontCount, int sealCount) {
    const QString what = row == 0 ? QStringLiteral("Z, число гребней") : QStringLiteral("G, расход, кг/с");
    if (column == 0) return what;
    const GridLayout grid{seal, frontCount, sealCount};
    return QStringLiteral("%1, %2").arg(
        what, controlTitle(group, grid.isSectionColumn(column) ? ControlKind::Button : ControlKind::Field,
                           grid.itemOf(column), frontCount));
}

QString leakageModelTitle(LeakageModel model) {
    switch (model) {
    case LeakageModel::Critical:
        return QStringLiteral("с учётом критического режима");
    case LeakageModel::Smooth:
        return QStringLiteral("с плавным запиранием");
    default:
        return QStringLiteral("по методике");
    }
}
