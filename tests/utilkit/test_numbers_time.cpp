/*
 * Tests the calendar and clock helpers, ArraySelect, Delay and the heap wrappers ALLOCATE,
 * ReALLOCATE and MDEALLOCATE. JulianDay is checked against fixed dates, including Julian-calendar
 * ones, and against every day of the <chrono> Gregorian calendar from the 1582 reform to 2500.
 * EpochSeconds is compared with gmtime_r, and the clock functions are bracketed by calls to
 * time(). ArraySelect is compared with std::nth_element on 1-based arrays whose slot 0 is never
 * used. The heap tests check the pointer written through the argument on success, on failure and
 * on release.
 */
#include "numbers_time.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The heap tests provoke an exhausted heap with an absurd size; AddressSanitizer
// must then return null as malloc does instead of stopping the run.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

using namespace std::chrono;

// Days since 1970 by the proleptic Gregorian calendar of <chrono>, an
// independent oracle; 1 January 1970 is Julian day 2440588.
int32_t ChronoJulianDay(int day, int month, int year) {
    // sys_days counts days from 1 January 1970. For 1 January 2000 that is 30*365 + 7 leap days =
    // 10957, plus 2440588 gives 2451545, the first known case.
    const sys_days date = std::chrono::year{year} / month / day;
    return static_cast<int32_t>(date.time_since_epoch().count() + 2440588);
}

TEST(JulianDay, KnownDates) {
    struct Case {
        int day, month, year;
        int32_t expected;
    };
    // Negative years count BC with no year zero, so -1 is 1 BC and -4713 gives day 0. Year 0 also
    // gives 0.
    const Case cases[] = {
        {1, 1, 2000, 2451545},   {31, 12, 1999, 2451544},
        {1, 1, 1970, 2440588},   {1, 3, 2000, 2451605},
        {1, 3, 1900, 2415080},   {29, 2, 2024, 2460370},
        {15, 10, 1582, 2299161},                      // first Gregorian day
        {4, 10, 1582, 2299160},                       // last Julian day, the day before
        {1, 1, 1, 1721424},      {1, 1, -1, 1721058}, // 1 BC, a Julian leap year
        {1, 1, -4713, 0},        {1, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utilkit::JulianDay(c.day, c.month, c.year), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(JulianDay, AgreesWithTheGregorianCalendarEveryDay) {
    // Every day from 1582-10-15 through 2499-12-31 is checked; ASSERT stops at the first mismatch.
    for (sys_days date = sys_days{1582y / October / 15}; date < sys_days{2500y / January / 1};
         date += days{1}) {
        const year_month_day ymd{date};
        const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int year = static_cast<int>(ymd.year());
        ASSERT_EQ(utilkit::JulianDay(day, month, year), ChronoJulianDay(day, month, year))
            << year << "-" << month << "-" << day;
    }
}

TEST(EpochTime, AgreesWithTimegm) {
    std::mt19937 random(3);
    // The seconds span the whole uint32_t range, so the test needs a time_t wider than 32 bits. tm
    // counts months from 0 and years from 1900, which is why 1 and 1900 are added.
    std::uniform_int_distribution<int64_t> seconds(0, INT64_C(4294967295));
    for (int i = 0; i < 5000; ++i) {
        const time_t t = static_cast<time_t>(seconds(random));
        tm utc{};
        ASSERT_TRUE(gmtime_r(&t, &utc));
        EXPECT_EQ(utilkit::EpochSeconds(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                                        utc.tm_hour, utc.tm_min, utc.tm_sec),
                  static_cast<uint32_t>(t));
    }
    EXPECT_EQ(utilkit::EpochSeconds(1, 1, 1970, 0, 0, 0), 0u);
}

TEST(EpochTime, ClockFunctionsReadTheSystemClock) {
    const auto before = static_cast<uint32_t>(time(nullptr));
    // now must fall between the two surrounding time() readings.
    const uint32_t now = GetUnixEpochTime();
    const auto after = static_cast<uint32_t>(time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    // Today is the local date: shift the UTC seconds by the zone's offset.
    const auto localJulianDay = [] {
        const time_t t = time(nullptr);
        tm local{};
        localtime_r(&t, &local);
        // tm_gmtoff shifts the UTC seconds to local time before dividing into days.
        return static_cast<int32_t>((t + local.tm_gmtoff) / 86400 + 2440588);
    };
    const int32_t first = localJulianDay();
    const int32_t today = Today();
    const int32_t last = localJulianDay();
    // Either bracket may match, in case local midnight passes between the calls.
    EXPECT_TRUE(today == first || today == last) << today;
}

TEST(ArraySelect, SmallExample) {
    double array[] = {0, 4, 1, 3, 2};
    // Only slots 1 to 4, {4, 1, 3, 2}, are used, and the 2nd smallest of them is 2.
    EXPECT_EQ(ArraySelect(array, 4, 2), 2);
}

// For each k, the k-th smallest of the n values must match nth_element at k-1. Slot 0 must stay
// unchanged, and the values may only be reordered. Odd rounds draw from four integers so that
// equal keys occur.
TEST(ArraySelect, AgreesWithNthElementForEveryK) {
    std::mt19937 random(5);
    for (int32_t n = 1; n <= 60; ++n) {
        for (int round = 0; round < 4; ++round) {
            // Every other round draws from few values, to exercise equal keys.
            std::uniform_int_distribution<int> few(0, 3);
            std::normal_distribution<double> spread(0, 100);
            std::vector<double> values(static_cast<size_t>(n));
            for (double& v : values)
                v = round % 2 ? few(random) : spread(random);
            for (int32_t k = 1; k <= n; ++k) {
                std::vector<double> array(1, -1e300);
                array.insert(array.end(), values.begin(), values.end());
                std::vector<double> reference = values;
                std::nth_element(reference.begin(), reference.begin() + (k - 1), reference.end());
                ASSERT_EQ(ArraySelect(array.data(), n, k), reference[k - 1])
                    << "n " << n << " k " << k;
                EXPECT_EQ(array[0], -1e300) << "position 0 is not used";
                std::sort(array.begin() + 1, array.end());
                std::sort(reference.begin(), reference.end());
                ASSERT_TRUE(std::equal(array.begin() + 1, array.end(), reference.begin()))
                    << "the values were only reordered";
            }
        }
    }
}

TEST(ArraySelect, NotANumberNeverRunsOffTheArray) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> pick(0, 2);
    for (int32_t n = 1; n <= 40; ++n)
        for (int32_t k = 1; k <= n; ++k) {
            std::vector<double> array(static_cast<size_t>(n) + 1);
            for (double& v : array)
                v = pick(random) == 0 ? std::nan("") : pick(random);
            const double result = ArraySelect(array.data(), n, k);
            EXPECT_TRUE(std::isnan(result) || (result >= 0 && result <= 2));
        }
}

TEST(ArraySelect, RefusesPositionsOutsideTheArray) {
    double array[] = {0, 5, 6};
    // k of 0 or above n, n of 0, and a null array each give 0 and leave the array unchanged.
    EXPECT_EQ(ArraySelect(array, 2, 0), 0);
    EXPECT_EQ(ArraySelect(array, 2, 3), 0);
    EXPECT_EQ(ArraySelect(array, 0, 1), 0);
    EXPECT_EQ(ArraySelect(nullptr, 2, 1), 0);
    EXPECT_EQ(array[1], 5);
    EXPECT_EQ(array[2], 6);
}

TEST(Delay, WaitsAtLeastTheTime) {
    for (uint32_t milliseconds : {0u, 1u, 25u}) {
        const auto start = steady_clock::now();
        // The reported time must be at least the request and at most the measured milliseconds
        // plus one.
        const uint32_t reported = Delay(milliseconds);
        const auto waited = duration_cast<microseconds>(steady_clock::now() - start).count();
        EXPECT_GE(reported, milliseconds);
        EXPECT_GE(waited, milliseconds * 1000);
        EXPECT_LE(reported, waited / 1000 + 1);
    }
}

TEST(Heap, AllocateStoresTheBlockInThePointer) {
    // Starting at 1 shows that ALLOCATE overwrites the pointer as well as returning the block.
    // MDEALLOCATE nulls it and accepts both a null pointer and a null address.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(ALLOCATE(&block, 64), block);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    MDEALLOCATE(&block);
    EXPECT_EQ(block, nullptr);
    MDEALLOCATE(&block); // a null pointer is left alone
    MDEALLOCATE(nullptr);

    ASSERT_NE(ALLOCATE(&block, 0), nullptr); // a zero-byte block is a block
    MDEALLOCATE(&block);
}

TEST(Heap, ReallocateKeepsTheContents) {
    // A null pointer makes ReALLOCATE obtain a new block. Growing to 1 MiB keeps all 16 bytes, and
    // shrinking to 4 keeps the first four.
    void* block = nullptr;
    ASSERT_NE(ReALLOCATE(&block, 16), nullptr); // null obtains a new block
    std::memcpy(block, "0123456789abcdef", 16);
    ASSERT_NE(ReALLOCATE(&block, 1 << 20), nullptr);
    EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
    ASSERT_NE(ReALLOCATE(&block, 4), nullptr);
    EXPECT_EQ(std::memcmp(block, "0123", 4), 0);
    // Size 0 keeps a valid block; the pointer must never hold a freed one.
    ASSERT_NE(ReALLOCATE(&block, 0), nullptr);
    MDEALLOCATE(&block);
}

TEST(Heap, ExhaustionGivesNull) {
    void* block = reinterpret_cast<void*>(1);
    // A request of SIZE_MAX/2 cannot be met; the result is null and the pointer is set to null.
    EXPECT_EQ(ALLOCATE(&block, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(block, nullptr);

    // A failed resize clears the pointer; the old block is released, which the
    // leak checker of a sanitizer build verifies.
    ASSERT_NE(ALLOCATE(&block, 32), nullptr);
    EXPECT_EQ(ReALLOCATE(&block, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(block, nullptr);
}

} // namespace
