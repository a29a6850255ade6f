/*
 * Builds the operator's message for a port that would not open from a sentence naming the device,
 * a reason and a hint. The reason and the hint are worked out separately from the same Failure, by
 * its cause, so that the messages for a first opening, a refused change of port and a returned
 * device share their wording. The refusal messages end with a paragraph on what happens to the
 * port next. No state is kept between calls.
 */
#include "failure_text/open_failure_text.h"

#include <QCoreApplication>

namespace {

// The advice for a device the user may not open: join the group it belongs
// to, where that would let the user in; say who to ask where it would not.
QString permissionHint(const Failure &failure)
{
    // Must come first, since both texts below print the group's name.
    if (failure.group.isEmpty())
        return QCoreApplication::translate(
            "Failure",
            "\n\nこの装置を開く権限がありません。装置の所有者とグループの権限を"
            "管理者に確かめてもらってください。");
    // Membership helps only where the group may read and write, so this case is settled before the
    // advice to join it.
    if (!failure.groupMayUse)
        return QCoreApplication::translate(
                   "Failure",
                   "\n\nこの装置はグループ %1 のものですが、グループには読み書きが許されて"
                   "いないため、グループに加わっても開けません。装置の権限を管理者に"
                   "変えてもらってください。")
            .arg(failure.group);
    // One arg() fills every %1, so a group "dialout" appears twice in the sentence and once in the
    // command.
    return QCoreApplication::translate(
               "Failure",
               "\n\nこの装置はグループ %1 のものです。使うには、利用者を %1 グループに"
               "加えてからログインし直してください:\n  sudo usermod -aG %1 $USER")
        .arg(failure.group);
}

// What a path leads to in place of a line.
QString lineKindText(PathKind kind)
{
    switch (kind) {
    case PathKind::Folder:
        return QCoreApplication::translate("Failure", "フォルダ");
    case PathKind::PlainFile:
        return QCoreApplication::translate("Failure", "通常のファイル");
    case PathKind::Fifo:
        return QCoreApplication::translate("Failure", "FIFO (名前付きパイプ)");
    case PathKind::Socket:
        return QCoreApplication::translate("Failure", "ソケット");
    case PathKind::BlockDevice:
        return QCoreApplication::translate("Failure", "ブロックデバイス");
    case PathKind::CharDevice:
        return QCoreApplication::translate("Failure", "端末以外の文字デバイス");
    // Leaves the switch for the general wording below, so an unidentified kind still completes the
    // caller's sentence.
    case PathKind::Unknown:
        break;
    }
    return QCoreApplication::translate("Failure", "特殊ファイル");
}

} // namespace

QString openFailureHint(const Failure &failure)
{
    switch (failure.cause) {
    case Cause::PermissionDenied:
        return permissionHint(failure);
    case Cause::Busy:
        // A holder's name is shown only beside a positive process number; with a name but number
        // 0, the last text of this case is used.
        if (failure.holderPid > 0 && !failure.holder.isEmpty())
            return QCoreApplication::translate("Failure",
                                               "\n\nプログラム %1 (プロセス %2) がこのポートを使っています。")
                .arg(failure.holder)
                .arg(failure.holderPid);
        if (failure.holderPid > 0)
            return QCoreApplication::translate("Failure", "\n\nプロセス %1 がこのポートを使っています。")
                .arg(failure.holderPid);
        return QCoreApplication::translate("Failure",
                                           "\n\n別のプログラムがこのポートを使っています"
                                           " (または /run/lock に古いロックファイルが残っています)。");
    case Cause::NotSerialLine:
        return QCoreApplication::translate(
            "Failure",
            "\n\n装置は /dev/ttyUSB0 のようなシリアル回線の名前で指定してください"
            " (korvela --list-ports で一覧を表示します)。");
    // Empty for a cause without a remedy, so callers append the hint untested. The line breaks
    // that set a hint apart are part of its own text.
    default:
        return QString();
    }
}

QString openFailureReason(const Failure &failure)
{
    if (failure.cause == Cause::NotSerialLine)
        return QCoreApplication::translate("Failure", "シリアル回線ではなく、%1です。")
            .arg(lineKindText(failure.kind));
    // Names the missing end of a link, since the device's own name would not show what is absent.
    // Without one, NotFound falls through to the detail.
    if (failure.cause == Cause::NotFound && !failure.missingEnd.isEmpty())
        return QCoreApplication::translate("Failure", "リンク先 %1 がありません").arg(failure.missingEnd);
    return failure.detail;
}

QString openFailureText(const QString &device, const Failure &failure)
{
    // There is no device to name here, and the text already holds its own advice, so neither
    // reason nor hint is added.
    if (failure.cause == Cause::NoDevice)
        return QCoreApplication::translate(
            "Failure",
            "シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。");
    // Both values go into one arg() call, so a "%2" inside a device name is not taken for the
    // reason's place.
    return QCoreApplication::translate("Failure", "シリアルポート %1 を開けません: %2")
               .arg(device, openFailureReason(failure)) +
        openFailureHint(failure);
}

QString otherPortRefusedText(const QString &device, const Failure &failure, const QString &kept)
{
    return openFailureText(device, failure) +
        QCoreApplication::translate("Failure", "\n\nシリアルポート %1 は開いたままです。").arg(kept);
}

QString returnRefusedText(const QString &device, const Failure &failure)
{
    return QCoreApplication::translate("Failure", "シリアルポート %1 が戻りましたが、開けません: %2")
               .arg(device, openFailureReason(failure)) +
        openFailureHint(failure) +
        QCoreApplication::translate("Failure", "\n\n開けるようになるまで待ちます。");
}
