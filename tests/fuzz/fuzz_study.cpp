// Any study argument (WHAT=FROM:TO:STEPS) against a three-group project: never a crash or
// undefined behaviour; an accepted study has every step's value finite and within its range.
#include "analyses/study.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
Project threeGroups() {
    Project project;
    for (ProjectGroup& group : project.groups) {
        group.present = true;
        group.front = 3;
        group.back = 2;
    }
    return project;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Project project = threeGroups();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto plan = parseStudy(text, project, error);
    if (!plan) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    // Steps lie along TO − FROM: rounding may stray by a few units in the last place, no more.
    const double low = std::min(plan->from, plan->to), high = std::max(plan->from, plan->to);
    const double slack = 1e-12 * std::max(std::abs(low), std::abs(high));
    for (int step = 0; step < plan->steps; ++step) {
        const double v = studyValue(*plan, step);
        if (!std::isfinite(v) || v < low - slack || v > high + slack) std::abort();
    }
    return 0;
}
