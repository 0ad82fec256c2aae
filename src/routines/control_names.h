#pragma once
// Names of the scheme's controls: the group prefix, "Btn" or "Edit", and the number.
#include "model/project.h"
#include "model/turbine.h"
#include "routines/scheme_port.h"

#include <QString>
#include <optional>

enum class ControlKind { Button, Field };

// n < 0 gives the group button's name ("CNDBtn").
QString controlName(Group group, ControlKind kind, int n = -1);

// The group whose prefix the text is exactly ("CND", "CSD", "CVD"); nullopt otherwise.
std::optional<Group> groupOfPrefix(const QString& text);
// The group a name mentions, looking for "CND", "CSD", "CVD" in any case; nullopt when none.
std::optional<Group> findGroupInName(const QString& name);
// As the calculation chooses: "CND", else "CSD", else CVD.
Group groupOfName(const QString& name);

// The engineer's names for the scheme's controls, as tooltips and assistive technology give them;
// numbers count from 1 over the whole group, as the messages do.
// "ЦНД, переднее уплотнение, отсек 3", "ЦНД, камера 3", or for n < 0 the group button's
// "ЦНД: состояние пара перед уплотнениями". `frontCount` tells the seal of section n.
QString controlTitle(Group group, ControlKind kind, int n, int frontCount);
QString gridTitle(Group group, Seal seal); // "ЦНД, переднее уплотнение: результаты"
// "по методике", "с учётом критического режима", "с плавным запиранием"
QString leakageModelTitle(LeakageModel model);
// A result cell: what its row holds and which section or chamber its column stands under.
QString resultCellTitle(Group group, Seal seal, int column, int row, int frontCount, int sealCount);
