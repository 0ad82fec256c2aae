// Speed of the three property operations over a fixed mix of seal states.
#include "steam/wsp.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {
// The seal sample shared by the benchmarks; x stays 0 for a single-phase state, which is how the
// wet ones are told apart later.
struct State {
    double p, T, x;
};

// p 0.05 .. 250 bar, T 50 .. 600 °C; three single-phase states to one wet one (x 0.02 .. 0.98).
std::vector<State> sealStates() {
    // A fixed seed gives the same states on each run, so timings can be compared.
    std::mt19937 random(42);
    // Pressure is drawn evenly in its logarithm, so low pressures are as well covered as high
    // ones.
    std::uniform_real_distribution<double> logP(std::log(0.05e5), std::log(250e5)), T(323.15, 873.15),
        x(0.02, 0.98);
    std::vector<State> states;
    while (states.size() < 4096) {
        const double p = std::exp(logP(random));
        if (states.size() % 4 == 3) {
            // Water has no saturation line above about 220.6 bar, so the draw is repeated; the
            // size does not change, and this slot still gets a wet state.
            if (p >= 220e5) continue;
            states.push_back({p, wspTSP(p), x(random)});
        } else {
            states.push_back({p, T(random), 0});
        }
    }
    return states;
}

const std::vector<State>& states() {
    static const std::vector<State> s = sealStates();
    return s;
}

void BM_wspTSP(benchmark::State& bench) {
    size_t i = 0;
    for (auto _ : bench)
        benchmark::DoNotOptimize(wspTSP(states()[i++ & 4095].p));
}

void BM_wspHPTX(benchmark::State& bench) {
    size_t i = 0;
    for (auto _ : bench) {
        const State& s = states()[i++ & 4095];
        benchmark::DoNotOptimize(wspHPTX(s.p, s.T, s.x));
    }
}

template <bool Wet> void BM_wspVPH(benchmark::State& bench) {
    // Filled before the timed loop, so the cost of wspHPTX stays out of the wspVPH figure.
    std::vector<std::pair<double, double>> ph;
    for (const State& s : states())
        if ((s.x > 0) == Wet) ph.emplace_back(s.p, wspHPTX(s.p, s.T, s.x));
    size_t i = 0;
    for (auto _ : bench) {
        const auto& [p, h] = ph[i++ % ph.size()];
        benchmark::DoNotOptimize(wspVPH(p, h));
    }
}
} // namespace

BENCHMARK(BM_wspTSP);
BENCHMARK(BM_wspHPTX);
BENCHMARK(BM_wspVPH<false>)->Name("BM_wspVPH_single_phase");
BENCHMARK(BM_wspVPH<true>)->Name("BM_wspVPH_wet");
