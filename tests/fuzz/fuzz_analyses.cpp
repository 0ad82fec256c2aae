// Any project the reader takes, through the analyses on it: the load cases, a tolerance run of two
// samples and a fit stopped after a few iterations. Never a crash, a hang or a leak; every row of
// the samples' file stands under the heading's names; a converged answer holds only numbers.
#include "calc/gland.h"
#include "network/gland_solve.h"
#include "analyses/cases.h"
#include "analyses/diagnosis.h"
#include "format/project_file.h"
#include "analyses/tolerance.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
void requireNumbers(const GlandSolution& s) {
    if (!s.converged) return;
    for (const GlandSealFlows& f : s.seals)
        for (const double v : {f.outward, f.inward, f.air, f.toHall})
            if (!std::isfinite(v)) std::abort();
    for (const GlandHeaderState& h : s.headers) {
        for (const double v : {h.supply, h.intake, h.source, h.spill, h.spray, h.air})
            if (!std::isfinite(v)) std::abort();
        // A condenser gives off vapour, never takes it in.
        if (h.condenser && (!std::isfinite(h.condenser->volume) || h.condenser->vapour < -1e-12)) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ProjectReadResult r = parseProject(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!r.project || !hasGlandSystem(*r.project)) return 0;
    Project p = *r.project;
    // Small inputs only, so that each stays quick under the sanitizers.
    std::size_t chambers = 0;
    for (const ProjectGroup& g : p.groups)
        if (g.present) chambers += g.chambers.size();
    if (chambers > 24 || p.cases.size() > 3 || p.measurements.size() > 8) return 0;
    if (!p.cases.empty())
        for (const CaseResult& c : runCases(p).cases)
            requireNumbers(c.solution);
    if (p.tolerances && !toleranceFault(*p.tolerances, p)) {
        Tolerances t = *p.tolerances;
        t.samples = 2;
        int heading = -1;
        const ToleranceResult result = runTolerance(p, t, [&](const QByteArray& piece) {
            for (const QByteArray& line : piece.split('\n')) {
                if (line.trimmed().isEmpty()) continue;
                const int cells = int(line.count(';'));
                if (heading < 0)
                    heading = cells;
                else if (cells != heading)
                    std::abort();
            }
        });
        if (result.solved + result.failed != t.samples) std::abort();
    }
    if (!diagnosisFault(p)) {
        const DiagnosisResult fit = runDiagnosis(p, [](int iteration) { return iteration < 3; });
        if (fit.converged)
            for (const FittedParameter& f : fit.parameters)
                if (!std::isfinite(f.value)) std::abort();
    }
    return 0;
}
