// The one baseline of every frame and view figure (render_bench, frame_bench):
// each pixel of a frame written once from a 64x64 texture through a shade row,
// one fetch, one lookup and one write per pixel. The benchmarks print their
// figures as a ratio to it, measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plainloop {

// One frame of the loop. Out of line, never inlined and aligned to a cache
// line: inlined into its caller, the loop's code moved with whatever code
// surrounded it, and its time moved by up to 40% between builds that changed
// nothing here. Alone and aligned, it lies the same way in every build, so
// the ratios to it follow the code they measure.
[[gnu::noinline, gnu::aligned(64)]] inline void draw_plain_frame(uint8_t* frame, int w, int h,
                                                                 const uint8_t* texture, const uint8_t* row) {
    for (int y = 0; y < h; y++) {
        uint8_t* d = frame + (size_t)y * w;
        for (int x = 0; x < w; x++) d[x] = row[texture[((x & 63) << 6) | (y & 63)]];
    }
}

// Runs the loop over a w x h frame for every iteration of `state`; `shades`
// holds 16 or more rows of 256 entries, stepped through frame by frame.
inline void run(benchmark::State& state, int w, int h, const uint8_t* shades) {
    std::vector<uint8_t> texture(64 * 64);
    for (int i = 0; i < 64 * 64; i++) texture[i] = (uint8_t)(i * 7);
    std::vector<uint8_t> frame((size_t)w * h);
    int shade = 0;
    for (auto _ : state) {
        draw_plain_frame(frame.data(), w, h, texture.data(), shades + 256 * (shade++ & 15));
        benchmark::DoNotOptimize(frame.data());
    }
}

// Keeps the real time per iteration of each benchmark (by its name with its
// arguments, e.g. "BM_PlainLoop/640/480"): the median when the run is
// repeated (--benchmark_repetitions=3), the single run's time otherwise.
class timesreporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& r : reports) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") times[name] = r.GetAdjustedRealTime(), medians[name] = true;
            } else if (!medians[name]) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    // The time of `name`, or 0 when it did not run.
    double time(const std::string& name) const {
        auto t = times.find(name);
        return t == times.end() ? 0.0 : t->second;
    }

private:
    std::map<std::string, bool> medians;
};

}  // namespace plainloop
