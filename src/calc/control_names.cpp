/*
 * Builds control names from a group's prefix, a kind and a number, and finds the group again by a
 * case-blind search.
 */
#include "calc/control_names.h"

QString controlName(Group group, ControlKind kind, int n) {
    QString name = QLatin1String(groupPrefix(group));
    name += kind == ControlKind::Button ? QLatin1String("Btn") : QLatin1String("Edit");
    if (n >= 0) name += QString::number(n);
    return name;
}

std::optional<Group> findGroupInName(const QString& name) {
    const QString upper = name.toUpper();
    // A later match overwrites an earlier one, so the last in kGroups order wins.
    std::optional<Group> found;
    // Each test on its own, in this order; a generated name holds exactly one prefix.
    for (Group g : kGroups)
        if (upper.contains(QLatin1String(groupPrefix(g)))) found = g;
    return found;
}

Group groupOfName(const QString& name) {
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("CND"))) return Group::CND;
    if (upper.contains(QLatin1String("CSD"))) return Group::CSD;
    // A name without any prefix ends here too.
    return Group::CVD;
}
