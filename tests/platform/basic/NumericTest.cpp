/*
 * Pins down how text turns into numbers and back, how numbers are rounded into 16 and 32 bits, and
 * how runtime errors carry their numbers. Tables of cases drive the conversions, and the rounding
 * test parses its text with numericValue first, so a parsing mistake shows up there too.
 */
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"

#include <gtest/gtest.h>
#include <optional>

using namespace basic;

TEST(Numeric, LeadingNumberOfAText) {
    struct Row {
        std::string_view text;
        double expected;
    };
    // Reading stops at the first character that cannot continue the number: "1e" keeps its 1
    // without an exponent, and "- 5" gives 0 because a space follows the sign.
    const Row rows[] = {
        {"", 0},        {"abc", 0},  {"  12abc", 12}, {"7.5", 7.5},    {"-2.5", -2.5},
        {"+3", 3},      {".5", 0.5}, {"5.", 5},       {"1e3", 1000},   {"1e", 1},
        {"2E-1x", 0.2}, {"-", 0},    {"- 5", 0},      {"\t 42 7", 42}, {"0012", 12},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.text));
        EXPECT_DOUBLE_EQ(numericValue(r.text), r.expected);
    }
}

TEST(Numeric, RoundsHalfToEvenAndOverflows) {
    struct Row {
        std::string_view text;
        std::optional<int16_t> as16;
        std::optional<int32_t> as32;
    };
    // An empty optional means the conversion must throw. 32767.5 rounds to the even 32768, one too
    // many for 16 bits but fine for 32.
    const Row rows[] = {
        {"7.5", 8, 8},
        {"6.5", 6, 6},
        {"-2.5", -2, -2},
        {"0.5", 0, 0},
        {"1.5", 2, 2},
        {"32767", 32767, 32767},
        {"32767.5", std::nullopt, 32768},
        {"-32768", -32768, -32768},
        {"40000", std::nullopt, 40000},
        {"2147483647", std::nullopt, 2147483647},
        {"2147483648", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.text));
        const double value = numericValue(r.text);
        if (r.as16)
            EXPECT_EQ(toInt16(value), *r.as16);
        else
            EXPECT_THROW(toInt16(value), RuntimeError);
        if (r.as32)
            EXPECT_EQ(toInt32(value), *r.as32);
        else
            EXPECT_THROW(toInt32(value), RuntimeError);
    }
}

TEST(RuntimeErrors, ResumeNextSwallowsOneStepAndReportsItsNumber) {
    int reached = 0;
    // The thrown error's number comes back as the result, and 0 means the step ran through.
    EXPECT_EQ(resumeNext([&] { throw RuntimeError(ErrOverflow); }), ErrOverflow);
    EXPECT_EQ(resumeNext([&] { ++reached; }), 0);
    EXPECT_EQ(reached, 1);
    try {
        throw RuntimeError(ErrDialogCancelled);
    } catch (const RuntimeError &error) {
        EXPECT_EQ(error.number(), 32755);
        EXPECT_FALSE(error.description().isEmpty());
    }
}

TEST(Numeric, NumberTextHasNoTrailingZerosAndOptionalSignSpace) {
    EXPECT_EQ(numberText(29.97), QStringLiteral("29.97"));
    // The space stands where a minus sign would, so negative numbers get none.
    EXPECT_EQ(numberText(5, SignSpace::With), QStringLiteral(" 5"));
    EXPECT_EQ(numberText(-5, SignSpace::With), QStringLiteral("-5"));
    EXPECT_EQ(numberText(0), QStringLiteral("0"));
}
