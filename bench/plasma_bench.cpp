// Frame time of the plasma next to memset and memcpy of the same bitmap, measured in one run,
// with the ratios printed at the end. Build Release; the figures are for comparison only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plasma/plasma_engine.h"

namespace {

struct Size {
    int width, height;
};
constexpr Size Sizes[] = {{256, 192}, {480, 270}, {960, 540}, {1920, 1080}};

std::string Key(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

morl::TBitmap MakeBitmap(const Size& size) {
    morl::TBitmap bitmap;
    bitmap.SetSize(size.width, size.height);
    bitmap.SetPixelFormat(morl::TPixelFormat::pf24bit);
    return bitmap;
}

void Plasma(benchmark::State& state, Size size) {
    morl::TBitmap bitmap = MakeBitmap(size);
    morl::PlasmaEngine engine;
    engine.FillPalette();
    engine.StartPlasma(bitmap);
    engine.FillWaveTable(32);
    engine.Level = 128;
    engine.LevelStep = 1;
    for (auto _ : state) {
        engine.RenderPlasmaFrame(bitmap);
        engine.AdvancePhases();
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
        benchmark::ClobberMemory();
    }
}

void Memset(benchmark::State& state, Size size) {
    morl::TBitmap bitmap = MakeBitmap(size);
    int value = 0;
    for (auto _ : state) {
        std::memset(bitmap.ScanLine(0), ++value & 0xFF, bitmap.SizeInBytes());
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
        benchmark::ClobberMemory();
    }
}

void Memcpy(benchmark::State& state, Size size) {
    morl::TBitmap source = MakeBitmap(size);
    morl::TBitmap target = MakeBitmap(size);
    for (auto _ : state) {
        std::memcpy(target.ScanLine(0), source.ScanLine(0), target.SizeInBytes());
        benchmark::DoNotOptimize(target.ScanLine(0));
        benchmark::ClobberMemory();
    }
}

// Keeps each benchmark's time per iteration so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("plasma/" + Key(size)).c_str(), Plasma, size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memset/" + Key(size)).c_str(), Memset, size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memcpy/" + Key(size)).c_str(), Memcpy, size)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-10s %12s %12s %12s %14s %14s\n", "bitmap", "plasma us", "memset us", "memcpy us",
                "plasma/memset", "plasma/memcpy");
    for (const Size& size : Sizes) {
        const double plasma = reporter.nanoseconds["plasma/" + Key(size)];
        const double memset = reporter.nanoseconds["memset/" + Key(size)];
        const double memcpy = reporter.nanoseconds["memcpy/" + Key(size)];
        if (plasma == 0 || memset == 0 || memcpy == 0) continue;
        std::printf("%-10s %12.1f %12.1f %12.1f %14.2f %14.2f\n", Key(size).c_str(), plasma, memset, memcpy,
                    plasma / memset, plasma / memcpy);
    }
    benchmark::Shutdown();
    return 0;
}
