// Date values: building them from fields, splitting them again, shifting,
// measuring and comparing them, in UTC and in a local zone with daylight saving,
// with the expected days worked out by hand (days since 30 December 1899).
#include <cstdlib>
#include <ctime>
#include <string>

#include "builtin_test_support.h"
#include "runtime/platform/calendar.h"

using namespace builtin_test;

namespace {

// The date value of a day (days since 30 December 1899) and a time of day, as
// the builtins make it from a time_t: the half second included.
double At(int serial, int hour = 0, int minute = 0, int second = 0) {
  // Seconds since 1970, the unit of a time_t: At(25569, 5) gives t = 0 + 5 * 3600 = 18000. Most
  // tests compare the results with EXPECT_EQ, bit for bit, so rearranging this arithmetic can
  // change the last bit of a double and fail them.
  const double t = double(serial - 25569) * 86400.0 + hour * 3600 + minute * 60 + second;
  // The half second puts the value in the middle of its second. Rounding at these sizes is around
  // a microsecond, so cutting the value back to whole seconds cannot land on the neighbouring one.
  return (t + 0.5) / 86400.0 + 25569.0;
}

// Days by hand: 1 January 2024 is 45292 (1970 is 25569, plus 54 years of 365
// days and 13 leap days); 1 January 2023 is 45292 - 365.
constexpr int kJan1st2023 = 44927;
constexpr int kJan1st2024 = 45292;
constexpr int kFeb29th2024 = kJan1st2024 + 31 + 28;  // 45351, a Thursday

// The temporary Held lives until the end of the full expression, so the real is read before the
// value is released. The kind is not checked: use this only for builtins that answer with a
// number.
double CallReal(const char* name, std::vector<RValue> args) { return Call(name, std::move(args))->real; }

// The zone lives in two process-wide places, the TZ variable and the builtins' own switch, so the
// fixture saves the first and puts both back after each test. Tests start in UTC and call
// LocalZone when they need another zone.
class DateBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first Call, which finds builtins by their registered name.
    SetUpBuiltins();
    const char* tz = std::getenv("TZ");
    m_hadTz = tz != nullptr;
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    if (m_hadTz) m_tz = tz;
    Call("date_set_timezone", {Real(1)});  // UTC
  }
  void TearDown() override {
    // Set directly, so that a test that ended in UTC does not leave the switch that way for other
    // test suites in the process.
    g_DateUseLocalTime = 1;
    if (m_hadTz) {
      setenv("TZ", m_tz.c_str(), 1);
    } else {
      // An empty TZ is not the same as no TZ: the C library reads the empty one as UTC and uses
      // the system's default zone only when the variable is missing.
      unsetenv("TZ");
    }
    // The C library keeps the zone it parsed last, so a changed TZ is only sure to count after
    // tzset.
    tzset();
  }
  // Puts the process in the given zone and the builtins in local time. The string is in POSIX TZ
  // form, where the offset counts hours west of Greenwich.
  static void LocalZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
    Call("date_set_timezone", {Real(0)});
  }
  // Builds a date through the builtin itself, so the fields are read in whichever zone is set at
  // that moment: the same call gives different values before and after LocalZone.
  static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return CallReal("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
  }

  // Kept apart from m_tz because an empty string there could mean either a TZ that was set but
  // empty or one that was not set.
  bool m_hadTz = false;
  std::string m_tz;
};

// Fields outside their range carry over instead of failing: month 13 of 2023 becomes January 2024,
// and 29 February 2023 becomes 1 March. The first case spells its value out without At, which also
// ties that helper to a known number.
TEST_F(DateBuiltins, CreateGivesTheDayAndTimeOfTheFields) {
  const struct {
    int y, mo, d, h, mi, s;
    double expected;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, 25569 + 0.5 / 86400},
      {2000, 3, 1, 0, 0, 0, At(36586)},  // 30 years with 7 leap days, + 31 + 29
      {2024, 2, 29, 12, 30, 15, At(kFeb29th2024, 12, 30, 15)},
      {2023, 13, 1, 0, 0, 0, At(kJan1st2024)},            // month 13: January of the next year
      {2023, 2, 29, 0, 0, 0, At(kJan1st2023 + 31 + 28)},  // 1 March
      {1800, 1, 1, 0, 0, 0, At(2)},                       // below 1900 counts as 1900
  };
  // At(2) for the year 1800 is 1 January 1900: day 0 is 30 December 1899, so 31 December is day 1
  // and 1 January is day 2.
  for (const auto& c : cases) {
    EXPECT_EQ(Create(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected) << c.y << "-" << c.mo << "-" << c.d;
  }
  // The one second before 1970 converts to -1, which the C library also uses
  // for failure: reported, and the result is 0.
  EXPECT_EQ(ErrorOf("date_create_datetime", {Real(1969), Real(12), Real(31), Real(23), Real(59), Real(59)}),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  // ErrorOf ends the call with an exception, so it cannot show the result. The same call is made
  // again straight through the registry with errors swallowed, which lets it return and leave its
  // value in result.
  const int32_t index = Function_FindBuiltin("date_create_datetime");
  Held result;
  RValue args[6] = {Real(1969), Real(12), Real(31), Real(23), Real(59), Real(59)};
  g_CodeErrorSwallow = true;
  Function_CallBuiltin(index, result.v, nullptr, nullptr, 6, args);
  // Cleared right after the call: the switch is global, and later checks through ErrorOf need
  // errors to be raised again.
  g_CodeErrorSwallow = false;
  EXPECT_EQ(result->real, 0);
}

// Unlike date_create_datetime, nothing carries over here: month 13, 29 February 2023 and hour 24
// are all refused. 2000 is a leap year and 2100 is not, since a century year needs to divide by
// 400. The last day of 1969 is refused although it exists, while 1 January 1970 is the first day
// accepted.
TEST_F(DateBuiltins, ValidDatetimeChecksEveryField) {
  const struct {
    int y, mo, d, h, mi, s;
    double expected;
  } cases[] = {
      {2024, 2, 29, 0, 0, 0, 1},  {2023, 2, 29, 0, 0, 0, 0},    {2000, 2, 29, 0, 0, 0, 1},
      {2100, 2, 29, 0, 0, 0, 0},  {1969, 12, 31, 0, 0, 0, 0},   {1970, 1, 1, 0, 0, 0, 1},
      {2000, 1, 1, 24, 0, 0, 0},  {2023, 12, 31, 23, 59, 59, 1}, {2023, 4, 31, 0, 0, 0, 0},
      {2023, 0, 1, 0, 0, 0, 0},   {2023, 13, 1, 0, 0, 0, 0},    {2023, 1, 0, 0, 0, 0, 0},
      {2023, 1, 1, 0, 60, 0, 0},  {2023, 1, 1, 0, 0, 60, 0},    {2023, 1, 1, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(c.y), Real(c.mo), Real(c.d), Real(c.h), Real(c.mi), Real(c.s)}),
              c.expected)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
}

TEST_F(DateBuiltins, FieldsOfADate) {
  // The month, day, hour, minute and second are all different numbers (2, 29, 12, 30, 15), so a
  // builtin that returned the wrong field would show up. The hour of the year is 60 * 24 + 12 =
  // 1452, and the minute 1452 * 60 + 30 = 87150.
  const double leapDay = At(kFeb29th2024, 12, 30, 15);
  // The second of the year counts the day of the year from 1: 29 February is
  // day 60, so S = 60 * 86400 + 45015 = 5229015.
  const struct {
    const char* name;
    double date;
    double expected;
  } cases[] = {
      {"date_get_year", leapDay, 2024},
      {"date_get_month", leapDay, 2},
      {"date_get_day", leapDay, 29},
      {"date_get_hour", leapDay, 12},
      {"date_get_minute", leapDay, 30},
      {"date_get_second", leapDay, 15},
      {"date_get_weekday", leapDay, 4},
      {"date_get_weekday", At(kJan1st2024), 1},  // a Monday
      {"date_get_day_of_year", leapDay, 60},
      {"date_get_week", leapDay, 8},
      {"date_get_hour_of_year", leapDay, 1452},
      {"date_get_minute_of_year", leapDay, 87150},
      {"date_get_second_of_year", leapDay, 5229015},
      {"date_get_day_of_year", At(kJan1st2024), 1},
      {"date_get_day_of_year", At(kJan1st2024 + 365), 366},  // 31 December of a leap year
      {"date_get_day_of_year", At(kJan1st2024 - 1), 365},
      {"date_get_hour_of_year", At(kJan1st2024, 0, 30), 24},
      {"date_get_minute_of_year", At(kJan1st2024), 1440},
      {"date_get_week", At(kJan1st2024 + 5), 0},  // 6 January
      {"date_get_week", At(kJan1st2024 + 6), 1},  // 7 January
      {"date_days_in_month", leapDay, 29},
      {"date_days_in_month", At(kJan1st2023 + 31), 28},
      {"date_days_in_month", At(kJan1st2024 + 91), 30},  // 1 April
      {"date_days_in_year", At(61), 365},                // 1 March 1900
      {"date_days_in_year", At(36586), 366},             // 1 March 2000
      {"date_days_in_year", At(kJan1st2023), 365},
      {"date_leap_year", leapDay, 1},
      {"date_leap_year", At(61), 0},
      {"date_leap_year", At(36586), 1},
  };
  // Weekdays count from Sunday as 0, which makes Monday 1 and Thursday 4. The week is the day of
  // the year, counted from 1, divided by 7 and cut down: 6 / 7 gives 0, 7 / 7 gives 1 and 60 / 7
  // gives 8.
  for (const auto& c : cases) EXPECT_EQ(CallReal(c.name, {Real(c.date)}), c.expected) << c.name << " " << c.date;
}

// The fallbacks are not uniform, and scripts can see them: single fields give -1, counts within
// the year give 0, and the year's length and leap test answer as for a common year, 365 and 0.
TEST_F(DateBuiltins, ADateTheLibraryCannotSplitGivesEachFallback) {
  const struct {
    const char* name;
    double expected;
  } cases[] = {
      {"date_get_year", -1},         {"date_get_month", -1},          {"date_get_day", -1},
      {"date_get_hour", -1},         {"date_get_minute", -1},         {"date_get_second", -1},
      {"date_get_weekday", -1},      {"date_get_week", -1},           {"date_get_day_of_year", 0},
      {"date_get_hour_of_year", 0},  {"date_get_minute_of_year", 0},  {"date_get_second_of_year", 0},
      {"date_days_in_month", 0},     {"date_days_in_year", 365},      {"date_leap_year", 0},
      {"date_is_today", 0},          {"date_date_of", -1},            {"date_time_of", -1},
  };
  // Even the smallest of these, 1e16 days, is about 8.6e20 seconds, beyond the 9.2e18 that a
  // 64-bit integer can hold. The negative value covers the other end of the range.
  for (double beyond : {1e300, -1e300, 1e16}) {
    for (const auto& c : cases) EXPECT_EQ(CallReal(c.name, {Real(beyond)}), c.expected) << c.name << " " << beyond;
    EXPECT_EQ(CallReal("date_inc_day", {Real(beyond), Real(1)}), -1);
    EXPECT_EQ(Text(Call("date_datetime_string", {Real(beyond)})), "invalid time");
    EXPECT_EQ(Text(Call("date_date_string", {Real(beyond)})), "invalid time");
    EXPECT_EQ(Text(Call("date_time_string", {Real(beyond)})), "invalid time");
  }
}

// A shift changes one calendar field and lets the date normalise, so a day the target month lacks
// spills into the next: 31 January 2023 plus a month is 31 February, three days past the 28th,
// hence 3 March. date_time_of keeps the clock time and moves it to day 25569, 1 January 1970.
TEST_F(DateBuiltins, ShiftingRebuildsThroughTheCalendar) {
  const double leapDay = At(kFeb29th2024, 12, 30, 15);
  const struct {
    const char* name;
    double date;
    int n;
    double expected;
  } cases[] = {
      {"date_inc_month", At(kJan1st2023 + 30), 1, At(kJan1st2023 + 31 + 28 + 2)},  // 31 Jan -> 3 March
      {"date_inc_month", At(kJan1st2024 + 30), 1, At(kJan1st2024 + 31 + 29 + 1)},  // 31 Jan -> 2 March
      {"date_inc_month", At(kJan1st2024), -1, At(kJan1st2023 + 334)},              // -> 1 December
      {"date_inc_year", leapDay, 1, At(kJan1st2024 + 366 + 59, 12, 30, 15)},       // -> 1 March 2025
      {"date_inc_week", leapDay, -1, At(kFeb29th2024 - 7, 12, 30, 15)},
      {"date_inc_day", leapDay, 1, At(kFeb29th2024 + 1, 12, 30, 15)},
      {"date_inc_hour", leapDay, 25, At(kFeb29th2024 + 1, 13, 30, 15)},
      {"date_inc_minute", leapDay, -31, At(kFeb29th2024, 11, 59, 15)},
      {"date_inc_second", leapDay, 45, At(kFeb29th2024, 12, 31, 0)},
      {"date_date_of", leapDay, 0, At(kFeb29th2024)},
      {"date_time_of", leapDay, 0, At(25569, 12, 30, 15)},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args{Real(c.date)};
    // The table also holds date_date_of and date_time_of, which take the date alone; only the
    // names with _inc_ get the amount as a second argument.
    if (std::string(c.name).find("_inc_") != std::string::npos) args.push_back(Real(c.n));
    EXPECT_EQ(CallReal(c.name, std::move(args)), c.expected) << c.name << " " << c.n;
  }
}

// Spans have no sign: 1 to 3.5 and 3.5 to 1 both give 2.5 days. Comparisons give -1, 0 or 1. The
// time comparison ignores the day, so 23:59:59 comes after the midnight that follows it.
TEST_F(DateBuiltins, SpansAndComparisons) {
  const struct {
    const char* name;
    double a, b;
    double expected;
  } cases[] = {
      {"date_day_span", 1, 3.5, 2.5},
      {"date_day_span", 3.5, 1, 2.5},
      {"date_hour_span", 1, 1.5, 12},
      {"date_minute_span", 1.5, 1, 720},
      {"date_second_span", 0, 1, 86400},
      {"date_week_span", 14, 0, 2},
      {"date_compare_datetime", 45000.9, 45000.1, 1},
      {"date_compare_datetime", 45000.1, 45000.9, -1},
      {"date_compare_datetime", 45000.5, 45000.5, 0},
      {"date_compare_date", 45000.9, 45000.1, 0},  // whole days only
      {"date_compare_date", 45001.1, 45000.9, 1},
      {"date_compare_date", 44999.9, 45000.1, -1},
      {"date_compare_time", At(kFeb29th2024, 12, 30, 15), At(36586, 12, 30, 15), 0},
      {"date_compare_time", At(kFeb29th2024, 12, 30, 15), At(36586, 13), -1},
      {"date_compare_time", At(kFeb29th2024, 23, 59, 59), At(kFeb29th2024 + 1), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CallReal(c.name, {Real(c.a), Real(c.b)}), c.expected) << c.name;
  // Years and months are average lengths here, not calendar ones: 365.25 days, and a twelfth of
  // that, 30.4375. The division may round, hence the small tolerance.
  EXPECT_NEAR(CallReal("date_year_span", {Real(100), Real(100 + 365.25)}), 1, 1e-12);
  EXPECT_NEAR(CallReal("date_month_span", {Real(100), Real(100 + 30.4375)}), 1, 1e-12);
}

TEST_F(DateBuiltins, TextsFollowTheTimeLocale) {
  const double leapDay = At(kFeb29th2024, 12, 30, 15);
  // The tests run in the C locale.
  EXPECT_EQ(Text(Call("date_datetime_string", {Real(leapDay)})), "Thu Feb 29 12:30:15 2024");
  EXPECT_EQ(Text(Call("date_date_string", {Real(leapDay)})), "02/29/24");
  EXPECT_EQ(Text(Call("date_time_string", {Real(leapDay)})), "12:30:15");
}

TEST_F(DateBuiltins, TheCurrentDateIsTodayInEitherZone) {
  // The clock can tick during the test, so the current date is held between two readings instead
  // of being compared with one. Date_FromTime gives the bounds in both zones, since a date value
  // marks an instant and the zone matters only when it is split into fields.
  for (int zone : {0, 1}) {
    Call("date_set_timezone", {Real(zone)});
    const double before = Date_FromTime(int64_t(std::time(nullptr)));
    const double now = CallReal("date_current_datetime", {});
    const double after = Date_FromTime(int64_t(std::time(nullptr)));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(CallReal("date_is_today", {Real(now)}), 1) << zone;
    EXPECT_EQ(CallReal("date_is_today", {Real(now - 2)}), 0) << zone;
    EXPECT_EQ(CallReal("date_is_today", {Real(now - 366)}), 0) << zone;  // same day of another year
  }
}

// Zero selects local time, and the other values tried, 5 and -1 among them, read back as 1. The
// setter itself answers 0.
TEST_F(DateBuiltins, TheTimeZoneSetting) {
  const struct {
    int zone;
    double expected;
  } cases[] = {{1, 1}, {0, 0}, {5, 1}, {-1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("date_set_timezone", {Real(c.zone)}), 0);
    EXPECT_EQ(CallReal("date_get_timezone", {}), c.expected) << c.zone;
  }
}

// Five hours west of Greenwich: local midnight on 1 January 1970 is 05:00 UTC,
// and the instant 25569 splits as 31 December 1969, 19:00 local.
TEST_F(DateBuiltins, LocalTimeSplitsAndBuildsInTheProcessZone) {
  LocalZone("UTC+5");
  EXPECT_EQ(Create(1970, 1, 1), At(25569, 5));
  EXPECT_EQ(CallReal("date_get_hour", {Real(At(25569))}), 19);
  EXPECT_EQ(CallReal("date_get_day", {Real(At(25569))}), 31);
  EXPECT_EQ(CallReal("date_get_year", {Real(At(25569))}), 1969);
  EXPECT_EQ(CallReal("date_date_of", {Real(At(25569))}), At(25568, 5));  // local midnight, 05:00 UTC
  // TZ still names the western zone here. Only the builtins' switch changes, and the same value
  // now splits as midnight instead of 19:00.
  Call("date_set_timezone", {Real(1)});
  EXPECT_EQ(CallReal("date_get_hour", {Real(At(25569))}), 0);
  EXPECT_EQ(Create(1970, 1, 1), At(25569));
}

// Across the spring change to daylight saving (10 March 2024 in the US eastern
// zone) a day later keeps the clock time: the daylight-saving field is left to
// the C library rather than carried over from the first date.
TEST_F(DateBuiltins, ShiftsAcrossDaylightSavingKeepTheClockTime) {
  // The rule is written out in full, from the second Sunday in March to the first Sunday in
  // November, so the test does not depend on the zone files installed on the machine.
  LocalZone("EST5EDT,M3.2.0,M11.1.0");
  const double before = Create(2024, 3, 9, 12);  // 17:00 UTC
  EXPECT_EQ(before, At(kJan1st2024 + 31 + 29 + 8, 17));
  const double after = CallReal("date_inc_day", {Real(before), Real(1)});
  // Noon is 17:00 UTC in winter time and 16:00 UTC in summer time, so the day that holds the
  // change is only 23 hours long.
  EXPECT_EQ(after, At(kJan1st2024 + 31 + 29 + 9, 16));
  EXPECT_EQ(CallReal("date_get_hour", {Real(after)}), 12);
  EXPECT_NEAR(CallReal("date_hour_span", {Real(before), Real(after)}), 23, 1e-6);
}

}  // namespace
