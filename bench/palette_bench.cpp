// Benchmarks of the palette subsystem.
#include <benchmark/benchmark.h>
