// The date-time value and the DOS date and time.
#include <gtest/gtest.h>

#include <cmath>

#include "payload/DateTime.h"

namespace zarvo::payload {
namespace {

struct KnownValue {
  DateTimeFields fields;
  TDateTime value;
};

class DateTimeKnownValueTest : public ::testing::TestWithParam<KnownValue> {};

// EncodeDateTime is compared with EXPECT_DOUBLE_EQ, which allows a few units in the last place,
// because the time of day is a floating fraction. DecodeDateTime must give back the exact fields,
// including the millisecond.
TEST_P(DateTimeKnownValueTest, EncodesAndDecodesTheDayCountAndFraction) {
  const KnownValue& c = GetParam();
  EXPECT_DOUBLE_EQ(EncodeDateTime(c.fields), c.value);
  EXPECT_EQ(DecodeDateTime(c.value), c.fields);
}

// Worked numbers: day 0 is 1899-12-30, and noon the next day is 1 + 0.5 = 1.5. 1900-03-01 is day
// 61, one day after 1900-02-28 at day 60, because 1900-02-29 is no date. 1980-01-01 (29221) and
// 2107-12-31 23:59:58 are the first and last DOS moments. For 10:20:30.456 the fraction is
// 37,230,456 of the 86,400,000 milliseconds in a day. For -1.25 the integer part -1 picks
// 1899-12-29 and the 0.25 of it is 06:00 from that day's midnight. It is not -2 plus 0.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeKnownValueTest,
    ::testing::Values(KnownValue{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
                      KnownValue{{1899, 12, 31, 12, 0, 0, 0}, 1.5},
                      KnownValue{{1900, 3, 1, 0, 0, 0, 0}, 61.0},
                      KnownValue{{1980, 1, 1, 0, 0, 0, 0}, 29221.0},
                      KnownValue{{2000, 2, 29, 18, 0, 0, 0}, 36585.75},
                      KnownValue{{2107, 12, 31, 23, 59, 58, 0}, 75971.0 + 86398.0 / 86400.0},
                      // Before the base day the fraction still counts forward from midnight.
                      KnownValue{{1899, 12, 29, 6, 0, 0, 0}, -1.25},
                      KnownValue{{2024, 7, 1, 10, 20, 30, 456},
                                 45474.0 + (37230456.0 / 86400000.0)}));

// 0 and 999 sit at the ends of the second, and 499 and 500 sit around its middle. All of them fall
// on the last second of a year. Decoding must land on the encoded millisecond even one millisecond
// before the date changes.
TEST(DateTimeTest, MillisecondsSurviveTheRoundTrip) {
  for (int millisecond : {0, 1, 499, 500, 998, 999}) {
    const DateTimeFields fields{2023, 12, 31, 23, 59, 59, millisecond};
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(fields)), fields) << millisecond;
  }
}

// Rounding to the nearest millisecond carries into the next day, so the date must move forward. In
// the leap year, 2000-02-29 becomes 2000-03-01. For -1 - almostOneDay, the integer part -1 is
// 1899-12-29 and the fraction of almost a whole day carries it to 1899-12-30. For -almostOneDay,
// the integer part is 0 (1899-12-30), which rolls to 1899-12-31.
TEST(DateTimeTest, RoundingUpToMidnightGivesTheNextDay) {
  // A tenth of a millisecond before midnight, so the time rounds up to the next day.
  constexpr double almostOneDay = 1.0 - 0.1 / 86'400'000.0;
  const struct {
    TDateTime value;
    DateTimeFields fields;
  } cases[] = {
      {almostOneDay, {1899, 12, 31, 0, 0, 0, 0}},
      {36585.0 + almostOneDay, {2000, 3, 1, 0, 0, 0, 0}},
      // Before the base day the time still counts forward from the day's own midnight.
      {-1.0 - almostOneDay, {1899, 12, 30, 0, 0, 0, 0}},
      {-2.0 - almostOneDay, {1899, 12, 29, 0, 0, 0, 0}},
      {-almostOneDay, {1899, 12, 31, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeDateTime(c.value), c.fields) << c.value;
}

// DateTimeToMilliseconds counts from midnight of 1899-12-30 and grows with calendar time, even
// where the double does not. 1899-12-29 06:00 is the value -1.25 but -24 h + 6 h = -18 h in
// milliseconds. The last millisecond of that day is -1. The 9999-12-31 case is one millisecond
// short of 2,958,466 whole days.
TEST(DateTimeTest, MillisecondsCountFromTheBaseMomentInCalendarOrder) {
  const struct {
    DateTimeFields fields;
    std::int64_t milliseconds;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0},
      {{1899, 12, 30, 0, 0, 0, 1}, 1},
      {{1899, 12, 29, 6, 0, 0, 0}, -18 * 3'600'000LL},
      {{1899, 12, 29, 23, 59, 59, 999}, -1},
      {{1980, 1, 1, 0, 0, 2, 0}, 29221 * 86'400'000LL + 2'000},
      {{2024, 7, 1, 10, 20, 30, 456}, 45474 * 86'400'000LL + 37'230'456},
      {{9999, 12, 31, 23, 59, 59, 999}, 2'958'466 * 86'400'000LL - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToMilliseconds(EncodeDateTime(c.fields)), c.milliseconds)
        << c.fields.Year << "-" << c.fields.Month << "-" << c.fields.Day;
  }
}

// std::nextafter moves the value one unit in the last place, up or down. The millisecond count
// must not change, so the conversion cannot simply truncate a product that lands just below a
// whole millisecond.
TEST(DateTimeTest, ValuesALastBitApartAreTheSameMillisecond) {
  // What a register with more bits than a double gives for the same moment by another path.
  for (const DateTimeFields& fields :
       {DateTimeFields{2021, 1, 15, 3, 4, 5, 6}, DateTimeFields{2021, 7, 15, 23, 59, 59, 999},
        DateTimeFields{1899, 12, 29, 6, 0, 0, 0}, DateTimeFields{1999, 12, 31, 0, 0, 0, 0}}) {
    const TDateTime value = EncodeDateTime(fields);
    const std::int64_t expected = DateTimeToMilliseconds(value);
    EXPECT_EQ(DateTimeToMilliseconds(std::nextafter(value, 1e9)), expected) << value;
    EXPECT_EQ(DateTimeToMilliseconds(std::nextafter(value, -1e9)), expected) << value;
  }
  // The tolerance must not merge real neighbours: moments one millisecond apart still count as
  // different and in order.
  EXPECT_LT(DateTimeToMilliseconds(EncodeDateTime({2021, 1, 15, 3, 4, 5, 6})),
            DateTimeToMilliseconds(EncodeDateTime({2021, 1, 15, 3, 4, 5, 7})));
}

// NaN, a huge value and a value far below the calendar's first day each throw InvalidDateTimeError
// instead of giving a count.
TEST(DateTimeTest, MillisecondsOfAValueOutsideTheCalendarThrow) {
  for (double value : {std::nan(""), 1e300, -3'000'001.0})
    EXPECT_THROW(DateTimeToMilliseconds(value), InvalidDateTimeError) << value;
}

// Each entry breaks exactly one field rule: year 0 or 10000, month 13, Feb 29 in 2001 or in the
// century year 1900, April 31, hour 24, minute 60, second 60, millisecond 1000, day 0, or a
// negative hour.
TEST(DateTimeTest, InvalidFieldsThrow) {
  const DateTimeFields invalid[] = {
      {0, 1, 1, 0, 0, 0, 0},       {10000, 1, 1, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0},
      {2001, 2, 29, 0, 0, 0, 0},   {1900, 2, 29, 0, 0, 0, 0}, {2000, 4, 31, 0, 0, 0, 0},
      {2000, 1, 1, 24, 0, 0, 0},   {2000, 1, 1, 0, 60, 0, 0}, {2000, 1, 1, 0, 0, 60, 0},
      {2000, 1, 1, 0, 0, 0, 1000}, {2000, 1, 0, 0, 0, 0, 0},  {2000, 1, 1, -1, 0, 0, 0}};
  for (const DateTimeFields& fields : invalid) {
    EXPECT_THROW(EncodeDateTime(fields), InvalidDateTimeError)
        << fields.Year << "-" << fields.Month << "-" << fields.Day << " " << fields.Hour << ":"
        << fields.Minute << ":" << fields.Second << "." << fields.Millisecond;
  }
}

// Packs the DOS date into the high 16 bits: years since 1980 in bits 25–31, month in 21–24 and day
// in 16–20. The low 16 bits hold the time: hour in 11–15, minute in 5–10, and seconds halved in
// 0–4. Nothing is masked. Every invalid value used below still fits its field's width (month 15,
// hour 31, minute 60, seconds field 31), so no field spills into its neighbour.
constexpr std::uint32_t Dos(std::uint32_t yearsSince1980, std::uint32_t month, std::uint32_t day,
                            std::uint32_t hour, std::uint32_t minute, std::uint32_t secondsField) {
  return yearsSince1980 << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | secondsField;
}

// Zero is taken to mean no date and maps exactly to 0.0 rather than throwing, even though its
// month field is 0.
TEST(DosDateTimeTest, ZeroIsExactlyNoDate) { EXPECT_EQ(DosDateTimeToDateTime(0), 0.0); }

struct DosCase {
  std::uint32_t dos;
  DateTimeFields fields;
};

class DosDateTimeDecodeTest : public ::testing::TestWithParam<DosCase> {};

// The comparison is exact on the double: decoding must give the very value EncodeDateTime gives
// for the same fields. The seconds field counts two-second steps, so 1 is 2 s, 28 is 56 s and 29
// is 58 s.
TEST_P(DosDateTimeDecodeTest, GivesTheLocalMomentToTheEvenSecond) {
  const DosCase& c = GetParam();
  EXPECT_EQ(DosDateTimeToDateTime(c.dos), EncodeDateTime(c.fields));
  EXPECT_EQ(EncodeDosDateTime(c.fields), c.dos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosDateTimeDecodeTest,
    ::testing::Values(DosCase{Dos(0, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0, 0}},
                      DosCase{Dos(0, 1, 1, 0, 0, 1), {1980, 1, 1, 0, 0, 2, 0}},
                      DosCase{Dos(44, 2, 29, 23, 59, 29), {2024, 2, 29, 23, 59, 58, 0}},
                      DosCase{Dos(41, 7, 15, 12, 34, 28), {2021, 7, 15, 12, 34, 56, 0}},
                      DosCase{Dos(127, 12, 31, 23, 59, 29), {2107, 12, 31, 23, 59, 58, 0}}));

// Each value breaks one rule, and the seconds field's 30 and 31 mean 60 s and 62 s. The bare 1
// shows that only the all-zero value escapes the date check.
TEST(DosDateTimeTest, InvalidNonzeroValuesThrow) {
  const std::uint32_t invalid[] = {
      Dos(20, 0, 1, 0, 0, 0),    // month 0
      Dos(20, 13, 1, 0, 0, 0),   // month 13
      Dos(20, 15, 1, 0, 0, 0),   // month 15
      Dos(20, 1, 0, 0, 0, 0),    // day 0
      Dos(21, 2, 29, 0, 0, 0),   // 2001 is no leap year
      Dos(20, 4, 31, 0, 0, 0),   // April has 30 days
      Dos(20, 1, 1, 24, 0, 0),   // hour 24
      Dos(20, 1, 1, 31, 0, 0),   // hour 31
      Dos(20, 1, 1, 0, 60, 0),   // minute 60
      Dos(20, 1, 1, 0, 0, 30),   // 60 seconds
      Dos(20, 1, 1, 0, 0, 31),   // 62 seconds
      1,                         // only a time: the date part holds month 0
  };
  for (const std::uint32_t dos : invalid) {
    EXPECT_THROW(DosDateTimeToDateTime(dos), InvalidDateTimeError) << std::hex << dos;
  }
}

TEST(DosDateTimeTest, EncodingRoundsDownToTheEvenSecondAndChecksTheYears) {
  // 57.999 s is encoded as field 28, which is 56 s. The odd second and the milliseconds are
  // dropped, not rounded up.
  EXPECT_EQ(EncodeDosDateTime({2021, 7, 15, 12, 34, 57, 999}), Dos(41, 7, 15, 12, 34, 28));
  // 1979 and 2108 lie just outside the years the 7-bit field can hold, 1980 to 2107.
  EXPECT_THROW(EncodeDosDateTime({1979, 12, 31, 23, 59, 59, 0}), InvalidDateTimeError);
  EXPECT_THROW(EncodeDosDateTime({2108, 1, 1, 0, 0, 0, 0}), InvalidDateTimeError);
  EXPECT_THROW(EncodeDosDateTime({2021, 2, 29, 0, 0, 0, 0}), InvalidDateTimeError);
}

}  // namespace
}  // namespace zarvo::payload
