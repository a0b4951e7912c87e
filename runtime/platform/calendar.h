// Calendar dates as scripts hold them: a real counting days since 30 December
// 1899 00:00 with the time of day as the fraction (25569.0 is 1 January 1970).
// Dates split into fields and are built from fields in local time or in UTC,
// as the time-zone setting selects.
#pragma once

#include <cstdint>
#include <ctime>

// 1 (at start): split and build in local time; 0: in UTC. Not saved.
extern uint8_t g_DateUseLocalTime;

constexpr double kDateUnixEpoch = 25569.0;

// The date value of a time_t: the half second keeps a value that is converted
// back from landing a second early.
double Date_FromTime(int64_t seconds);
// The time_t of a date value, truncated toward zero.
int64_t Date_ToTime(double date);

// Splits a date into fields in the selected zone; false when the C library
// gives none (the date lies beyond what it can represent).
bool Date_Split(double date, std::tm* fields);
// Builds a time_t from fields in the selected zone; the daylight-saving field
// is left to the C library and fields out of range are normalised. -1 when the
// fields name no representable moment.
int64_t Date_Build(std::tm fields);

// The broken-down time of now in the selected zone.
std::tm Date_CurrentTime();

bool Date_IsLeapYear(int64_t year);
// Days in month 1..12 of the year.
int32_t Date_DaysInMonth(int64_t year, int32_t month);
// The day of the year counted from 1 (1 January is 1) of split fields.
int32_t Date_DayOfYear(const std::tm& fields);
