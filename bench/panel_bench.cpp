// Benchmarks of the panel subsystem.
#include <benchmark/benchmark.h>
