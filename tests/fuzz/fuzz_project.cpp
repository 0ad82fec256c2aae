// Any bytes given to the project reader: never a crash, a hang or a leak; what it accepts it
// writes back and reads again to the same project. A project with a gland system is solved and
// computed too, on any values the reader lets through.
#include "calc/gland.h"
#include "calc/turbine_run.h"
#include "format/project_file.h"
#include "network/gland_solve.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ProjectReadResult r = parseProject(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!r.project) {
        if (r.error.isEmpty()) std::abort();
        return 0;
    }
    const QByteArray written = writeProject(*r.project);
    const ProjectReadResult again = parseProject(written);
    if (!again.project || writeProject(*again.project) != written) std::abort();
    // Small networks only, so that each input stays quick under the sanitizers.
    std::size_t chambers = 0;
    for (const ProjectGroup& g : r.project->groups)
        if (g.present) chambers += g.chambers.size();
    if (chambers <= 24 && hasGlandSystem(*r.project)) {
        Project solved = *r.project;
        const GlandSolution s = solveGland(solved);
        if (s.converged != s.messages.empty()) std::abort(); // a failure always says why
        applyGlandSolution(solved, s);
        (void)runProject(solved);
    }
    return 0;
}
