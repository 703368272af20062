// test_colour_code.cpp: the colour code tables, the wrap rule and the evaluation as printed.
#include "colour_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string printed(const char *format, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

// The three lines as the calculator prints them: "R = %.1f", "Rmin= %.2f", "Rmax= %.2f".
struct Printed {
    const char *nominal;
    const char *minimum;
    const char *maximum;
};

struct EvaluationCase {
    const char *what;
    int variant;
    RingSetting setting;
    float nominal; // the float itself, which the printed text rounds
    Printed printed;
};

static const EvaluationCase EVALUATION_CASES[] = {
    {"4 rings at entry", RING_VARIANT_4, {0, 0, 0, 0, 0}, 0.099999994f, {"0.1", "0.09", "0.11"}},
    {"5 rings at entry", RING_VARIANT_5, {0, 0, 0, 0, 0}, 1.0f, {"1.0", "0.90", "1.10"}},
    {"5 rings at the top",
     RING_VARIANT_5,
     {8, 9, 9, 11, 0},
     998999982080.0f,
     {"998999982080.0", "899099983872.00", "1098899980288.00"}},
    {"4 rings at the top",
     RING_VARIANT_4,
     {8, 9, 0, 11, 0},
     99000000512.0f,
     {"99000000512.0", "89100001280.00", "108899999744.00"}},
    {"4700 Ohm 5 % in 4 rings",
     RING_VARIANT_4,
     {3, 7, 0, 4, 1},
     4700.0f,
     {"4700.0", "4465.00", "4935.00"}},
    {"4700 Ohm 5 % in 5 rings",
     RING_VARIANT_5,
     {3, 7, 0, 3, 1},
     4700.0f,
     {"4700.0", "4465.00", "4935.00"}},
    {"4700 Ohm 0.1 %", RING_VARIANT_4, {3, 7, 0, 4, 6}, 4700.0f, {"4700.0", "4695.30", "4704.70"}},
    {"third digit ignored in 4 rings",
     RING_VARIANT_4,
     {3, 7, 5, 4, 1},
     4700.0f,
     {"4700.0", "4465.00", "4935.00"}},
    {"1 % brown before 2 % red",
     RING_VARIANT_4,
     {0, 0, 0, 4, 2},
     1000.0f,
     {"1000.0", "990.00", "1010.00"}},
    {"2 %", RING_VARIANT_4, {0, 0, 0, 4, 3}, 1000.0f, {"1000.0", "980.00", "1020.00"}},
};

TEST(Evaluation, PrintsTheSinglePrecisionValues)
{
    for (const EvaluationCase &c : EVALUATION_CASES) {
        SCOPED_TRACE(c.what);
        const ResistorValue value = evaluate_rings(c.setting, c.variant);
        EXPECT_EQ(value.nominal, c.nominal);
        EXPECT_EQ(printed("%.1f", value.nominal), c.printed.nominal);
        EXPECT_EQ(printed("%.2f", value.minimum), c.printed.minimum);
        EXPECT_EQ(printed("%.2f", value.maximum), c.printed.maximum);
    }
}

// A float as an integer of 24 bits times a power of two, both exact.
struct Binary {
    int64_t mantissa;
    int exponent;
};

static Binary binary_of(float value)
{
    int exponent = 0;
    const float mantissa = std::frexp(value, &exponent);
    return {static_cast<int64_t>(std::ldexp(mantissa, 24)), exponent - 24};
}

// The limits as exact arithmetic gives them, in integers: over the product's power of two (the
// smaller one, as the fraction is below 1) the nominal value needs at most 58 bits and the product
// 48, so the sum is exact in 64 bits, and converting it to float is the one rounding. Exact on
// every platform, whatever long double is there (on armhf it is double).
static float exact_limit(float nominal, float fraction, int sign)
{
    const Binary n = binary_of(nominal);
    const Binary f = binary_of(fraction);
    const int64_t sum = (n.mantissa << -f.exponent) + sign * n.mantissa * f.mantissa;
    return std::ldexp(static_cast<float>(sum), n.exponent + f.exponent);
}

// Every setting of both variants: 7,560 with four rings, 75,600 with five, each positive and
// inside its limits.
TEST(Evaluation, EverySettingMatchesExactArithmeticRoundedToFloat)
{
    const double factors[MULTIPLIER_COUNT] = {0.01, 0.1, 1e0, 1e1, 1e2, 1e3,
                                              1e4,  1e5, 1e6, 1e7, 1e8, 1e9};
    const double fractions[TOLERANCE_COUNT] = {0.1, 0.05, 0.01, 0.02, 0.005, 0.0025, 0.001};
    int settings = 0;
    for (int variant : {RING_VARIANT_4, RING_VARIANT_5})
        for (int first = 0; first < FIRST_DIGIT_COUNT; first++)
            for (int second = 0; second < DIGIT_COUNT; second++)
                for (int third = 0; third < (variant == RING_VARIANT_5 ? DIGIT_COUNT : 1); third++)
                    for (int multiplier = 0; multiplier < MULTIPLIER_COUNT; multiplier++)
                        for (int tolerance = 0; tolerance < TOLERANCE_COUNT; tolerance++) {
                            const RingSetting setting = {first, second, third, multiplier,
                                                         tolerance};
                            const int n = variant == RING_VARIANT_4
                                              ? (first + 1) * 10 + second
                                              : (first + 1) * 100 + second * 10 + third;
                            // At most 10 bits times 24: exact in double, then rounded once.
                            const float nominal = static_cast<float>(
                                n * static_cast<double>(static_cast<float>(factors[multiplier])));
                            const float fraction = static_cast<float>(fractions[tolerance]);
                            const ResistorValue value = evaluate_rings(setting, variant);
                            settings++;
                            ASSERT_EQ(value.nominal, nominal)
                                << "variant " << variant << ", n " << n << ", multiplier row "
                                << multiplier;
                            const float minimum = exact_limit(nominal, fraction, -1);
                            const float maximum = exact_limit(nominal, fraction, 1);
                            ASSERT_GT(nominal, 0.0f);
                            ASSERT_LT(minimum, nominal);
                            ASSERT_GT(maximum, nominal);
                            ASSERT_EQ(value.minimum, minimum)
                                << "variant " << variant << ", n " << n << ", multiplier row "
                                << multiplier << ", tolerance row " << tolerance << ": Rmin "
                                << printed("%.2f", value.minimum) << " instead of "
                                << printed("%.2f", minimum);
                            ASSERT_EQ(value.maximum, maximum)
                                << "variant " << variant << ", n " << n << ", multiplier row "
                                << multiplier << ", tolerance row " << tolerance << ": Rmax "
                                << printed("%.2f", value.maximum) << " instead of "
                                << printed("%.2f", maximum);
                        }
    EXPECT_EQ(settings, 83160);
}

TEST(WrapIndex, StepsPastEitherEndToTheOther)
{
    const struct {
        int value, max, wrapped;
    } cases[] = {
        {0, 8, 0},  {8, 8, 8}, {9, 8, 0}, {-1, 8, 8}, {12, 11, 0}, {-1, 11, 11},
        {-1, 6, 6}, {7, 6, 0}, {4, 9, 4}, {10, 9, 0}, {-1, 3, 3},  {4, 3, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrap_index(c.value, c.max), c.wrapped) << c.value << " with max " << c.max;
}

// The colour code, from the digit colours: the first digit's are the digits' from brown on, the
// multiplier's silver and gold and then the digits' (10^-2 to 10^9), each tolerance's the colour
// of its digit (1 % brown, 2 % red, 0.5 % green, 0.25 % blue, 0.1 % violet) but for silver and
// gold. Palette index 0 is never drawn, so a table shorter than its count shows up as a 0.
TEST(Tables, HoldTheColourCodeColours)
{
    const int digits[DIGIT_COUNT] = {PAL_BLACK, PAL_BROWN, PAL_RED,    PAL_ORANGE, PAL_YELLOW,
                                     PAL_GREEN, PAL_BLUE,  PAL_VIOLET, PAL_GREY,   PAL_WHITE};
    for (int i = 0; i < DIGIT_COUNT; i++) {
        EXPECT_EQ(digit_colours[i], digits[i]) << "digit " << i;
        EXPECT_EQ(digit_labels[i], std::to_string(i));
    }
    for (int i = 0; i < FIRST_DIGIT_COUNT; i++)
        EXPECT_EQ(first_digit_colours[i], digit_colours[i + 1]) << "first digit " << i + 1;

    const char *const multiplier_texts[MULTIPLIER_COUNT] = {
        "x 0.01 Ohm", "x 0.1 Ohm",  "x 1 Ohm",  "x 10 Ohm",  "x 100 Ohm",  "x 1 kOhm",
        "x 10 kOhm",  "x 100 kOhm", "x 1 MOhm", "x 10 MOhm", "x 100 MOhm", "x 1 GOhm"};
    EXPECT_EQ(multiplier_colours[0], PAL_SILVER);
    EXPECT_EQ(multiplier_colours[1], PAL_GOLD);
    double factor = 0.01;
    for (int i = 0; i < MULTIPLIER_COUNT; i++, factor *= 10) {
        if (i >= 2) {
            EXPECT_EQ(multiplier_colours[i], digit_colours[i - 2]) << "multiplier row " << i;
        }
        EXPECT_STREQ(multiplier_labels[i], multiplier_texts[i]);
        EXPECT_EQ(multiplier_factors[i], static_cast<float>(factor)) << "multiplier row " << i;
    }

    // Silver, gold, then the digit whose colour each tolerance has.
    const int tolerance_digits[TOLERANCE_COUNT] = {-1, -1, 1, 2, 5, 6, 7};
    const char *const tolerance_texts[TOLERANCE_COUNT] = {"10%",  "5%",    "1%",  "2%",
                                                          "0.5%", "0.25%", "0.1%"};
    EXPECT_EQ(tolerance_colours[0], PAL_SILVER);
    EXPECT_EQ(tolerance_colours[1], PAL_GOLD);
    for (int i = 0; i < TOLERANCE_COUNT; i++) {
        if (tolerance_digits[i] >= 0) {
            EXPECT_EQ(tolerance_colours[i], digit_colours[tolerance_digits[i]])
                << "tolerance row " << i;
        }
        EXPECT_STREQ(tolerance_labels[i], tolerance_texts[i]);
        // The fraction is the label's percentage.
        EXPECT_EQ(tolerance_fractions[i],
                  static_cast<float>(std::strtod(tolerance_texts[i], nullptr) / 100))
            << "tolerance row " << i;
    }
}

// Every ring of every variant: each row of its role shows a colour of the code, a digit's ring
// the colour of its digit, and the digits' rings give the significand that evaluate_rings
// multiplies. The 4-ring and 5-ring variants have two and three digits.
TEST(Variants, EachRingShowsTheColoursOfItsRole)
{
    for (const RingVariant &variant : RING_VARIANTS) {
        SCOPED_TRACE(testing::Message() << variant.rings << " rings");
        ASSERT_TRUE(ring_variant_fits(variant));
        for (int i = 0; i < variant.rings; i++) {
            const RingRole &role = ring_role(variant, i);
            RingSetting setting = {0, 0, 0, 0, 0};
            for (int row = 0; row < role.count; row++) {
                setting.*role.field = row;
                const int colour = ring_colour(role, setting);
                EXPECT_STRNE(colour_name(colour), "?") << role.name << ", row " << row;
                if (role.first_row_digit != NOT_A_DIGIT) {
                    EXPECT_EQ(colour, digit_colours[ring_digit(role, setting)])
                        << role.name << ", row " << row;
                }
            }
        }
    }
    EXPECT_EQ(digit_rings(RING_VARIANT_4), 2);
    EXPECT_EQ(digit_rings(RING_VARIANT_5), 3);
    const RingSetting setting = {3, 7, 2, 2, 0};
    EXPECT_EQ(evaluate_rings(setting, RING_VARIANT_4).nominal, 47.0f);
    EXPECT_EQ(evaluate_rings(setting, RING_VARIANT_5).nominal, 472.0f);
}

// The check that every row of RING_VARIANTS passes at compile time refuses a row that names
// fewer rings than it has (the first edit of a new variant), a digit after the multiplier, a
// second ring on the same index, and a row without its tolerance.
TEST(Variants, ARowThatDoesNotFitItsRingsIsRefused)
{
    const RingRoleName F = FIRST_DIGIT_RING, S = SECOND_DIGIT_RING, T = THIRD_DIGIT_RING,
                       M = MULTIPLIER_RING, TOL = TOLERANCE_RING;
    const struct {
        const char *what;
        RingVariant row;
        bool fits;
    } cases[] = {
        {"4 rings", {4, {F, S, M, TOL}}, true},
        {"5 rings", {5, {F, S, T, M, TOL}}, true},
        {"one digit", {3, {F, M, TOL}}, true},
        {"5 rings with the roles of 4", {5, {F, S, M, TOL}}, false},
        {"4 rings with the roles of 5", {4, {F, S, T, M, TOL}}, false},
        {"a digit after the multiplier", {4, {F, M, S, TOL}}, false},
        {"the second digit twice", {5, {F, S, S, M, TOL}}, false},
        {"no tolerance", {4, {F, S, T, M}}, false},
        {"no digit", {2, {M, TOL}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ring_variant_fits(c.row), c.fits) << c.what;
}
