// Benchmarks of the scroller subsystem.
#include <benchmark/benchmark.h>
