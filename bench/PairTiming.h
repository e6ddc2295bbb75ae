#pragma once
// What the drawing benchmarks share: two steps timed apart in each iteration, reported per
// iteration and as the ratio of the first over the second (the reference measured in the
// same run), and a main on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include <chrono>
#include <string>

namespace rvk::bench {

template <class Step, class Reference>
void TimePair(benchmark::State& state, const std::string& stepName,
              const std::string& referenceName, Step step, Reference reference) {
    using Clock = std::chrono::steady_clock;
    double stepSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        step();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[stepName + "_ms"] = n > 0 ? stepSeconds * 1000 / n : 0.0;
    state.counters[referenceName + "_ms"] = n > 0 ? referenceSeconds * 1000 / n : 0.0;
    state.counters["ratio"] = referenceSeconds > 0 ? stepSeconds / referenceSeconds : 0.0;
}

// Text needs a GUI application; no display is.
template <class Application> int RunBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace rvk::bench
