// One F5 over the largest turbine the wizard's arrows allow: three double-flow groups with 15
// chambers per seal (90 sections), every value valid; headless, in the real window, and as one step
// of a study.
#include "calc/control_names.h"
#include "calc/group_run.h"
#include "calc/memory_scheme.h"
#include "calc/messages.h"
#include "project/batch.h"
#include "project/study.h"
#include "scheme/form2.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {
constexpr int kChambers = 15;

QString chamberText(int n) {
    const int k = n % kChambers; // pressures fall outward in both seals
    return QStringLiteral("%1;%2;0").arg(28 - 1.7 * k).arg(450 - 10 * k);
}

void largestTurbine() {
    resetSharedState();
    Turbine = std::make_shared<TTurbine>();
    for (Group g : kGroups) {
        auto c = std::make_unique<TTwoFlowCylinder>();
        c->CamerEnd = kChambers;
        groupCylinder(*Turbine, g) = std::move(c);
        TSealGeometry geometry;
        geometry.KY = 1.2;
        geometry.MuY = 0.75;
        geometry.ShaftDiameter = 450;
        geometry.Clearance = 0.4;
        geometry.FinCount = 12;
        groupSeals(g).assign(2 * kChambers, geometry);
        FrontInlet[int(g)] = BackInlet[int(g)] = {30, 460, 0};
    }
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

void BM_F5_window(benchmark::State& state) {
    largestTurbine();
    Form2 form;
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

// One study step: the project with the varied value in place, computed as F5 would, its results read.
void BM_study_step(benchmark::State& state) {
    largestTurbine();
    const Project project = projectFromModel([](Group, int n) { return chamberText(n); });
    StudyPlan plan;
    plan.kind = StudyKind::Wear;
    plan.from = 0.5;
    plan.to = 2;
    plan.steps = 1000;
    const SharedStateGuard guard;
    int step = 0;
    for (auto _ : state) {
        const RunResults r =
            projectResults(projectAtStudyValue(project, plan, studyValue(plan, step++ % plan.steps)));
        if (!r.messages.isEmpty()) state.SkipWithError("the step showed messages");
        benchmark::DoNotOptimize(r.items.size());
    }
}
} // namespace

BENCHMARK(BM_study_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_F5_headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_F5_window)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
