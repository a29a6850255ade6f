#include "file_dialog/storage.h"

#include "platform/codepage932.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/number_text.h"

#include <optional>

namespace {

// The empty text for a file written, else what failed and where.
QString written(const QString &path, const Result &result)
{
    return result ? QString() : fileFailureText(path, result.failure());
}

} // namespace

QString saveText(const QString &path, const QString &text)
{
    const Cp932Encoded encoded = encodeCp932(text);
    if (!encoded.unmappable.isEmpty()) {
        return QStringLiteral("次の文字は Shift_JIS で表せないため保存しませんでした: %1")
            .arg(encoded.unmappable);
    }
    return written(path, writeFileReplacing(path, encoded.bytes));
}

namespace {

// The refusal of a file over kLoadLimit, with its length where the file
// system told one that shows it.
QString tooLarge(const QString &path, std::optional<qint64> length)
{
    if (!length)
        return QStringLiteral("ファイル %1 は大きすぎるため読み込みません (読み込めるのは %2 バイトまでです)")
            .arg(path)
            .arg(kLoadLimit);
    return QStringLiteral("ファイル %1 は %2 バイトあり、大きすぎるため読み込みません (読み込めるのは %3 "
                          "バイトまでです)")
        .arg(path)
        .arg(*length)
        .arg(kLoadLimit);
}

} // namespace

LoadedText loadText(const QString &path, Notifier &notifier)
{
    LoadedText loaded;
    // A file that says it is too large is refused before any of it is read.
    const ResultOf<qint64> length = fileLength(path);
    if (!length) {
        loaded.error = fileFailureText(path, length.failure());
        return loaded;
    }
    if (length.value() > kLoadLimit) {
        loaded.error = tooLarge(path, length.value());
        return loaded;
    }

    // What is read counts, not the length the file system told: a /proc file
    // tells 0, and a file can change before it is read.
    const ResultOf<QByteArray> read = readWholeFile(path, kLoadLimit);
    if (read.cause() == Cause::TooLarge) {
        loaded.error = tooLarge(path, std::nullopt);
        return loaded;
    }
    if (!read) {
        loaded.error = fileFailureText(path, read.failure());
        return loaded;
    }
    notifier.message(QStringLiteral("File Size:") + signedNumberText(read.value().size()));
    loaded.text = decodeCp932(read.value());
    return loaded;
}

QString saveCapture(const QString &path, const QByteArray &captured, Notifier &notifier)
{
    notifier.message(signedNumberText(captured.size()));
    return written(path, writeFileReplacing(path, captured));
}
