// Date arithmetic behind Today and GetUnixEpochTime, open to tests so they can
// check known dates.
#pragma once

#include <cstdint>

namespace utilkit {

// Julian day number of a calendar date (month 1 to 12; year < 0 before the
// common era, no year 0): Julian calendar before 15 October 1582, Gregorian
// from then on. Year 0 gives 0.
int32_t JulianDay(int day, int month, int year);

// Seconds since 1 January 1970 00:00 UTC of a UTC date and time, in 32-bit
// unsigned arithmetic (it wraps in 2106 like any 32-bit time).
uint32_t EpochSeconds(int day, int month, int year, int hour, int minute, int second);

} // namespace utilkit
