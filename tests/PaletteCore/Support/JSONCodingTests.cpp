#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexmoor {
namespace {

template <class T>
DecodingError decodeError(std::string_view text) {
    try {
        decodeJSONText<T>(text);
    } catch (const DecodingError& e) {
        return e;
    }
    ADD_FAILURE() << "no error for " << text;
    return DecodingError(DecodingError::Kind::dataCorrupted, "");
}

TEST(JSONCodingTest, IntegersAreCheckedNotWrapped) {
    EXPECT_EQ(decodeJSONText<std::int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(decodeJSONText<std::int64_t>("3.0"), 3);
    EXPECT_EQ(decodeJSONText<std::uint16_t>("65535"), 65535);
    struct Bad {
        const char* text;
        DecodingError::Kind kind;
    };
    for (const auto& bad : std::vector<Bad>{{"9223372036854775808", DecodingError::Kind::dataCorrupted},
                                            {"3.5", DecodingError::Kind::dataCorrupted},
                                            {"9.3e18", DecodingError::Kind::dataCorrupted},
                                            {"\"3\"", DecodingError::Kind::typeMismatch},
                                            {"true", DecodingError::Kind::typeMismatch}}) {
        SCOPED_TRACE(bad.text);
        EXPECT_EQ(decodeError<std::int64_t>(bad.text).kind(), bad.kind);
    }
    EXPECT_EQ(decodeError<std::uint16_t>("65536").description(), "Parsed JSON number <65536> does not fit in UInt16.");
    EXPECT_EQ(decodeError<std::int32_t>("-2147483649").kind(), DecodingError::Kind::dataCorrupted);
}

TEST(JSONCodingTest, DoublesWithoutJSONFormFail) {
    EXPECT_THROW(toJSON(std::nan("")), EncodingError);
    EXPECT_THROW(toJSON(INFINITY), EncodingError);
    EXPECT_THROW(toJSON(std::vector<double>{1.0, -INFINITY}), EncodingError);
    EXPECT_EQ(toJSON(0.5), Json(0.5));
}

TEST(JSONCodingTest, ErrorsSayWhere) {
    const auto error = decodeError<std::map<std::string, std::vector<bool>>>(R"({"a": [true, 3]})");
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(error.codingPath(), "a[1]");
    EXPECT_EQ(decodeError<bool>("{").description(), "The given data was not valid JSON.");
}

TEST(JSONCodingTest, ObjectReader) {
    const Json json = parseJSONText(R"({"a": 1, "n": null})");
    JSONObjectReader r(json);
    EXPECT_EQ(r.required<int>("a"), 1);
    EXPECT_EQ(r.optional<int>("n"), std::nullopt);
    EXPECT_EQ(r.optional<int>("missing"), std::nullopt);
    EXPECT_EQ(r.value<int>("missing", 7), 7);
    EXPECT_THROW(r.value<std::string>("a", "x"), DecodingError);
    try {
        r.required<int>("missing");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
    }
    try {
        r.required<int>("n");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::valueNotFound);
    }
    EXPECT_THROW((void)JSONObjectReader(Json::array()), DecodingError);
}

TEST(JSONCodingTest, WriterSortsKeysAndEscapesSlashesOnlyWhenAsked) {
    const Json json = parseJSONText(R"({"b": "x/y", "a": 1})");
    EXPECT_EQ(writeJSONText(json), R"({"a":1,"b":"x/y"})");
    EXPECT_EQ(writeJSONText(json, {.escapeSlashes = true}), R"({"a":1,"b":"x\/y"})");
    EXPECT_EQ(writeJSONText(json, {.pretty = true}), "{\n  \"a\": 1,\n  \"b\": \"x/y\"\n}");
}

TEST(ISODateTest, FormatsAndParsesWholeSeconds) {
    using namespace std::chrono;
    const Date date = sys_days{2025y / January / 31} + 9h + 5min + 0s + 750ms;
    EXPECT_EQ(formatISODate(date), "2025-01-31T09:05:00Z");
    EXPECT_EQ(parseISODate("2025-01-31T09:05:00Z"), floorToSecond(date));
    EXPECT_EQ(formatISODate(Date{} - 500ms), "1969-12-31T23:59:59Z");
    for (const char* bad : {"2025-01-31T09:05:00", "2025-02-30T09:05:00Z", "2025-01-31 09:05:00Z",
                            "2025-01-31T24:00:00Z", "2025-01-31T09:05:00.5Z", "2025-1-31T09:05:00Z", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseISODate(bad), std::nullopt);
    }
    EXPECT_THROW(fromJSON<Date>(Json("yesterday")), DecodingError);
}

// Every date the text form can hold is held exactly: the distant past of
// the engine's files, the far future and the edges of narrower date types.
TEST(ISODateTest, EveryYearOfTheTextFormRoundTrips) {
    using namespace std::chrono;
    for (const char* text : {"0000-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "1677-09-21T00:12:43Z",
                             "1677-09-21T00:12:42Z", "1969-12-31T23:59:59Z", "2262-04-11T23:47:16Z",
                             "2262-04-11T23:47:17Z", "9999-12-31T23:59:59Z"}) {
        SCOPED_TRACE(text);
        const auto date = parseISODate(text);
        ASSERT_TRUE(date);
        EXPECT_EQ(formatISODate(*date), text);
        EXPECT_EQ(toJSON(*date), Json(text));
    }
    EXPECT_EQ(parseISODate("0001-01-01T00:00:00Z"), sys_days{year{1} / January / 1});
    EXPECT_EQ(parseISODate("9999-12-31T23:59:59Z"), sys_days{year{9999} / December / 31} + 23h + 59min + 59s);
    EXPECT_LT(*parseISODate("0001-01-01T00:00:00Z"), *parseISODate("1677-09-21T00:12:43Z"));
    EXPECT_GT(*parseISODate("9999-12-31T23:59:59Z"), *parseISODate("2262-04-11T23:47:17Z"));
    // A date no reader would take back is not written.
    const Date lastTick = sys_days{year{10000} / January / 1} - DateTicks{1};
    EXPECT_EQ(formatISODate(lastTick), "9999-12-31T23:59:59Z");
    for (const Date beyond : {lastTick + DateTicks{1}, sys_days{year{0} / January / 1} - DateTicks{1}, Date::max(),
                              Date::min()}) {
        SCOPED_TRACE(testing::PrintToString(beyond.time_since_epoch().count()));
        EXPECT_THROW(formatISODate(beyond), EncodingError);
        EXPECT_THROW(toJSON(beyond), EncodingError);
    }
}

TEST(ISODateTest, NumericTimesSince1970) {
    using namespace std::chrono;
    const Date quarter = Date{} + 1718000000s + 250ms;
    EXPECT_EQ(secondsSince1970(quarter), 1718000000.25);
    EXPECT_EQ(dateFromSecondsSince1970(1718000000.25), quarter);
    EXPECT_EQ(dateFromSecondsSince1970(-0.5), Date{} - 500ms);
    // A time read from a number writes back the same number: any number at
    // least 2^29 s from 1970 (a double is coarser than a tick there), and
    // whole ticks nearer to it.
    for (double seconds : {1718000000.123456789, 1718000000.1234567165, std::nextafter(1718000000.0, 0.0),
                           536870912.00000006, -536870912.00000006, 1.0e-7, -1234.000001, 9.0e9, 2.5e11,
                           -6.2e10}) {
        SCOPED_TRACE(testing::PrintToString(seconds));
        const auto date = dateFromSecondsSince1970(seconds);
        ASSERT_TRUE(date);
        EXPECT_EQ(secondsSince1970(*date), seconds);
    }
    for (double bad :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1.0e12, -1.0e300}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(dateFromSecondsSince1970(bad), std::nullopt);
    }

    struct Row {
        Date date;
        std::int64_t milliseconds;
    };
    for (const Row& row : {Row{Date{} + 1500us, 2}, Row{Date{} + DateTicks{14999}, 1}, Row{Date{} - 1500us, -2},
                           Row{Date{} - DateTicks{14999}, -1}, Row{quarter, 1718000000250}}) {
        SCOPED_TRACE(row.milliseconds);
        EXPECT_EQ(millisecondsSince1970(row.date), row.milliseconds);
    }
    EXPECT_EQ(dateFromMillisecondsSince1970(1718000000250), quarter);
    EXPECT_EQ(dateFromMillisecondsSince1970(std::numeric_limits<std::int64_t>::max()), Date::max());
    EXPECT_EQ(dateFromMillisecondsSince1970(std::numeric_limits<std::int64_t>::min()), Date::min());
}

TEST(UUIDTest, ParsesEitherCaseAndWritesUpperCase) {
    const auto id = UUID::parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(UUID::parse(id->string()), id);
    for (const char* bad : {"3f2504e0-4f89-11d3-9a0c-0305e82c330", "3f2504e0f4f89-11d3-9a0c-0305e82c3301",
                            "3g2504e0-4f89-11d3-9a0c-0305e82c3301", "{3f2504e0-4f89-11d3-9a0c-0305e82c33}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UUID::parse(bad), std::nullopt);
    }
    EXPECT_NE(UUID::random(), UUID::random());
    EXPECT_THROW(fromJSON<UUID>(Json("nope")), DecodingError);
}

}  // namespace
}  // namespace vexmoor
