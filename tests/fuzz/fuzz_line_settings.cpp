// The settings text: whatever parseSettings accepts holds only values the line
// can take, prints as a text that parses back to the same settings whatever
// the current ones are, and prints the same again; a refusal always says why.

#include "platform/line_settings.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

const QString kAlphabet = QStringLiteral("0123456789,NEOneo 8,1,2,7 9600 300 1200 115200 \t-+x,,,");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool raw = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    QString text;
    if (raw) {
        text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    } else {
        for (const char c : bytes)
            text += kAlphabet[uchar(c) % kAlphabet.size()];
    }

    const LineSettings current{300, 'E', 7, 2};
    const ResultOf<LineSettings> parsed = parseSettings(text, current);
    if (!parsed) {
        FUZZ_CHECK(parsed.failure().field != SettingField::None && parsed.failure().text == text,
                   "refused without a reason: %s", qPrintable(text));
        return 0;
    }
    FUZZ_CHECK(parsed.detail().isEmpty(), "accepted with an error: %s", qPrintable(text));
    const LineSettings &s = parsed.value();
    FUZZ_CHECK((s.parity == 'N' || s.parity == 'E' || s.parity == 'O') && s.dataBits >= 5 &&
                   s.dataBits <= 8 && (s.stopBits == 1 || s.stopBits == 2) && s.baud > 0,
               "%s gave %d,%c,%d,%d", qPrintable(text), s.baud, s.parity, s.dataBits, s.stopBits);

    const QString printed = settingsText(s);
    const ResultOf<LineSettings> again = parseSettings(printed, LineSettings{});
    FUZZ_CHECK(again && again.value() == s, "%s printed as %s does not read back", qPrintable(text),
               qPrintable(printed));
    FUZZ_CHECK(settingsText(again.value()) == printed, "%s prints differently the second time",
               qPrintable(printed));
    return 0;
}
