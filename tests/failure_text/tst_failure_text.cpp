/*
 * Builds sample failures, asks the failure-text functions to put them into words, and compares
 * each answer with the exact Japanese and English sentence expected. One table holds the cases:
 * each row keeps a callable that makes the failure and words it, next to both expected texts. The
 * data function turns a table row into two test rows, one per language, and passes only the row's
 * index, so the test looks the callable up again in the same table. The English translation is
 * loaded once before any test and installed just around the call that needs it. A separate test
 * checks the facts that the settings parser puts into a refusal, before they become a sentence.
 */
#include "failure_text/failure_text.h"
#include "failure_text/open_failure_text.h"

#include "platform/line_settings.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <vector>

namespace {

// Sets the cause and, if given, the system's own words. All other facts stay at Failure's
// defaults, and several rows rely on that: a plain TooLarge made here gives a sentence with no
// size and no limit in it.
Failure with(Cause cause, QString detail = QString())
{
    return Failure{cause, std::move(detail)};
}

// For the causes whose sentence depends on what the path turned out to be. There is no detail
// text, so the kind alone supplies the reason, such as "a socket" or "it is a folder".
Failure kind(Cause cause, PathKind what)
{
    Failure failure{cause};
    failure.kind = what;
    return failure;
}

// Gets the failure from the real parser instead of filling one in by hand, so the "refused" rows
// test parser and wording together: a change in which field the parser blames shows up as a wrong
// sentence.
Failure refusedSetting(const char *text)
{
    // The default settings are passed along with the text, and fields may be left empty: ",,9," is
    // refused for its 9 data bits, not for the missing baud rate or parity.
    const ResultOf<LineSettings> parsed = parseSettings(QString::fromLatin1(text), LineSettings{});
    // failure() is asked for only when the parse failed. A text that parses after all yields a
    // default Failure, which leaves it to the comparison in the test to report the mismatch.
    return parsed ? Failure{} : parsed.failure();
}

// A size of -1 stands for a size that is not known. With (-1, 100) the sentence names only the
// limit of 100 bytes; with (300, 100) it names both the 300 bytes held and the limit.
Failure tooLarge(qint64 size, qint64 limit)
{
    Failure failure{Cause::TooLarge};
    failure.size = size;
    failure.limit = limit;
    return failure;
}

// The two arguments select among three hints. A group that may use the device leads to the usermod
// advice, a group that may not leads to asking the administrator, and an empty group name leads to
// the general hint about owner and group permissions.
Failure denied(const char *group, bool mayUse)
{
    // This detail ends the first line of openFailureText. The rows that call openFailureHint alone
    // expect no trace of it.
    Failure failure{Cause::PermissionDenied, QStringLiteral("Permission denied")};
    failure.group = QString::fromLatin1(group);
    failure.groupMayUse = mayUse;
    return failure;
}

// Same cause as a plain missing device, but with no detail: the link's missing target takes its
// place as the reason after the colon.
Failure deadLink()
{
    Failure failure{Cause::NotFound};
    failure.missingEnd = QStringLiteral("/dev/serial/by-id/usb-gone");
    return failure;
}

// Carries no detail, so the reason in the sentence, "the other end closed the line (hang-up)", has
// to come from the flag. Its row uses the pseudo-terminal path and expects the notice that the
// port will not be opened again.
Failure hungUp()
{
    Failure failure{Cause::Lost};
    failure.hangUp = true;
    return failure;
}

// The value lists the offending characters, which the sentence repeats unchanged at its end. They
// are outside ASCII, so this source must be saved and compiled as UTF-8, as must the expected
// texts below.
Failure unmappable()
{
    Failure failure{Cause::Unmappable};
    failure.value = QStringLiteral("〜¥");
    return failure;
}

// The limit is printed as plain digits, 1048576, without separators. The size of the item itself
// is not set, and the sentence does not mention it.
Failure itemTooLong()
{
    Failure failure{Cause::ItemTooLong};
    failure.limit = 1048576;
    return failure;
}

// The expected texts below spell these values out instead of being built from them, so changing
// one here means changing each sentence that contains it.
const QString kUsb = QStringLiteral("/dev/ttyUSB0");
const QString kPty = QStringLiteral("/dev/pts/7");
const QString kFile = QStringLiteral("/tmp/a.txt");
const QString kIo = QStringLiteral("Input/output error");

// One case for both languages. The pointers refer to string literals, which live as long as the
// program, so copying a row into the table is cheap and leaves nothing to free.
struct Row {
    const char *name;
    // A callable and not a finished string, because the language is settled at the moment the
    // sentence is made: the same row must answer in Japanese or in English depending on the
    // translator installed when it is called.
    std::function<QString()> say;
    // Both expected texts are UTF-8 bytes and are decoded with fromUtf8 when the test rows are
    // made. A row whose text is only the system's detail, such as "output failed", has the same
    // string in both.
    const char *japanese;
    const char *english;
};

// Every cause as the operator hears of it, with sample facts: the Japanese
// as the program has always said it, and its English.
const std::vector<Row> &rows()
{
    // Built at the first call and then kept, so the references and indexes taken from it stay good
    // for the whole run. The lambdas capture nothing and read the constants above when called.
    // Names should differ from row to row, since they are what a failing test is reported under.
    static const std::vector<Row> table{
        {"port closed", [] { return portFailureText(kUsb, with(Cause::Closed)); },
         "シリアルポート /dev/ttyUSB0 が閉じています。", "Serial port /dev/ttyUSB0 is closed."},
        {"send dropped", [] { return sendDroppedText(12, 3456); },
         "送信を中止しました: 12 バイト送信済み、送信待ちの 3456 バイトを捨てました。",
         "Sending stopped: 12 bytes sent, the 3456 bytes waiting to go out were dropped."},
        {"output failed", [] { return portFailureText(kUsb, with(Cause::Other, kIo)); }, "Input/output error",
         "Input/output error"},
        {"refused: fields", [] { return portFailureText(kUsb, refusedSetting("9600,N,8,1,1")); },
         "通信設定 \"9600,N,8,1,1\" は使えません: 項目は ボーレート,パリティ,データビット,ストップビット "
         "の四つです",
         "The line setting \"9600,N,8,1,1\" cannot be used: it has four fields: baud rate,parity,data "
         "bits,stop bits"},
        {"refused: baud", [] { return portFailureText(kUsb, refusedSetting("0,N,8,1")); },
         "通信設定 \"0,N,8,1\" は使えません: ボーレート 0 は扱えません",
         "The line setting \"0,N,8,1\" cannot be used: the baud rate 0 is not supported"},
        {"refused: parity", [] { return portFailureText(kUsb, refusedSetting("2400,Q,8,1")); },
         "通信設定 \"2400,Q,8,1\" は使えません: パリティ Q は扱えません (N, E, O)",
         "The line setting \"2400,Q,8,1\" cannot be used: the parity Q is not supported (N, E, O)"},
        {"refused: data bits", [] { return portFailureText(kUsb, refusedSetting(",,9,")); },
         "通信設定 \",,9,\" は使えません: データビット 9 は扱えません (5 から 8)",
         "The line setting \",,9,\" cannot be used: 9 data bits are not supported (5 to 8)"},
        {"refused: stop bits", [] { return portFailureText(kUsb, refusedSetting(",,,3")); },
         "通信設定 \",,,3\" は使えません: ストップビット 3 は扱えません (1 か 2)",
         "The line setting \",,,3\" cannot be used: 3 stop bits are not supported (1 or 2)"},
        {"lost, reopens", [] { return portLostText(kUsb, with(Cause::Lost, kIo)); },
         "シリアルポート /dev/ttyUSB0 との接続が切れました: Input/output "
         "error\nポートを閉じました。装置が戻ると開き直します。",
         "The connection to serial port /dev/ttyUSB0 was lost: Input/output error\nThe port has been closed. "
         "It "
         "will be opened again when the device comes back."},
        {"lost, output waiting",
         [] {
             // The two counts add a third line to the message: 20 bytes sent and 80 still waiting.
             // The row before has the same cause and detail but leaves the counts alone, and its
             // text ends after the promise to reopen.
             Failure lost = with(Cause::Lost, kIo);
             lost.sentBefore = 20;
             lost.unsent = 80;
             return portLostText(kUsb, lost);
         },
         "シリアルポート /dev/ttyUSB0 との接続が切れました: Input/output "
         "error\nポートを閉じました。装置が戻ると開き直します。\n20 バイト送信済み、送信待ちの 80 "
         "バイトは送っていません。",
         "The connection to serial port /dev/ttyUSB0 was lost: Input/output error\nThe port has been closed. "
         "It will be opened again when the device comes back.\n20 bytes sent; the 80 bytes waiting to go out "
         "were not sent."},
        {"hang-up, no reopening", [] { return portLostText(kPty, hungUp()); },
         "シリアルポート /dev/pts/7 との接続が切れました: 相手側が回線を閉じました "
         "(hang-up)\nポートを閉じました。"
         "疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。",
         "The connection to serial port /dev/pts/7 was lost: the other end closed the line (hang-up)\nThe "
         "port has "
         "been closed. It will not be opened again, since a pseudo-terminal's number may pass to another "
         "program."},
        {"no modem lines", [] { return lineControlFailureText(kPty, with(Cause::NoModemLines)); },
         "シリアルポート /dev/pts/7 にはモデム制御線がありません。",
         "Serial port /dev/pts/7 has no modem control lines."},
        {"break under way", [] { return lineControlFailureText(kUsb, with(Cause::Breaking)); },
         "前のブレークがまだ終わっていません。", "The previous break has not finished yet."},
        {"control lines failed", [] { return lineControlFailureText(kUsb, with(Cause::Other, kIo)); },
         "シリアルポート /dev/ttyUSB0 の制御線を操作できません: Input/output error",
         "Cannot set the control lines of serial port /dev/ttyUSB0: Input/output error"},
        {"no file name", [] { return fileFailureText(QString(), with(Cause::NoName)); },
         "ファイル名が指定されていません", "No file name was given"},
        {"cannot open",
         [] { return fileFailureText(kFile, with(Cause::CannotOpen, QStringLiteral("No such file"))); },
         "ファイル /tmp/a.txt を開けません: No such file", "Cannot open the file /tmp/a.txt: No such file"},
        {"cannot read", [] { return fileFailureText(kFile, with(Cause::CannotRead, kIo)); },
         "ファイル /tmp/a.txt を読めません: Input/output error",
         "Cannot read the file /tmp/a.txt: Input/output error"},
        {"cannot write", [] { return fileFailureText(kFile, with(Cause::CannotWrite, kIo)); },
         "ファイル /tmp/a.txt に書き込めません: Input/output error",
         "Cannot write to the file /tmp/a.txt: Input/output error"},
        {"FIFO", [] { return fileFailureText(kFile, kind(Cause::NotPlainFile, PathKind::Fifo)); },
         "ファイル /tmp/a.txt は通常のファイルではないため書き込みません: FIFO (名前付きパイプ)",
         "The file /tmp/a.txt was not written, since it is not a regular file: a FIFO (named pipe)"},
        {"socket", [] { return fileFailureText(kFile, kind(Cause::NotPlainFile, PathKind::Socket)); },
         "ファイル /tmp/a.txt は通常のファイルではないため書き込みません: ソケット",
         "The file /tmp/a.txt was not written, since it is not a regular file: a socket"},
        {"device", [] { return fileFailureText(kFile, kind(Cause::NotPlainFile, PathKind::CharDevice)); },
         "ファイル /tmp/a.txt は通常のファイルではないため書き込みません: デバイス",
         "The file /tmp/a.txt was not written, since it is not a regular file: a device"},
        {"owner",
         [] {
             // The detail says why ownership could not be kept, and follows the colon in both
             // languages.
             return fileFailureText(kFile,
                                    with(Cause::CannotKeepOwner, QStringLiteral("Operation not permitted")));
         },
         "ファイル /tmp/a.txt の所有者、グループとアクセス許可を保てないため書き込みません: Operation not "
         "permitted",
         "The file /tmp/a.txt was not written, since its owner, group and permissions could not be kept: "
         "Operation "
         "not permitted"},
        {"too large", [] { return fileFailureText(kFile, with(Cause::TooLarge)); },
         "ファイル /tmp/a.txt は大きすぎるため読み込みません",
         "The file /tmp/a.txt is too large and was not loaded"},
        {"too large, limit", [] { return fileFailureText(kFile, tooLarge(-1, 100)); },
         "ファイル /tmp/a.txt は大きすぎるため読み込みません (読み込めるのは 100 バイトまでです)",
         "The file /tmp/a.txt is too large and was not loaded (at most 100 bytes can be loaded)"},
        {"too large, size", [] { return fileFailureText(kFile, tooLarge(300, 100)); },
         "ファイル /tmp/a.txt は 300 バイトあり、大きすぎるため読み込みません (読み込めるのは 100 "
         "バイトまでです)",
         "The file /tmp/a.txt holds 300 bytes, too large to load (at most 100 bytes can be loaded)"},
        {"unmappable", [] { return fileFailureText(kFile, unmappable()); },
         "次の文字は Shift_JIS で表せないため保存しませんでした: 〜¥",
         "Nothing was saved, since these characters cannot be written in Shift_JIS: 〜¥"},
        {"no device", [] { return openFailureText(QString(), with(Cause::NoDevice)); },
         "シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。",
         "No serial port was found.\nName the device, as in korvela /dev/ttyUSB0."},
        {"not found",
         [] {
             // With no missing link target set, the system's detail is the reason given. The next
             // row has the same cause and takes the other path.
             return openFailureText(kUsb, with(Cause::NotFound, QStringLiteral("No such file or directory")));
         },
         "シリアルポート /dev/ttyUSB0 を開けません: No such file or directory",
         "Cannot open serial port /dev/ttyUSB0: No such file or directory"},
        {"dead link", [] { return openFailureText(kUsb, deadLink()); },
         "シリアルポート /dev/ttyUSB0 を開けません: リンク先 /dev/serial/by-id/usb-gone がありません",
         "Cannot open serial port /dev/ttyUSB0: the link's target /dev/serial/by-id/usb-gone does not exist"},
        {"permission, group", [] { return openFailureText(kUsb, denied("dialout", true)); },
         "シリアルポート /dev/ttyUSB0 を開けません: Permission denied\n\nこの装置はグループ dialout "
         "のものです。"
         "使うには、利用者を dialout グループに加えてからログインし直してください:\n  sudo usermod -aG "
         "dialout $USER",
         "Cannot open serial port /dev/ttyUSB0: Permission denied\n\nThis device belongs to the group "
         "dialout. To "
         "use it, add your user to the group dialout and log in again:\n  sudo usermod -aG dialout $USER"},
        {"permission, group may not", [] { return openFailureHint(denied("root", false)); },
         "\n\nこの装置はグループ root "
         "のものですが、グループには読み書きが許されていないため、グループに加わっても"
         "開けません。装置の権限を管理者に変えてもらってください。",
         "\n\nThis device belongs to the group root, but the group may not read and write it, so joining the "
         "group "
         "would not let you open it. Ask the administrator to change the device's permissions."},
        {"permission, no group", [] { return openFailureHint(denied("", false)); },
         "\n\nこの装置を開く権限がありません。装置の所有者とグループの権限を管理者に確かめてもらってください"
         "。",
         "\n\nYou have no permission to open this device. Ask the administrator to check the device's owner "
         "and "
         "group permissions."},
        {"busy",
         [] { return openFailureText(kUsb, with(Cause::Busy, QStringLiteral("Device or resource busy"))); },
         "シリアルポート /dev/ttyUSB0 を開けません: Device or resource "
         "busy\n\n別のプログラムがこのポートを使って"
         "います (または /run/lock に古いロックファイルが残っています)。",
         "Cannot open serial port /dev/ttyUSB0: Device or resource busy\n\nAnother program is using this "
         "port (or "
         "an old lock file is left in /run/lock)."},
        {"busy, the holder named",
         [] {
             // The first of two rows with a known holder. When the process is known, the hint
             // names it and leaves out the guess about an old lock file, which the plain "busy"
             // row expects. The hint opens with two line breaks because it is meant to follow the
             // first line of openFailureText.
             Failure busy = with(Cause::Busy, QStringLiteral("Device or resource busy"));
             busy.holderPid = 4321;
             busy.holder = QStringLiteral("minicom");
             return openFailureHint(busy);
         },
         "\n\nプログラム minicom (プロセス 4321) がこのポートを使っています。",
         "\n\nThe program minicom (process 4321) is using this port."},
        {"busy, the holder's process only",
         [] {
             // A process number without a program name: the hint falls back to "The process 4321"
             // and leaves no gap where the name would stand.
             Failure busy = with(Cause::Busy, QStringLiteral("Device or resource busy"));
             busy.holderPid = 4321;
             return openFailureHint(busy);
         },
         "\n\nプロセス 4321 がこのポートを使っています。", "\n\nThe process 4321 is using this port."},
        {"not a line: folder", [] { return openFailureReason(kind(Cause::NotSerialLine, PathKind::Folder)); },
         "シリアル回線ではなく、フォルダです。", "it is a folder, not a serial line."},
        {"not a line: file",
         [] { return openFailureReason(kind(Cause::NotSerialLine, PathKind::PlainFile)); },
         "シリアル回線ではなく、通常のファイルです。", "it is a regular file, not a serial line."},
        {"not a line: block device",
         [] { return openFailureReason(kind(Cause::NotSerialLine, PathKind::BlockDevice)); },
         "シリアル回線ではなく、ブロックデバイスです。", "it is a block device, not a serial line."},
        {"not a line: /dev/null",
         [] {
             // CharDevice is worded by cause: here it is "a character device that is not a
             // terminal", while the NotPlainFile row above says just "a device". This row also
             // covers the whole message, with the advice to run --list-ports, where the three rows
             // before check only the reason.
             return openFailureText(QStringLiteral("/dev/null"),
                                    kind(Cause::NotSerialLine, PathKind::CharDevice));
         },
         "シリアルポート /dev/null を開けません: "
         "シリアル回線ではなく、端末以外の文字デバイスです。\n\n装置は "
         "/dev/ttyUSB0 のようなシリアル回線の名前で指定してください (korvela --list-ports "
         "で一覧を表示します)。",
         "Cannot open serial port /dev/null: it is a character device that is not a terminal, not a serial "
         "line.\n\nName the device by a serial line's name such as /dev/ttyUSB0 (korvela --list-ports lists "
         "them)."},
        {"returned, refused",
         [] { return returnRefusedText(kUsb, with(Cause::Other, QStringLiteral("again"))); },
         "シリアルポート /dev/ttyUSB0 が戻りましたが、開けません: again\n\n開けるようになるまで待ちます。",
         "Serial port /dev/ttyUSB0 came back but cannot be opened: again\n\nWaiting until it can be opened."},
        {"item too long", [] { return uploadFailureText(kUsb, kFile, itemTooLong()); },
         "1048576 バイトより長い項目は送信できません。", "An item longer than 1048576 bytes cannot be sent."},
        {"upload: file", [] { return uploadFailureText(kUsb, kFile, with(Cause::CannotRead, kIo)); },
         "ファイル /tmp/a.txt を読めません: Input/output error",
         "Cannot read the file /tmp/a.txt: Input/output error"},
        {"upload: port", [] { return uploadFailureText(kUsb, kFile, with(Cause::Closed)); },
         "シリアルポート /dev/ttyUSB0 が閉じています。", "Serial port /dev/ttyUSB0 is closed."},
        {"upload stopped: items", [] { return uploadStoppedText(3, true); },
         "転送を中止しました: 3 項目送信済み。", "Upload stopped: 3 items sent."},
        {"upload stopped: bytes", [] { return uploadStoppedText(512, false); },
         "転送を中止しました: 512 バイト送信済み。", "Upload stopped: 512 bytes sent."},
        {"delay: none", [] { return delayRefusalText(QString()); },
         "ディレイが入力されていません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)",
         "No delay was entered (0 to 6000, in hundredths of a second: 6000 is 60 seconds)"},
        {"delay: no number", [] { return delayRefusalText(QStringLiteral("abc")); },
         "ディレイ abc は数値ではありません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)",
         "The delay abc is not a number (0 to 6000, in hundredths of a second: 6000 is 60 seconds)"},
        {"delay: too long", [] { return delayRefusalText(QStringLiteral("6001")); },
         "ディレイ 6001 は扱えません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)",
         "The delay 6001 cannot be used (0 to 6000, in hundredths of a second: 6000 is 60 seconds)"},
        {"send: unmappable", [] { return unmappableSendText(QStringLiteral("〜")); },
         "次の文字は Shift_JIS で表せないため、何も送信しませんでした: 〜",
         "Nothing was sent, since these characters cannot be written in Shift_JIS: 〜"},
        {"record: start",
         [] { return recordStartFailureText(kFile, kind(Cause::NotPlainFile, PathKind::Fifo)); },
         "記録を始められません: ファイル /tmp/a.txt は通常のファイルではないため書き込みません: FIFO "
         "(名前付きパイプ)",
         "Cannot start the record: The file /tmp/a.txt was not written, since it is not a regular file: a "
         "FIFO "
         "(named pipe)"},
        {"record: fell behind",
         [] { return recordFailureText(kFile, with(Cause::FellBehind), QStringLiteral("1,024")); },
         "記録を中止しました: ファイル /tmp/a.txt への書き込みが受信に追いつきません。\n1,024 "
         "バイト記録済み。",
         "The record stopped: Writing to the file /tmp/a.txt cannot keep up with what is received.\n1,024 "
         "bytes "
         "recorded."},
        {"record: held by another", [] { return recordStartFailureText(kFile, with(Cause::InUse)); },
         "記録を始められません: ファイル /tmp/a.txt には別の記録が書き込んでいます",
         "Cannot start the record: Another record is writing to the file /tmp/a.txt"},
        {"record: removed",
         [] {
             // The byte count comes in as text that is already grouped, "5,000", and is inserted
             // as it stands. For a removed file the last line says those bytes were lost with it;
             // the other causes report them as recorded.
             return recordFailureText(kFile,
                                      with(Cause::Removed, QStringLiteral("No such file or directory")),
                                      QStringLiteral("5,000"));
         },
         "記録を中止しました: ファイル /tmp/a.txt が記録中に削除され、作り直せません: No such file or "
         "directory\n記録した 5,000 バイトはファイルとともに失われました。",
         "The record stopped: The file /tmp/a.txt was removed while it was recorded into and cannot be made "
         "again: No such file or directory\nThe 5,000 bytes recorded went with it."},
        {"record: made again", [] { return recordRecreatedText(kFile, QStringLiteral("5,000")); },
         "ファイル /tmp/a.txt が記録中に削除されたため、同じ名前で作り直しました。それまでの 5,000 "
         "バイトも入っています。記録を続けます。",
         "The file /tmp/a.txt was removed while it was recorded into, so it was made again under the same "
         "name. It holds the 5,000 bytes recorded so far, and the record goes on."},
        {"record: cannot write",
         [] { return recordFailureText(kFile, with(Cause::CannotWrite, kIo), QStringLiteral("0")); },
         "記録を中止しました: ファイル /tmp/a.txt に書き込めません: Input/output error\n0 バイト記録済み。",
         "The record stopped: Cannot write to the file /tmp/a.txt: Input/output error\n0 bytes recorded."},
        {"kept line: bits, parity",
         [] {
             // The first argument is what was asked for, the second what the line really runs
             // with. Only differences are named: 7 to 8 data bits and even to no parity appear,
             // while the baud rate of 9600 and the one stop bit, equal on both sides, do not.
             return keptLineText({{9600, 'E', 7, 1}, FlowControl::None},
                                 {{9600, 'N', 8, 1}, FlowControl::None});
         },
         "この回線は 8 ビット・パリティなしで動作します (7 ビット・偶数パリティは使えません)。",
         "This line runs with 8 data bits, no parity (7 data bits, even parity cannot be used)."},
        {"kept line: stop bits, flow",
         [] {
             // The differences here are 2 to 1 stop bits and Xon/Xoff to no flow control. The
             // shared 4800 baud, odd parity and 8 data bits stay out of the sentence.
             return keptLineText({{4800, 'O', 8, 2}, FlowControl::XonXoff},
                                 {{4800, 'O', 8, 1}, FlowControl::None});
         },
         "この回線は ストップビット 1・フロー制御なしで動作します (ストップビット 2・フロー制御 "
         "Xon/Xoffは使えません)。",
         "This line runs with 1 stop bit, no flow control (2 stop bits, flow control Xon/Xoff cannot be "
         "used)."},
        {"kept line: baud, flow",
         [] {
             // Both sides have flow control, so each must be named by its own label: RtsCts as
             // "RTS" and the combined mode as "Xon/RTS". The baud rate, 110 asked and 9600 kept,
             // comes first.
             return keptLineText({{110, 'N', 8, 1}, FlowControl::RtsCts},
                                 {{9600, 'N', 8, 1}, FlowControl::RtsCtsXonXoff});
         },
         "この回線は 9600 ボー・フロー制御 Xon/RTSで動作します (110 ボー・フロー制御 RTSは使えません)。",
         "This line runs with 9600 baud, flow control Xon/RTS (110 baud, flow control RTS cannot be used)."},
        {"folder: not found", [] { return folderFailureText(QStringLiteral("/x"), with(Cause::NotFound)); },
         "フォルダ /x が見つかりません", "The folder /x was not found"},
        {"folder: denied",
         [] { return folderFailureText(QStringLiteral("/x"), with(Cause::PermissionDenied)); },
         "フォルダ /x を開けません: アクセスが許可されていません",
         "Cannot open the folder /x: access is not permitted"},
        {"folder: cannot open",
         [] {
             // Only this cause passes the system's words on. The two folder rows before it have
             // fixed wording and set no detail. The same cause given to fileFailureText speaks of
             // a file, so the function called decides the noun, not the failure.
             return folderFailureText(QStringLiteral("/x"),
                                      with(Cause::CannotOpen, QStringLiteral("File name too long")));
         },
         "フォルダ /x を開けません: File name too long", "Cannot open the folder /x: File name too long"},
        {"current folder",
         [] {
             // Takes no path, unlike the folder rows above, because the path is the very thing
             // that could not be found out.
             return currentFolderFailureText(
                 with(Cause::CannotOpen, QStringLiteral("No such file or directory")));
         },
         "現在のフォルダがわかりません: No such file or directory",
         "The current folder is not known: No such file or directory"},
    };
    return table;
}

} // namespace

// Each cause's message in the designed Japanese, and in English through the
// translation the program loads for an English locale.
class TestFailureText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, and if the load fails it runs none of them, so
    // English rows cannot fail merely for want of a translation. The path macro comes from the
    // build and must be a string literal for QStringLiteral to accept it. Loading does not install
    // anything yet.
    void initTestCase() { QVERIFY(m_english.load(QStringLiteral(KORVELA_FAILURE_QM))); }

    // Qt Test calls this ahead of sentences(), pairing the two by the _data suffix.
    void sentences_data()
    {
        // Names and types must match the QFETCH lines in sentences(), and the values streamed into
        // each row must follow this order. The index is passed because an int is a type Qt can
        // store as test data without further registration, which a Row is not.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        for (int i = 0; i < int(rows().size()); ++i) {
            const Row &r = rows()[size_t(i)];
            // The tag carries the language, as in "busy: ja" and "busy: en", so a failure report
            // tells which of the two texts is wrong and either can be run alone from the command
            // line.
            QTest::addRow("%s: ja", r.name) << i << false << QString::fromUtf8(r.japanese);
            QTest::addRow("%s: en", r.name) << i << true << QString::fromUtf8(r.english);
        }
    }

    void sentences()
    {
        QFETCH(int, row);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        // Japanese rows install nothing: with no translator the source text comes back unchanged,
        // and that text is the Japanese. If installing fails, the test stops here instead of
        // comparing Japanese with the English text.
        if (english)
            QVERIFY(QCoreApplication::installTranslator(&m_english));
        // The sentence must be made between installing and removing, as the translation is looked
        // up during this call. The result is a plain string that a later change of translator does
        // not alter.
        const QString said = rows()[size_t(row)].say();
        // Comes before the comparison because QCOMPARE returns from the function on a mismatch. In
        // the other order one wrong English sentence would leave the translator installed and make
        // the Japanese rows after it fail too. For a Japanese row there is nothing to remove, and
        // the call just returns false.
        QCoreApplication::removeTranslator(&m_english);
        QCOMPARE(said, expected);
    }

    // A refused setting's facts are what its sentence names.
    void refusedSettingNamesItsField()
    {
        // Baud rate 2400 and parity N are accepted, so the parser gets as far as the third field
        // and stops at "x", which is not even a number.
        const Failure failure = refusedSetting("2400,N,x,1");
        QCOMPARE(failure.cause, Cause::Refused);
        QCOMPARE(failure.field, SettingField::DataBits);
        // The text keeps the whole setting as typed, while the value below keeps only the refused
        // part. The sentence quotes both, so mixing them up would still read plausibly.
        QCOMPARE(failure.text, QStringLiteral("2400,N,x,1"));
        QCOMPARE(failure.value, QStringLiteral("x"));
    }

private:
    // A member, so that one load serves all the English rows. The application stores only a
    // pointer to an installed translator, which therefore has to live at least as long as it is
    // installed.
    QTranslator m_english;
};

// Supplies main() with a QCoreApplication, which installing a translator requires, and needs no
// display. The include after it brings in the meta-object code, needed because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failure_text.moc"
