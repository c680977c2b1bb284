// Heap allocations made so far by the benchmark binary (its operator new is
// replaced in engine_bench.cpp to count them).
#pragma once

#include <cstddef>

namespace prowl::bench {

std::size_t allocationCount();

}  // namespace prowl::bench
