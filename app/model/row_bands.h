// Work on large images split into bands of rows, one thread per band. The
// filters, the binary-layer operations and the intensity sampling share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

// The number of bands large images are split into (default: the cores the
// machine has, at most 8). Results do not depend on it; tests and benchmarks
// set it.
void SetFilterThreadCount(int count);
int FilterThreadCount();

// Runs `run(workspace, firstRow, endRow)` over bands of output rows that
// together cover 0 .. height - 1. Every band's workspace is made by `make()`
// in the calling thread before anything runs, so running out of memory
// (std::bad_alloc) happens before a single byte is written. Images below a
// few megabytes run as one band. Returns the workspaces, band by band.
template <typename Make, typename Run>
auto RunInRowBands(int height, std::size_t bytesPerRow, Make make, Run run) {
    constexpr std::size_t SmallImageBytes = std::size_t(1) << 21;
    constexpr int MinimumBandRows = 32;
    int bands = FilterThreadCount();
    if (static_cast<std::size_t>(height) * bytesPerRow < SmallImageBytes)
        bands = 1;
    bands = std::max(1, std::min(bands, height / MinimumBandRows));
    using Workspace = decltype(make());
    std::vector<Workspace> workspaces;
    workspaces.reserve(bands);
    for (int b = 0; b < bands; ++b)
        workspaces.push_back(make());
    auto bandStart = [&](int b) { return static_cast<int>(int64_t(height) * b / bands); };
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b) {
        try {
            threads.emplace_back([&, b] { run(workspaces[b], bandStart(b), bandStart(b + 1)); });
        } catch (const std::exception&) {
            // No thread to be had: the band runs here instead.
            run(workspaces[b], bandStart(b), bandStart(b + 1));
        }
    }
    run(workspaces[0], 0, bandStart(1));
    for (std::thread& thread : threads)
        thread.join();
    return workspaces;
}
