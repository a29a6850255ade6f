#include "file_dialog/storage.h"

#include "platform/codepage932.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/number_text.h"

QString saveText(const QString &path, const QString &text)
{
    const Cp932Encoded encoded = EncodeCp932(text);
    if (!encoded.unmappable.isEmpty()) {
        return QStringLiteral("次の文字は Shift_JIS で表せないため保存しませんでした: %1")
            .arg(encoded.unmappable);
    }
    return writeFileReplacing(path, encoded.bytes);
}

namespace {

QString tooLarge(const QString &path, qint64 length)
{
    return QStringLiteral("ファイル %1 は %2 バイトあり、大きすぎるため読み込みません (読み込めるのは %3 バイトまでです)")
        .arg(path)
        .arg(length)
        .arg(kLoadLimit);
}

} // namespace

LoadedText loadText(const QString &path, Notifier &notifier)
{
    LoadedText loaded;
    const std::optional<qint64> length = fileLength(path, &loaded.error);
    if (!length)
        return loaded;
    if (*length > kLoadLimit) {
        loaded.error = tooLarge(path, *length);
        return loaded;
    }
    notifier.message(QStringLiteral("File Size:") + signedNumberText(*length));

    // The file is read after the box is dismissed, and what is read then counts.
    FileReadResult read = readWholeFile(path);
    if (!read.bytes) {
        loaded.error = read.error;
        return loaded;
    }
    if (read.bytes->size() > kLoadLimit) {
        loaded.error = tooLarge(path, read.bytes->size());
        return loaded;
    }
    loaded.text = DecodeCp932(*read.bytes);
    return loaded;
}

QString saveCapture(const QString &path, const QByteArray &captured, Notifier &notifier)
{
    notifier.message(signedNumberText(captured.size()));
    return writeFileReplacing(path, captured);
}
