/*
 * Holds the band count as a process-wide atomic; 0 means one band per core, at most 8 and at least
 * 1.
 */
#include "model/row_bands.h"

#include <atomic>

namespace {

std::atomic<int> threadCount{0}; // 0: the default

int DefaultThreadCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8u));
}

} // namespace

void SetFilterThreadCount(int count) {
    threadCount = std::clamp(count, 0, 8);
}

int FilterThreadCount() {
    const int count = threadCount;
    return count > 0 ? count : DefaultThreadCount();
}
