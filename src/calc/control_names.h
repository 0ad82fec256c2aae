#pragma once
// Names of the scheme's controls: the group prefix, "Btn" or "Edit", and the number.
#include "model/turbine.h"

#include <QString>
#include <optional>

enum class ControlKind { Button, Field };

// n < 0 gives the group button's name ("CNDBtn").
QString controlName(Group group, ControlKind kind, int n = -1);

// The group a name mentions, looking for "CND", "CSD", "CVD" in any case; nullopt when none.
std::optional<Group> findGroupInName(const QString& name);
// As the calculation chooses: "CND", else "CSD", else CVD.
Group groupOfName(const QString& name);
