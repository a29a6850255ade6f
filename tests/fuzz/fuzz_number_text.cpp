// leadingNumber against a plain reference reader: the white space removed
// first, the full-width forms made ASCII, then the number read with the C
// library. Each input byte picks one character from an alphabet of what the
// reader treats specially.

#include "platform/number_text.h"
#include "tests/fuzz/fuzz_check.h"

#include <QString>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Turns each input into a text, reads it once with leadingNumber, and compares the result with a
// second reading worked out here in the simplest way. The entry point builds the text, checks what
// must hold for any input, then strips it to its visible characters. A leading & with h or H after
// it sends the rest to checkHex, and everything else but a bare & goes to checkDecimal. The
// characters repeated at the end of the alphabet are picked more often, which favours long runs of
// 0, 9 and F.
const QString kAlphabet =
    QStringLiteral("0123456789abcdefABCDEF&hH.-+ \t\r\n０１２３４５６７８９ＡＢＣＤＥＦａｂｃｄｅｆ"
                   "xeg,．ｈ＆－９0000000099999999FFFF");

char16_t ascii(char16_t c)
{
    // One offset serves all three ranges, since full-width digits and letters stand in the same
    // order as the ASCII ones. The full-width h, &, minus and point stay as they are, so they end
    // a number or keep it from starting.
    if ((c >= u'０' && c <= u'９') || (c >= u'Ａ' && c <= u'Ｆ') || (c >= u'ａ' && c <= u'ｆ'))
        return char16_t(c - (u'０' - u'0'));
    return c;
}

bool isHex(char16_t c)
{
    return std::isxdigit(c) && c < 0x80;
}

// The visible characters in their ASCII forms.
std::u16string visible(const QString &text)
{
    // White space goes wherever it stands, so "1 2" is compared as 12 and "& h 1 F" as &h1F.
    std::u16string out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            out += ascii(c);
    }
    return out;
}

// Takes what follows &h and stops at the first character that is no hex digit: "1Fg2" counts as
// 1F, which is 31.
void checkHex(const QString &text, const std::u16string &rest, double value)
{
    std::string digits;
    for (const char16_t c : rest) {
        if (!isHex(c))
            break;
        digits += char(c);
    }
    // The prefix alone is no number. With no digits the value must still be 0, which the short
    // branch below checks.
    FUZZ_CHECK(leadingNumberIfAny(text).has_value() == !digits.empty(), "hex %s %s a number",
               unitsOf(text).constData(), digits.empty() ? "read as with" : "read as without");
    // Exact while the value has at most 13 hex digits (52 bits).
    const std::size_t first = digits.find_first_not_of('0');
    // Leading zeros would count towards the length without adding to the value, so
    // "00000000000001" is still compared exactly.
    const std::string significant = first == std::string::npos ? std::string() : digits.substr(first);
    if (significant.size() <= 13) {
        const double expected =
            significant.empty() ? 0.0 : double(std::strtoull(significant.c_str(), nullptr, 16));
        FUZZ_CHECK(value == expected, "hex %s: %.17g, expected %.17g (%s)", digits.c_str(), value, expected,
                   unitsOf(text).constData());
        return;
    }
    long double reference = 0;
    for (const char c : significant)
        reference = reference * 16 + (std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10));
    // A value too large for a double must be held at a finite one.
    FUZZ_CHECK(std::isfinite(value), "hex %s read as %g", digits.c_str(), value);
    // DBL_MAX fills 256 hex digits. Close to it, rounding decides whether the reader reaches the
    // limit, so either DBL_MAX or a near value passes.
    if (reference > DBL_MAX * 0.999L) {
        FUZZ_CHECK(value == DBL_MAX || std::fabs((long double)value - reference) <= reference * 1e-12L,
                   "hex %s: %.17g, expected about the largest double", digits.c_str(), value);
        return;
    }
    // Beyond 53 bits the order of rounding can change the last bits, hence a relative tolerance.
    FUZZ_CHECK(std::fabs((long double)value - reference) <= reference * 1e-12L,
               "hex %s: %.17g, expected %.17Lg", digits.c_str(), value, reference);
}

void checkDecimal(const QString &text, const std::u16string &shown, double value)
{
    // Only the sign, digits and point gathered here reach strtod, which would otherwise take an
    // exponent as well: "-1.5e3" must read as -1.5.
    std::string number;
    std::size_t i = 0;
    if (i < shown.size() && (shown[i] == u'-' || shown[i] == u'+'))
        number += char(shown[i++]);
    // One digit on either side of the point is enough: "5." and ".5" are numbers, "-." is not.
    bool any = false;
    while (i < shown.size() && shown[i] >= u'0' && shown[i] <= u'9') {
        number += char(shown[i++]);
        any = true;
    }
    if (i < shown.size() && shown[i] == u'.') {
        number += char(shown[i++]);
        while (i < shown.size() && shown[i] >= u'0' && shown[i] <= u'9') {
            number += char(shown[i++]);
            any = true;
        }
    }
    FUZZ_CHECK(leadingNumberIfAny(text).has_value() == any, "%s %s a number", unitsOf(text).constData(),
               any ? "read as without" : "read as with");
    if (!any) {
        FUZZ_CHECK(value == 0, "no number in %s read as %g", unitsOf(text).constData(), value);
        return;
    }
    // strtod sets errno on a range error but doesn't clear it on success.
    errno = 0;
    const double expected = std::strtod(number.c_str(), nullptr);
    // ERANGE can also mean underflow, so the infinity is checked too. A minus and 400 nines must
    // give -DBL_MAX.
    if (errno == ERANGE && std::isinf(expected)) {
        FUZZ_CHECK(value == std::copysign(DBL_MAX, expected), "%s: %g, expected the largest double",
                   number.c_str(), value);
        return;
    }
    // Results below the smallest normal double may read as 0.
    if (std::fabs(expected) < DBL_MIN) {
        FUZZ_CHECK(value == 0 || value == expected, "%s: %g, expected %g or 0", number.c_str(), value,
                   expected);
        return;
    }
    FUZZ_CHECK(value == expected, "%s: %.17g, expected %.17g", number.c_str(), value, expected);
}

// The exact reading of hex digits: the low 64 bits of the value, and whether
// any digit stands above them.
[[maybe_unused]] void checkHexDigits(const QString &text, const std::u16string &shown)
{
    std::string digits;
    for (const char16_t c : shown) {
        if (!isHex(c))
            break;
        digits += char(c);
    }
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? std::string() : digits.substr(first);
    const bool wider = significant.size() > 16;
    const std::string low = wider ? significant.substr(significant.size() - 16) : significant;
    const std::uint64_t expected = low.empty() ? 0 : std::strtoull(low.c_str(), nullptr, 16);
    const HexDigits read = leadingHexDigits(text);
    FUZZ_CHECK(read.low == expected && read.wider == wider, "hex digits %s: %llx%s, expected %llx%s",
               digits.c_str(), static_cast<unsigned long long>(read.low), read.wider ? " and more" : "",
               static_cast<unsigned long long>(expected), wider ? " and more" : "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString text;
    text.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i)
        text += kAlphabet[data[i] % kAlphabet.size()];

    const double value = leadingNumber(text);
    FUZZ_CHECK(!std::isnan(value) && !std::isinf(value), "%g from %s", value, unitsOf(text).constData());
    // Both readers must agree, with no number counting as 0.
    FUZZ_CHECK(leadingNumberIfAny(text).value_or(0) == value, "%s read otherwise with a number",
               unitsOf(text).constData());

    const std::u16string shown = visible(text);
    // checkHexDigits(text, shown);
    if (!shown.empty() && shown[0] == u'&') {
        // "&" alone and "&12" are no numbers; the digits after the & must not be read as decimal.
        if (shown.size() < 2 || (shown[1] != u'h' && shown[1] != u'H')) {
            FUZZ_CHECK(value == 0, "& without h read as %g", value);
            FUZZ_CHECK(!leadingNumberIfAny(text), "& without h read as a number");
            return 0;
        }
        checkHex(text, shown.substr(2), value);
        return 0;
    }
    checkDecimal(text, shown, value);
    return 0;
}
