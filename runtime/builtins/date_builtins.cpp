/*
 * Implements the date builtins on dates held as a real number of days, with the time of day as the
 * fraction. Most of them split the number into calendar fields with Date_Split, then read a field,
 * or change some and go back through Date_Build, which gives seconds, and Date_FromTime, which
 * gives days. A date that cannot be split yields a fallback instead of an error. Spans and two of
 * the three comparisons work on the numbers without splitting. The builtins share one setting,
 * g_DateUseLocalTime, which scripts switch through the time zone pair.
 */
#include "runtime/builtins/date_builtins.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/calendar.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// ---- Creating and validating -----------------------------------------------------

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, Date_FromTime(int64_t(std::time(nullptr))));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm fields{};
  const int32_t year = QkGetInt32(args, 0);
  // tm_year counts from 1900, so 2024 is stored as 124. Any year before 1900 is treated as 1900
  // itself, which also keeps the subtraction from overflowing.
  fields.tm_year = year < 1900 ? 0 : year - 1900;
  // Month 1 is tm_mon 0; the lowest month there is stays the lowest.
  const int32_t month = QkGetInt32(args, 1);
  fields.tm_mon = month == INT32_MIN ? month : month - 1;
  fields.tm_mday = QkGetInt32(args, 2);
  fields.tm_hour = QkGetInt32(args, 3);
  fields.tm_min = QkGetInt32(args, 4);
  fields.tm_sec = QkGetInt32(args, 5);
  const int64_t t = Date_Build(fields);
  // Date_Build answers -1 when it has no usable time. The result is set to 0 before the error is
  // raised, so it holds a number whatever the error does.
  if (t == -1) {
    Result_SetReal(result, 0);
    Code_Error("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return;
  }
  Result_SetReal(result, Date_FromTime(t));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t year = QkGetInt32(args, 0);
  const int32_t month = QkGetInt32(args, 1);
  const int32_t day = QkGetInt32(args, 2);
  const int32_t hour = QkGetInt32(args, 3);
  const int32_t minute = QkGetInt32(args, 4);
  const int32_t second = QkGetInt32(args, 5);
  // The order of the tests matters: the month is known to be 1 to 12 before Date_DaysInMonth is
  // asked about it. 29 February passes only if that call gives 29 for the year, and 24:00 or a
  // second of 60 is refused.
  const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                     day <= Date_DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                     minute <= 59 && second >= 0 && second <= 59;
  Result_SetReal(result, valid ? 1 : 0);
}

// ---- Shifting: split, add to one field, rebuild (-1 when the date cannot be split) ----

template <int std::tm::*Field, int Scale>
void F_DateInc(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // One body serves every date_inc builtin: Field picks the member to change and Scale how many of
  // its units one step is worth. date_inc_week uses the day of the month with a scale of 7, so 2
  // weeks from the 25th gives day 39, which goes to Date_Build as it stands.
  std::tm fields;
  const bool split = Date_Split(QkGetReal(args, 0), &fields);
  const int32_t n = QkGetInt32(args, 1);
  if (!split) {
    Result_SetReal(result, -1);
    return;
  }
  // The product and the sum are formed in 64 bits, because a large step times 7 would overflow an
  // int; the cast then narrows the sum to the field's type.
  fields.*Field = int(int64_t(fields.*Field) + int64_t(n) * Scale);
  Result_SetReal(result, Date_FromTime(Date_Build(fields)));
}

// ---- Fields -------------------------------------------------------------------------

template <double (*Read)(const std::tm&), int Fallback>
void F_DateGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm fields;
  // Read sees the fields only after a successful split; otherwise they are unset and Fallback is
  // the answer. The table picks it per builtin: -1 for the plain fields and the week, 365 for the
  // days in a year, 0 for the rest.
  Result_SetReal(result, Date_Split(QkGetReal(args, 0), &fields) ? Read(fields) : double(Fallback));
}

// Widened before adding 1900, since tm_year can lie close to the top of an int.
double Year(const std::tm& f) { return double(int64_t(f.tm_year) + 1900); }
double Month(const std::tm& f) { return f.tm_mon + 1; }
double Day(const std::tm& f) { return f.tm_mday; }
double Hour(const std::tm& f) { return f.tm_hour; }
double Minute(const std::tm& f) { return f.tm_min; }
double Second(const std::tm& f) { return f.tm_sec; }
// Days run from 0 for Sunday to 6 for Saturday, as in std::tm.
double Weekday(const std::tm& f) { return f.tm_wday; }
bool BeforeYearZero(const std::tm& f) { return int64_t(f.tm_year) + 1900 < 0; }
// Weeks are plain blocks of seven counted from the day of the year, not calendar weeks: days 1 to
// 6 give 0, day 7 gives 1 and day 365 gives 52.
double Week(const std::tm& f) { return BeforeYearZero(f) ? 0 : std::floor(Date_DayOfYear(f) / 7.0); }
double DayOfYear(const std::tm& f) { return BeforeYearZero(f) ? 0 : Date_DayOfYear(f); }
// The second of the year as the date builtins count it: the day of the year
// from 1, so 1 January 00:00 is already 86400.
int64_t SecondOfYear(const std::tm& f) {
  // 1 January 01:00:05 gives 86400 + 3600 + 5 = 90005. The hour and minute of the year are
  // whole-number divisions of this, here 25 and 1500, so they carry the same one-day start.
  return int64_t(Date_DayOfYear(f)) * 86400 + 3600 * int64_t(f.tm_hour) + 60 * int64_t(f.tm_min) + f.tm_sec;
}
double HourOfYear(const std::tm& f) { return BeforeYearZero(f) ? 0 : double(SecondOfYear(f) / 3600); }
double MinuteOfYear(const std::tm& f) { return BeforeYearZero(f) ? 0 : double(SecondOfYear(f) / 60); }
double SecondsOfYear(const std::tm& f) { return BeforeYearZero(f) ? 0 : double(SecondOfYear(f)); }
double DaysInMonth(const std::tm& f) { return Date_DaysInMonth(int64_t(f.tm_year) + 1900, f.tm_mon + 1); }
double DaysInYear(const std::tm& f) { return Date_IsLeapYear(int64_t(f.tm_year) + 1900) ? 366 : 365; }
double LeapYear(const std::tm& f) { return Date_IsLeapYear(int64_t(f.tm_year) + 1900) ? 1 : 0; }
double IsToday(const std::tm& f) {
  const std::tm now = Date_CurrentTime();
  // The time of day is ignored; the year and the day of the year have to agree with the current
  // date.
  return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0;
}

// ---- Spans and comparisons ---------------------------------------------------------

// The factor of each span unit per day, by unit.
enum SpanUnit { SPAN_YEAR, SPAN_MONTH, SPAN_WEEK, SPAN_HOUR, SPAN_MINUTE, SPAN_SECOND };
constexpr double kSpanPerDay[] = {0.0027378507871321013, 0.03285420944558522, 0.14285714285714285,
                                  24.0, 1440.0, 86400.0};

template <SpanUnit Unit>
void F_DateSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The absolute difference makes the order of the two dates irrelevant, and fractions of a unit
  // are kept.
  Result_SetReal(result, std::fabs(QkGetReal(args, 0) - QkGetReal(args, 1)) * kSpanPerDay[Unit]);
}

void F_DateDaySpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const double a = QkGetReal(args, 0);
  const double b = QkGetReal(args, 1);
  Result_SetReal(result, a > b ? a - b : b - a);
}

template <typename T>
double Compare(T a, T b) {
  // 1 means the first value is the later one. For reals, a NaN on either side fails both tests and
  // ends as -1.
  return a == b ? 0 : a > b ? 1 : -1;
}

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Compare(QkGetReal(args, 0), QkGetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Both dates are converted to whole day numbers first, so two moments that convert to the same
  // number compare equal whatever their times.
  Result_SetReal(result, Compare(QkGetInt32(args, 0), QkGetInt32(args, 1)));
}

// A date that cannot be split counts as midnight.
int64_t SecondOfDay(double date) {
  std::tm f;
  if (!Date_Split(date, &f)) return 0;
  // 01:02:03 gives 3 + 120 + 3600 = 3723, the same on any day, which is what lets times of
  // different dates be compared.
  return f.tm_sec + 60 * int64_t(f.tm_min) + 3600 * int64_t(f.tm_hour);
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const double a = QkGetReal(args, 0);
  const double b = QkGetReal(args, 1);
  Result_SetReal(result, Compare(SecondOfDay(a), SecondOfDay(b)));
}

// ---- Date and time parts -----------------------------------------------------------

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm f;
  if (!Date_Split(QkGetReal(args, 0), &f)) {
    Result_SetReal(result, -1);
    return;
  }
  // Only the time fields are cleared, so the rebuilt number is midnight at the start of the same
  // date.
  f.tm_hour = f.tm_min = f.tm_sec = 0;
  Result_SetReal(result, Date_FromTime(Date_Build(f)));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm f;
  if (!Date_Split(QkGetReal(args, 0), &f)) {
    Result_SetReal(result, -1);
    return;
  }
  // The date part is moved to 1 January 1970 (tm_year 70) and the time is kept, so 15:30 on any
  // date becomes 15:30 on that one day.
  f.tm_mday = 1;
  f.tm_mon = 0;
  f.tm_year = 70;
  Result_SetReal(result, Date_FromTime(Date_Build(f)));
}

// ---- Texts in the process's time locale --------------------------------------------

constexpr const char* kInvalidTime = "invalid time";

template <const wchar_t* Format>
void F_DateWideText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm f;
  if (!Date_Split(QkGetReal(args, 0), &f)) {
    Result_SetText(result, kInvalidTime);
    return;
  }
  wchar_t wide[256];
  char text[1024];
  // A text that does not fit gives 0, and the buffer's content is then unspecified; the terminator
  // written at n turns that into an empty text. The count leaves out the terminator, so n is at
  // most 255 and stays inside the array.
  const size_t n = std::wcsftime(wide, sizeof wide / sizeof wide[0], Format, &f);
  wide[n] = L'\0';
  // A character the locale cannot convert gives size_t(-1), which becomes an empty text. The
  // length is passed on explicitly, because wcstombs writes no terminator when it fills the space.
  const size_t length = std::wcstombs(text, wide, sizeof text - 1);
  Result_SetText(result, text, length == size_t(-1) ? 0 : length);
}

// The formats are named arrays because a string literal cannot be a template argument.
constexpr wchar_t kDateTimeFormat[] = L"%c";
constexpr wchar_t kTimeFormat[] = L"%X";

void F_DateDateString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm f;
  if (!Date_Split(QkGetReal(args, 0), &f)) {
    Result_SetText(result, kInvalidTime);
    return;
  }
  char text[256];
  // strftime fills the buffer while the arguments are evaluated, before the setter copies from it.
  // It returns 0 when the text does not fit, which gives an empty string.
  Result_SetText(result, text, std::strftime(text, sizeof text, "%x", &f));
}

// ---- Time zone -------------------------------------------------------------------------

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The script's number is the reverse of the flag: 0 selects local time and sets it to 1,
  // anything else clears it. A script that sets 5 therefore reads back 1.
  g_DateUseLocalTime = QkGetInt32(args, 0) == 0 ? 1 : 0;
  Result_SetReal(result, 0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, g_DateUseLocalTime != 0 ? 0 : 1);
}

// Function, fallback and argument count are chosen here, so a new field or span needs just a
// reader or factor and a row.
const BuiltinRow kRows[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2},
    {"date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2},
    {"date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2},
    {"date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2},
    {"date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2},
    {"date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2},
    {"date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2},
    {"date_get_year", F_DateGet<Year, -1>, 1},
    {"date_get_month", F_DateGet<Month, -1>, 1},
    {"date_get_day", F_DateGet<Day, -1>, 1},
    {"date_get_hour", F_DateGet<Hour, -1>, 1},
    {"date_get_minute", F_DateGet<Minute, -1>, 1},
    {"date_get_second", F_DateGet<Second, -1>, 1},
    {"date_get_weekday", F_DateGet<Weekday, -1>, 1},
    {"date_get_week", F_DateGet<Week, -1>, 1},
    {"date_get_day_of_year", F_DateGet<DayOfYear, 0>, 1},
    {"date_get_hour_of_year", F_DateGet<HourOfYear, 0>, 1},
    {"date_get_minute_of_year", F_DateGet<MinuteOfYear, 0>, 1},
    {"date_get_second_of_year", F_DateGet<SecondsOfYear, 0>, 1},
    {"date_year_span", F_DateSpan<SPAN_YEAR>, 2},
    {"date_month_span", F_DateSpan<SPAN_MONTH>, 2},
    {"date_week_span", F_DateSpan<SPAN_WEEK>, 2},
    {"date_day_span", F_DateDaySpan, 2},
    {"date_hour_span", F_DateSpan<SPAN_HOUR>, 2},
    {"date_minute_span", F_DateSpan<SPAN_MINUTE>, 2},
    {"date_second_span", F_DateSpan<SPAN_SECOND>, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateWideText<kDateTimeFormat>, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateWideText<kTimeFormat>, 1},
    {"date_days_in_month", F_DateGet<DaysInMonth, 0>, 1},
    {"date_days_in_year", F_DateGet<DaysInYear, 365>, 1},
    {"date_leap_year", F_DateGet<LeapYear, 0>, 1},
    {"date_is_today", F_DateGet<IsToday, 0>, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};

}  // namespace

BuiltinGroup Date_Builtins() { return BuiltinGroup_Of(kRows); }
