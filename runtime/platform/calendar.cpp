/*
 * Converts between script dates, time_t values and split fields, mostly by handing the calendar
 * work to the C library. Date_Split, Date_Build and Date_CurrentTime each read g_DateUseLocalTime
 * when called, so changing it between a split and a build shifts the result by the zone offset.
 */
#include "runtime/platform/calendar.h"

uint8_t g_DateUseLocalTime = 1;

namespace {
constexpr int64_t kSecondsPerDay = 86400;
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

double Date_FromTime(int64_t seconds) { return (double(seconds) + 0.5) / double(kSecondsPerDay) + kDateUnixEpoch; }

int64_t Date_ToTime(double date) {
  const double seconds = (date - kDateUnixEpoch) * double(kSecondsPerDay);
  // Outside the 64-bit range (or not a number) there is no time_t to give; the
  // extremes make the C library refuse to split it.
  if (!(seconds > -9.2e18)) return INT64_MIN;
  if (!(seconds < 9.2e18)) return INT64_MAX;
  return int64_t(seconds);
}

bool Date_Split(double date, std::tm* fields) {
  const std::time_t t = std::time_t(Date_ToTime(date));
  *fields = std::tm{};
  return (g_DateUseLocalTime != 0 ? localtime_r(&t, fields) : gmtime_r(&t, fields)) != nullptr;
}

int64_t Date_Build(std::tm fields) {
  fields.tm_isdst = -1;
  return int64_t(g_DateUseLocalTime != 0 ? mktime(&fields) : timegm(&fields));
}

std::tm Date_CurrentTime() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  if (g_DateUseLocalTime != 0) {
    localtime_r(&now, &fields);
  } else {
    gmtime_r(&now, &fields);
  }
  return fields;
}

bool Date_IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t Date_DaysInMonth(int64_t year, int32_t month) {
  // Also keeps the table index below within 0..11.
  if (month < 1 || month > 12) return 0;
  return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int32_t Date_DayOfYear(const std::tm& fields) {
  const int64_t year = int64_t(fields.tm_year) + 1900;
  int32_t day = fields.tm_mday;
  // tm_mon counts from 0, so this adds just the months before the current one: 1 March has tm_mon
  // 2 and gives 1 + 31 + 28 = 60, or 61 in a leap year.
  for (int32_t month = 1; month <= fields.tm_mon && month <= 12; ++month) day += Date_DaysInMonth(year, month);
  return day;
}
