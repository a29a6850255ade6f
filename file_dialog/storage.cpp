#include "file_dialog/storage.h"

#include "platform/codepage932.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/number_text.h"

#include <optional>

Result saveText(const QString &path, const QString &text)
{
    const Cp932Encoded encoded = encodeCp932(text);
    if (!encoded.unmappable.isEmpty()) {
        Failure unmappable{Cause::Unmappable};
        unmappable.value = encoded.unmappable;
        return unmappable;
    }
    return writeFileReplacing(path, encoded.bytes);
}

namespace {

// The refusal of a file over kLoadLimit, with its length where the file
// system told one that shows it.
Failure tooLarge(std::optional<qint64> length)
{
    Failure failure{Cause::TooLarge};
    failure.size = length.value_or(-1);
    failure.limit = kLoadLimit;
    return failure;
}

} // namespace

ResultOf<QString> loadText(const QString &path, Notifier &notifier)
{
    // A file that says it is too large is refused before any of it is read.
    const ResultOf<qint64> length = fileLength(path);
    if (!length)
        return length.failure();
    if (length.value() > kLoadLimit)
        return tooLarge(length.value());

    // What is read counts, not the length the file system told: a /proc file
    // tells 0, and a file can change before it is read.
    const ResultOf<QByteArray> read = readWholeFile(path, kLoadLimit);
    if (read.cause() == Cause::TooLarge)
        return tooLarge(std::nullopt);
    if (!read)
        return read.failure();
    notifier.message(QStringLiteral("File Size:") + signedNumberText(read.value().size()));
    return decodeCp932(read.value());
}

Result saveCapture(const QString &path, const QByteArray &captured, Notifier &notifier)
{
    notifier.message(signedNumberText(captured.size()));
    return writeFileReplacing(path, captured);
}
