// Order statistics, dates and a busy wait.
#include "numbers_time.h"

#include "utilkit/utilkit.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace utilkit {

int32_t JulianDay(int day, int month, int year) {
    if (year == 0)
        return 0;
    // The classic Julian-day formula (Meeus; Numerical Recipes' julday): the
    // year starts in March so that the leap day comes last.
    int64_t y = year < 0 ? year + 1 : year;
    int64_t m = month + 1;
    if (month <= 2) {
        --y;
        m = month + 13;
    }
    int64_t julian = static_cast<int64_t>(std::floor(365.25 * static_cast<double>(y))) +
                     static_cast<int64_t>(std::floor(30.6001 * static_cast<double>(m))) + day +
                     1720995;
    constexpr int64_t gregorianStart = 15 + 31 * (10 + 12 * 1582);
    if (day + 31 * (month + 12 * int64_t{year}) >= gregorianStart) {
        const int64_t a = y / 100;
        julian += 2 - a + a / 4;
    }
    return static_cast<int32_t>(julian);
}

uint32_t EpochSeconds(int day, int month, int year, int hour, int minute, int second) {
    const auto days = static_cast<uint32_t>(JulianDay(day, month, year));
    const auto epochDays = static_cast<uint32_t>(JulianDay(1, 1, 1970));
    return days * 86400u + static_cast<uint32_t>(hour) * 3600u +
           static_cast<uint32_t>(minute) * 60u + static_cast<uint32_t>(second) - epochDays * 86400u;
}

} // namespace utilkit

namespace {

double ElapsedMilliseconds(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) * 1000.0 +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e6;
}

} // namespace

extern "C" {

// Quickselect with a median-of-three pivot on a one-based array (Numerical
// Recipes' select): the pivot choice also puts sentinels at both ends of the
// range, so the inner scans need no bounds checks.
double ArraySelect(double* array, int32_t n, int32_t k) {
    if (!array || n < 1 || k < 1 || k > n)
        return 0;
    int32_t l = 1;
    int32_t r = n;
    for (;;) {
        if (r <= l + 1) {
            if (r == l + 1 && array[r] < array[l])
                std::swap(array[l], array[r]);
            return array[k];
        }
        const int32_t middle = l + (r - l) / 2;
        std::swap(array[middle], array[l + 1]);
        if (array[l] > array[r])
            std::swap(array[l], array[r]);
        if (array[l + 1] > array[r])
            std::swap(array[l + 1], array[r]);
        if (array[l] > array[l + 1])
            std::swap(array[l], array[l + 1]);
        int32_t i = l + 1;
        int32_t j = r;
        const double pivot = array[l + 1];
        for (;;) {
            do
                ++i;
            while (array[i] < pivot);
            do
                --j;
            while (array[j] > pivot);
            if (j < i)
                break;
            std::swap(array[i], array[j]);
        }
        array[l + 1] = array[j];
        array[j] = pivot;
        if (j >= k)
            r = j - 1;
        if (j <= k)
            l = i;
    }
}

int32_t Today(void) {
    const time_t now = time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return utilkit::JulianDay(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

uint32_t GetUnixEpochTime(void) {
    const time_t now = time(nullptr);
    tm utc{};
    if (!gmtime_r(&now, &utc))
        return 0;
    return utilkit::EpochSeconds(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900, utc.tm_hour,
                                 utc.tm_min, utc.tm_sec);
}

uint32_t Delay(uint32_t milliseconds) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    double elapsed = 0;
    // Short sleeps instead of spinning: the wait may overshoot by a slice but
    // never returns early.
    while ((elapsed = ElapsedMilliseconds(start)) < milliseconds) {
        const double remaining = milliseconds - elapsed;
        const timespec slice{0, static_cast<long>(std::min(remaining, 1.0) * 1e6)};
        nanosleep(&slice, nullptr);
    }
    return static_cast<uint32_t>(std::min(elapsed, 4294967295.0));
}

} // extern "C"
