#pragma once

// A benchmark main that runs the registered benchmarks and then prints, for each pair of a
// work and its floor measured in the same run, the ratio of their real times per iteration (the
// median of a benchmark's repetitions where it has them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Pair {
  std::string work;  // a benchmark's name, with "/" and its argument where it has one
  std::string floor;
  double goal = 0;  // the ratio the work should stay within; 0 for a pair shown for comparison
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, their median (reported after them) stands for the benchmark.
      if (run.run_type == Run::RT_Iteration ||
          (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        times[run.run_name.function_name +
              (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

inline int runSideBySide(int argc, char** argv, const std::vector<Pair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Pair& pair : pairs) {
    const auto work = reporter.times.find(pair.work);
    const auto floor = reporter.times.find(pair.floor);
    if (work == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0)
      continue;
    const double ratio = work->second / floor->second;
    if (pair.goal <= 0) {
      std::printf("ratio %s / %s: %.2fx (for comparison)\n", pair.work.c_str(), pair.floor.c_str(),
                  ratio);
      continue;
    }
    std::printf("ratio %s / %s: %.2fx (goal within %.1fx)%s\n", pair.work.c_str(),
                pair.floor.c_str(), ratio, pair.goal, ratio <= pair.goal ? "" : "  NOT MET");
  }
  return 0;
}

}  // namespace bench
