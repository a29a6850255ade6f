/*
 * Turns a Failure, with the device, path or counts the caller holds, into the Japanese text the
 * operator reads. The functions keep no state: a switch on the cause picks the wording, and the
 * Failure's other fields fill its places. Wider cases hand on to narrower ones: an upload's
 * failure goes to the file's or the port's text, and the port's goes on to the closed,
 * refused-setting or lost text. A cause that a function does not list falls to its default, which
 * mostly shows the detail. The texts are looked up for translation under the one context
 * "Failure", so a new text needs that context too.
 */
#include "failure_text/failure_text.h"

#include "platform/line_settings.h"
#include "platform/number_text.h"
#include "platform/reconnector.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// A line setting the line cannot take: the text, and which field of it.
QString settingRefusedText(const Failure &failure)
{
    // The switch has no default: a field without a case here would leave this empty, and the
    // message would end at its colon.
    QString why;
    switch (failure.field) {
    // Neither value points at one field to blame, so the text says which four fields are expected.
    case SettingField::Count:
    case SettingField::None:
        why = QCoreApplication::translate(
            "Failure", "項目は ボーレート,パリティ,データビット,ストップビット の四つです");
        break;
    case SettingField::Baud:
        why = QCoreApplication::translate("Failure", "ボーレート %1 は扱えません").arg(failure.value);
        break;
    case SettingField::Parity:
        why = QCoreApplication::translate("Failure", "パリティ %1 は扱えません (N, E, O)").arg(failure.value);
        break;
    case SettingField::DataBits:
        why = QCoreApplication::translate("Failure", "データビット %1 は扱えません (5 から 8)")
                  .arg(failure.value);
        break;
    case SettingField::StopBits:
        why = QCoreApplication::translate("Failure", "ストップビット %1 は扱えません (1 か 2)")
                  .arg(failure.value);
        break;
    }
    // Both texts go in with one call, so a "%2" inside the refused text stays as it is and is not
    // taken for a place to fill. With text "9600,X,8,1", field Parity and value "X", the whole
    // setting is quoted first and the parity sentence follows.
    return QCoreApplication::translate("Failure", "通信設定 \"%1\" は使えません: %2").arg(failure.text, why);
}

// What stands at a file's name in place of a plain file.
QString specialFileText(PathKind kind)
{
    // Both sorts of device share one word. A folder has no case and would read as a special file,
    // so a caller that wants it named tests for it first, as rememberedLoadText does.
    switch (kind) {
    case PathKind::Fifo:
        return QCoreApplication::translate("Failure", "FIFO (名前付きパイプ)");
    case PathKind::Socket:
        return QCoreApplication::translate("Failure", "ソケット");
    case PathKind::BlockDevice:
    case PathKind::CharDevice:
        return QCoreApplication::translate("Failure", "デバイス");
    default:
        return QCoreApplication::translate("Failure", "特殊ファイル");
    }
}

// A file over the caller's limit, with its length where one is known.
QString tooLargeText(const QString &path, const Failure &failure)
{
    // A negative limit or size means that it is not known. The limit is tested first because both
    // longer texts print it; a known size without a limit is not shown.
    if (failure.limit < 0)
        return QCoreApplication::translate("Failure", "ファイル %1 は大きすぎるため読み込みません").arg(path);
    if (failure.size < 0)
        return QCoreApplication::translate(
                   "Failure", "ファイル %1 は大きすぎるため読み込みません (読み込めるのは %2 バイトまでです)")
            .arg(path)
            .arg(failure.limit);
    // With limit 1000, a size of 2500 gives both numbers here, while a size of -1 has already
    // returned above with the limit alone.
    return QCoreApplication::translate(
               "Failure",
               "ファイル %1 は %2 バイトあり、大きすぎるため読み込みません (読み込めるのは "
               "%3 バイトまでです)")
        .arg(path)
        .arg(failure.size)
        .arg(failure.limit);
}

// Any character but 'E' and 'O' reads as no parity, 'N' among them.
QString parityText(char parity)
{
    switch (parity) {
    case 'E':
        return QCoreApplication::translate("Failure", "偶数パリティ");
    case 'O':
        return QCoreApplication::translate("Failure", "奇数パリティ");
    default:
        return QCoreApplication::translate("Failure", "パリティなし");
    }
}

QString flowText(FlowControl handshaking)
{
    switch (handshaking) {
    case FlowControl::XonXoff:
        return QCoreApplication::translate("Failure", "フロー制御 Xon/Xoff");
    case FlowControl::RtsCts:
        return QCoreApplication::translate("Failure", "フロー制御 RTS");
    case FlowControl::RtsCtsXonXoff:
        return QCoreApplication::translate("Failure", "フロー制御 Xon/RTS");
    case FlowControl::None:
        // Leaves the switch for the return below it, which also answers for a value that matches
        // no case.
        break;
    }
    return QCoreApplication::translate("Failure", "フロー制御なし");
}

} // namespace

QString portClosedText(const QString &device)
{
    return QCoreApplication::translate("Failure", "シリアルポート %1 が閉じています。").arg(device);
}

QString lossReasonText(const Failure &failure)
{
    // A hang-up is told in its own words, and the detail is then dropped. Otherwise the detail is
    // the whole reason, so an empty one gives an empty text.
    if (failure.hangUp)
        return QCoreApplication::translate("Failure", "相手側が回線を閉じました (hang-up)");
    return failure.detail;
}

QString portLostText(const QString &device, const Failure &failure)
{
    // The device and the reason fill the first text only; the sentence about reopening is joined
    // on after that. reopensAfterLoss decides between the promise to reopen and the reason why a
    // pseudo-terminal stays closed.
    QString text = QCoreApplication::translate(
                       "Failure", "シリアルポート %1 との接続が切れました: %2\nポートを閉じました。")
                       .arg(device, lossReasonText(failure)) +
        (reopensAfterLoss(device)
             ? QCoreApplication::translate("Failure", "装置が戻ると開き直します。")
             : QCoreApplication::translate(
                   "Failure", "疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。"));
    // Told only when bytes were still waiting. With 100 sent and 28 unsent the line gives both
    // counts; with 128 sent and none unsent there is no such line.
    if (failure.unsent > 0) {
        text += u'\n' +
            QCoreApplication::translate("Failure",
                                        "%1 バイト送信済み、送信待ちの %2 バイトは送っていません。")
                .arg(failure.sentBefore)
                .arg(failure.unsent);
    }
    return text;
}

QString sendDroppedText(qint64 sent, qint64 dropped)
{
    return QCoreApplication::translate(
               "Failure", "送信を中止しました: %1 バイト送信済み、送信待ちの %2 バイトを捨てました。")
        .arg(sent)
        .arg(dropped);
}

QString portFailureText(const QString &device, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::Closed:
        return portClosedText(device);
    case Cause::Refused:
        return settingRefusedText(failure);
    case Cause::Lost:
        return lossReasonText(failure);
    // The detail goes out bare, without the device's name, so a caller that needs the port named
    // must add it.
    default:
        return failure.detail;
    }
}

QString lineControlFailureText(const QString &device, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::Closed:
        return portClosedText(device);
    case Cause::NoModemLines:
        return QCoreApplication::translate("Failure", "シリアルポート %1 にはモデム制御線がありません。")
            .arg(device);
    case Cause::Breaking:
        return QCoreApplication::translate("Failure", "前のブレークがまだ終わっていません。");
    // Unlike portFailureText, this names the port and the operation before the detail.
    default:
        return QCoreApplication::translate("Failure", "シリアルポート %1 の制御線を操作できません: %2")
            .arg(device, failure.detail);
    }
}

QString fileFailureText(const QString &path, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::NoName:
        return QCoreApplication::translate("Failure", "ファイル名が指定されていません");
    case Cause::CannotRead:
        return QCoreApplication::translate("Failure", "ファイル %1 を読めません: %2")
            .arg(path, failure.detail);
    case Cause::CannotWrite:
        return QCoreApplication::translate("Failure", "ファイル %1 に書き込めません: %2")
            .arg(path, failure.detail);
    // Worded for a refusal to write. Reading the settings file meets the same cause and has its
    // own wording in rememberedLoadText.
    case Cause::NotPlainFile:
        return QCoreApplication::translate("Failure",
                                           "ファイル %1 は通常のファイルではないため書き込みません: %2")
            .arg(path, specialFileText(failure.kind));
    case Cause::CannotKeepOwner:
        return QCoreApplication::translate(
                   "Failure", "ファイル %1 の所有者、グループとアクセス許可を保てないため書き込みません: %2")
            .arg(path, failure.detail);
    case Cause::TooLarge:
        return tooLargeText(path, failure);
    case Cause::InUse:
        return QCoreApplication::translate("Failure", "ファイル %1 には別の記録が書き込んでいます").arg(path);
    // The value holds the characters that could not be converted, and the path is not shown.
    case Cause::Unmappable:
        return QCoreApplication::translate("Failure",
                                           "次の文字は Shift_JIS で表せないため保存しませんでした: %1")
            .arg(failure.value);
    // CannotOpen comes here, as does any cause without a case of its own.
    default:
        return QCoreApplication::translate("Failure", "ファイル %1 を開けません: %2")
            .arg(path, failure.detail);
    }
}

QString folderFailureText(const QString &path, const Failure &failure)
{
    // The two named causes have full sentences of their own and ignore the detail.
    switch (failure.cause) {
    case Cause::NotFound:
        return QCoreApplication::translate("Failure", "フォルダ %1 が見つかりません").arg(path);
    case Cause::PermissionDenied:
        return QCoreApplication::translate("Failure",
                                           "フォルダ %1 を開けません: アクセスが許可されていません")
            .arg(path);
    default:
        return QCoreApplication::translate("Failure", "フォルダ %1 を開けません: %2")
            .arg(path, failure.detail);
    }
}

QString currentFolderFailureText(const Failure &failure)
{
    return QCoreApplication::translate("Failure", "現在のフォルダがわかりません: %1").arg(failure.detail);
}

// The text says that nothing was sent, so it holds only if the characters were checked before the
// first byte went out.
QString unmappableSendText(const QString &characters)
{
    return QCoreApplication::translate("Failure",
                                       "次の文字は Shift_JIS で表せないため、何も送信しませんでした: %1")
        .arg(characters);
}

QString uploadFailureText(const QString &device, const QString &path, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::ItemTooLong:
        return QCoreApplication::translate("Failure", "%1 バイトより長い項目は送信できません。")
            .arg(failure.limit);
    // The causes that concern the file being sent. Any other goes to the port's text, which does
    // not show the path, so a further file cause has to be listed here.
    case Cause::NoName:
    case Cause::CannotOpen:
    case Cause::CannotRead:
        return fileFailureText(path, failure);
    default:
        return portFailureText(device, failure);
    }
}

// The same count is told as items or as bytes: 3 reads "3 項目" when items is true and "3 バイト" when
// it is not.
QString uploadStoppedText(qint64 sent, bool items)
{
    return items
        ? QCoreApplication::translate("Failure", "転送を中止しました: %1 項目送信済み。").arg(sent)
        : QCoreApplication::translate("Failure", "転送を中止しました: %1 バイト送信済み。").arg(sent);
}

// Expects a field that was already refused. The range is not checked here, so even "100" would be
// told that it cannot be used.
QString delayRefusalText(const QString &field)
{
    const QString range =
        QCoreApplication::translate("Failure", "(0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)");
    // Spaces alone count as nothing entered.
    if (field.trimmed().isEmpty())
        return QCoreApplication::translate("Failure", "ディレイが入力されていません %1").arg(range);
    // Keeps a long entry from swelling the message: 21 characters become the first 20 and an
    // ellipsis, while 20 stay whole. Only the shown text is cut; the test for a number reads the
    // full field.
    const QString shown = field.size() > 20 ? field.left(20) + u'…' : field;
    if (!leadingNumberIfAny(field))
        return QCoreApplication::translate("Failure", "ディレイ %1 は数値ではありません %2")
            .arg(shown, range);
    return QCoreApplication::translate("Failure", "ディレイ %1 は扱えません %2").arg(shown, range);
}

QString recordStartFailureText(const QString &path, const Failure &failure)
{
    return QCoreApplication::translate("Failure", "記録を始められません: ") + fileFailureText(path, failure);
}

QString recordFailureText(const QString &path, const Failure &failure, const QString &written)
{
    // Returns apart from the rest because the bytes went with the file: the common ending below
    // would report them as recorded.
    if (failure.cause == Cause::Removed)
        return QCoreApplication::translate(
                   "Failure",
                   "記録を中止しました: ファイル %1 が記録中に削除され、作り直せません: "
                   "%2\n記録した %3 バイトはファイルとともに失われました。")
            .arg(path, failure.detail, written);
    // Falling behind needs no detail, as the cause says it all; other causes show theirs.
    const QString why = failure.cause == Cause::FellBehind
        ? QCoreApplication::translate("Failure", "ファイル %1 への書き込みが受信に追いつきません。").arg(path)
        : QCoreApplication::translate("Failure", "ファイル %1 に書き込めません: %2")
              .arg(path, failure.detail);
    return QCoreApplication::translate("Failure", "記録を中止しました: %1\n%2 バイト記録済み。")
        .arg(why, written);
}

// Tells of a recovery, not of a stop: it holds only once the new file has the earlier bytes in it
// and recording goes on.
QString recordRecreatedText(const QString &path, const QString &written)
{
    return QCoreApplication::translate("Failure",
                                       "ファイル %1 が記録中に削除されたため、同じ名前で作り直しました。"
                                       "それまでの %2 バイトも入っています。記録を続けます。")
        .arg(path, written);
}

// Expects at least one difference between the two states; with none, both lists are empty and the
// sentence has gaps where the values belong.
QString keptLineText(const LineState &asked, const LineState &runs)
{
    QStringList kept;
    QStringList refused;
    // Adds to both lists together, so the value in use and the refused one stand at the same
    // position in each.
    auto differ = [&](bool different, const QString &line, const QString &choice) {
        if (different) {
            kept << line;
            refused << choice;
        }
    };
    auto baud = [](int b) { return QCoreApplication::translate("Failure", "%1 ボー").arg(b); };
    auto dataBits = [](int bits) { return QCoreApplication::translate("Failure", "%1 ビット").arg(bits); };
    // The number is passed as the count for %n, which lets a translation choose its plural form by
    // it.
    auto stopBits = [](int bits) {
        return QCoreApplication::translate("Failure", "ストップビット %n", nullptr, bits);
    };
    const LineSettings &a = asked.settings;
    const LineSettings &r = runs.settings;
    // Asked for 115200 baud with even parity and running at 9600 with none, the rest being equal,
    // the lists become "9600 ボー・パリティなし" and "115200 ボー・偶数パリティ".
    differ(a.baud != r.baud, baud(r.baud), baud(a.baud));
    differ(a.dataBits != r.dataBits, dataBits(r.dataBits), dataBits(a.dataBits));
    differ(a.parity != r.parity, parityText(r.parity), parityText(a.parity));
    differ(a.stopBits != r.stopBits, stopBits(r.stopBits), stopBits(a.stopBits));
    differ(asked.handshaking != runs.handshaking, flowText(runs.handshaking), flowText(asked.handshaking));
    // The last argument is a note that tells translators what the lone dot is for; it is not shown
    // to the operator.
    const QString dot = QCoreApplication::translate("Failure", "・", "between the values of a list");
    return QCoreApplication::translate("Failure", "この回線は %1で動作します (%2は使えません)。")
        .arg(kept.join(dot), refused.join(dot));
}

QString rememberedLoadText(const QString &path, const RememberedLoad &load)
{
    // Tested before the other two, and the first trouble that applies is the only one told. This
    // text alone adds that the file will not be written to.
    if (const std::optional<Failure> &failure = load.unreadable) {
        QString why;
        switch (failure->cause) {
        case Cause::NotPlainFile:
            // A folder is named here, since specialFileText would call it a special file.
            why = failure->kind == PathKind::Folder ? QCoreApplication::translate("Failure", "フォルダです")
                                                    : specialFileText(failure->kind);
            break;
        case Cause::TooLarge:
            why =
                QCoreApplication::translate("Failure", "%1 バイトより大きいファイルです").arg(failure->limit);
            break;
        default:
            // An empty detail gets a plain reason, so that the message does not end at its colon.
            why = failure->detail.isEmpty() ? QCoreApplication::translate("Failure", "開けません")
                                            : failure->detail;
            break;
        }
        return QCoreApplication::translate("Failure",
                                           "設定ファイル %1 を読めないため、設計どおりの設定で始めます "
                                           "(このファイルには書き込みません): %2")
            .arg(path, why);
    }
    if (load.malformed)
        return QCoreApplication::translate(
                   "Failure", "設定ファイル %1 は設定ファイルの形式ではないため、設計どおりの設定で始めます")
            .arg(path);
    if (!load.refused.isEmpty())
        return QCoreApplication::translate("Failure",
                                           "設定ファイル %1 の次の値は使えないため、設計どおりにします: %2")
            .arg(path, load.refused.join(QStringLiteral(", ")));
    // An empty text means there is nothing to tell about the load.
    return {};
}

QString rememberedSaveFailureText(const QString &path, const Failure &failure)
{
    // Without a detail, the form with no colon is used.
    if (failure.detail.isEmpty())
        return QCoreApplication::translate("Failure", "設定ファイル %1 に設定を書き込めません").arg(path);
    return QCoreApplication::translate("Failure", "設定ファイル %1 に設定を書き込めません: %2")
        .arg(path, failure.detail);
}
