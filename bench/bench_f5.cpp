// One F5 over the largest turbine the wizard's arrows allow: three double-flow groups with 15
// chambers per seal (90 sections), every value valid; headless (through the scheme routines and
// on the typed project), in the real window, and as the steps of a study.
#include "calc/gland.h"
#include "calc/messages.h"
#include "calc/turbine_run.h"
#include "model/shared_view.h"
#include "network/gland_solve.h"
#include "batch/batch.h"
#include "analyses/cases.h"
#include "analyses/diagnosis.h"
#include "format/project_file.h"
#include "analyses/study.h"
#include "analyses/tolerance.h"
#include "routines/control_names.h"
#include "routines/group_run.h"
#include "routines/memory_scheme.h"
#include "window/form2.h"

#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace {
constexpr int kChambers = 15;

QString chamberText(int n) {
    const int k = n % kChambers; // pressures fall outward in both seals
    return QStringLiteral("%1;%2;0").arg(28 - 1.7 * k).arg(450 - 10 * k);
}

// The turbine, its chamber texts typed, and the shared state showing it.
Project largestTurbine() {
    Project project;
    for (Group g : kGroups) {
        ProjectGroup& group = project.group(g);
        group.present = true;
        group.flow = FlowType::Double;
        group.front = group.back = kChambers;
        TSealGeometry geometry;
        geometry.KY = 1.2;
        geometry.MuY = 0.75;
        geometry.ShaftDiameter = 450;
        geometry.Clearance = 0.4;
        geometry.FinCount = 12;
        group.sections.assign(2 * kChambers, geometry);
        group.stored.assign(2 * kChambers, false);
        group.chambers.resize(2 * kChambers);
        for (int n = 0; n < 2 * kChambers; ++n)
            group.chambers[n].text = chamberText(n);
        group.frontInlet = group.backInlet = {30, 460, std::nullopt};
    }
    writeSharedState(project);
    return project;
}

void BM_F5_headless(benchmark::State& state) {
    largestTurbine();
    MemoryScheme scheme;
    for (Group g : kGroups)
        for (int n = 0; n < 2 * kChambers; ++n)
            scheme.fields[controlName(g, ControlKind::Field, n)] = chamberText(n);
    int messages = 0;
    const auto previous = setMessageHandler([&](MessageKind, const QString&) { ++messages; });
    for (auto _ : state)
        RecalculateAll(scheme);
    setMessageHandler(previous);
    if (messages) state.SkipWithError("the run showed messages");
}

// The same run on the typed project, as the window's F5 and the batch tool compute it.
void BM_F5_typed(benchmark::State& state) {
    const Project project = largestTurbine();
    for (auto _ : state) {
        const TurbineResult run = runProject(project);
        if (!run.messages.empty()) state.SkipWithError("the run showed messages");
        benchmark::DoNotOptimize(run.groups.data());
    }
}

// The same turbine with a full gland system: in every seal the outermost chamber on the suction
// header, the next on the sealing-steam header, chamber 5 of the ЦВД and chamber 9 of the ЦСД seals
// on a free header between them, every other chamber closed.
Project glandTurbine() {
    Project project = largestTurbine();
    project.headers = {{"seal", "Коллектор уплотняющего пара", false, 1.03, 150, std::nullopt},
                       {"suction", "Отсос", false, 0.97, std::nullopt, std::nullopt},
                       {"link", "Перепуск", true, std::nullopt, std::nullopt, std::nullopt}};
    for (Group g : kGroups)
        for (int n = 0; n < 2 * kChambers; ++n) {
            ChamberNode& c = project.group(g).chambers[n];
            const int k = n % kChambers;
            c.connection = ChamberConnection::Header;
            if (k == kChambers - 1)
                c.header = "suction";
            else if (k == kChambers - 2)
                c.header = "seal";
            else if ((g == Group::CVD && k == 4) || (g == Group::CSD && k == 8))
                c.header = "link";
            else
                c.connection = ChamberConnection::Closed;
        }
    return project;
}

void BM_gland_solve(benchmark::State& state) {
    const Project project = glandTurbine();
    for (auto _ : state) {
        const GlandSolution s = solveGland(project);
        if (!s.converged) state.SkipWithError("the solve found no solution");
        benchmark::DoNotOptimize(s.chambers.data());
    }
}

// A warm solve: the same turbine with every inlet pressure 1 % lower, started from the solution
// of the turbine as it stands (a neighbouring load case or study step).
void BM_gland_solve_warm(benchmark::State& state) {
    const Project project = glandTurbine();
    const GlandSolution start = solveGland(project);
    Project neighbour = project;
    for (Group g : kGroups) {
        neighbour.group(g).frontInlet.p *= 0.99;
        neighbour.group(g).backInlet.p *= 0.99;
    }
    for (auto _ : state) {
        const GlandSolution s = solveGland(neighbour, &start);
        if (!s.converged) state.SkipWithError("the solve found no solution");
        benchmark::DoNotOptimize(s.chambers.data());
    }
}

// What --solve and Ctrl+F5 do: the solve, its states written in, and F5 over them.
void BM_gland_solve_and_F5(benchmark::State& state) {
    const Project project = glandTurbine();
    for (auto _ : state) {
        Project solved = project;
        applyGlandSolution(solved, solveGland(project));
        const TurbineResult run = runProject(solved);
        if (!run.messages.empty()) state.SkipWithError("the run showed messages");
        benchmark::DoNotOptimize(run.groups.data());
    }
}

// The load-case example's plant layout at its first case: the LP branch drawing on the sealing
// header through a desuperheater, and the same network with the branch fed at 150 °C from a state
// of its own instead (no draw between headers, no spray). The first must stay within 1.5× the second.
Project plantExample(bool branched) {
    const auto read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    Project project = projectForCase(*read.project, read.project->cases.front());
    project.cases.clear();
    if (!branched)
        for (GlandHeader& h : project.headers)
            if (!h.from.isEmpty()) {
                h.from.clear();
                h.desuperheater.reset();
                h.t = 150;
            }
    return project;
}

void glandExample(benchmark::State& state, bool branched) {
    const Project project = plantExample(branched);
    for (auto _ : state) {
        const GlandSolution s = solveGland(project);
        if (!s.converged) state.SkipWithError("the solve found no solution");
        benchmark::DoNotOptimize(s.chambers.data());
    }
}
void BM_gland_example_branched(benchmark::State& state) {
    glandExample(state, true);
}
void BM_gland_example_plain(benchmark::State& state) {
    glandExample(state, false);
}

// 1000 steps of `--vary wear=0.5:2:1000 --solve` over that turbine, on every core.
void BM_study_solved(benchmark::State& state) {
    const Project project = glandTurbine();
    StudyPlan plan;
    plan.kind = StudyKind::Wear;
    plan.from = 0.5;
    plan.to = 2;
    plan.steps = 1000;
    plan.solve = true;
    for (auto _ : state) {
        const StudyResult r = runStudy(project, plan);
        for (int m : r.messageCounts)
            if (m) state.SkipWithError("a step found no solution");
        benchmark::DoNotOptimize(r.points.size());
    }
}

// N load cases of that turbine, from 30 % to 100 %: the inlet pressures scaled with the load. The
// time per case must not grow with N (the cases are never copied with each case).
void BM_cases(benchmark::State& state) {
    Project project = glandTurbine();
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        LoadCase c;
        c.name = QString::number(i);
        c.load = 30 + 70.0 * i / count;
        for (Group g : kGroups)
            for (Seal seal : {Seal::Front, Seal::Back})
                c.inlets.push_back({g, seal, {30 * *c.load / 100, std::nullopt, std::nullopt}});
        project.cases.push_back(c);
    }
    for (auto _ : state) {
        const CasesResult r = runCases(project);
        if (!r.allConverged()) state.SkipWithError("a case found no solution");
        benchmark::DoNotOptimize(r.cases.data());
    }
}

// Tolerance bands: 10⁴ samples of that turbine's gland solve (clearance ±15 %, wear 1-1,5, µy ±10 %,
// ky ±5 %), and 2000 samples of the load-case example over the project and all its cases; each
// goal is 2 s on two cores.
Tolerances benchTolerances(int samples) {
    Tolerances t;
    t.samples = samples;
    t.clearance = ToleranceWidth{0.15, false};
    t.wearMin = 1.0;
    t.wearMax = 1.5;
    t.muY = 0.1;
    t.kY = 0.05;
    return t;
}

void BM_tolerance_turbine(benchmark::State& state) {
    const Project project = glandTurbine();
    const Tolerances t = benchTolerances(int(state.range(0)));
    for (auto _ : state) {
        const ToleranceResult r = runTolerance(project, t);
        if (r.failed * 2 > r.samples) state.SkipWithError("most samples found no solution");
        benchmark::DoNotOptimize(r.outputs.data());
    }
}

void BM_tolerance_example(benchmark::State& state) {
    const auto read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"));
    const Tolerances t = benchTolerances(int(state.range(0)));
    for (auto _ : state) {
        const ToleranceResult r = runTolerance(*read.project, t);
        if (r.failed * 2 > r.samples) state.SkipWithError("most samples found no solution");
        benchmark::DoNotOptimize(r.outputs.data());
    }
}

// Six wear factors fitted to twenty measurements over the five load cases of the largest example.
void BM_diagnosis_example(benchmark::State& state) {
    const auto read = readProjectFile(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"));
    for (auto _ : state) {
        const DiagnosisResult r = runDiagnosis(*read.project);
        if (!r.converged) state.SkipWithError("the fit did not converge");
        benchmark::DoNotOptimize(r.parameters.data());
    }
}

void BM_F5_window(benchmark::State& state) {
    Form2 form;
    form.showProject(largestTurbine());
    form.setGeometry(0, 0, 2600, 900);
    form.show();
    for (Group g : kGroups)
        for (int n = 0; n < 2 * kChambers; ++n)
            form.findChild<QLineEdit*>(controlName(g, ControlKind::Field, n))->setText(chamberText(n));
    int messages = 0;
    const auto previous = setMessageHandler([&](MessageKind, const QString&) { ++messages; });
    for (auto _ : state) {
        form.FormKeyDown(116, {}); // F5
        form.repaint();
    }
    setMessageHandler(previous);
    if (messages) state.SkipWithError("the run showed messages");
}

// A study of 1000 steps as the window and the batch tool run it; the time per step is the counter.
void studySteps(benchmark::State& state, int threads) {
    const Project project = largestTurbine();
    StudyPlan plan;
    plan.kind = StudyKind::Wear;
    plan.from = 0.5;
    plan.to = 2;
    plan.steps = 1000;
    const int previous = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    for (auto _ : state) {
        const StudyResult r = runStudy(project, plan);
        for (int m : r.messageCounts)
            if (m) state.SkipWithError("a step showed messages");
        benchmark::DoNotOptimize(r.points.size());
    }
    QThreadPool::globalInstance()->setMaxThreadCount(previous);
    state.counters["per_step"] = benchmark::Counter(
        double(plan.steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_study_one_core(benchmark::State& state) {
    studySteps(state, 1);
}
void BM_study_all_cores(benchmark::State& state) {
    studySteps(state, QThread::idealThreadCount());
}
} // namespace

BENCHMARK(BM_study_one_core)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_study_all_cores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_F5_headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_F5_typed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_F5_window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gland_solve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gland_example_branched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gland_example_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gland_solve_warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gland_solve_and_F5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_study_solved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tolerance_turbine)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_tolerance_example)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_diagnosis_example)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cases)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
