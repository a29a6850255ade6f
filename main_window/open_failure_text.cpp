#include "main_window/open_failure_text.h"

namespace {

// The advice for a device the user may not open: join the group it belongs
// to, where that would let the user in; say who to ask where it would not.
QString permissionHint(const Failure &failure)
{
    if (failure.group.isEmpty())
        return QStringLiteral("\n\nこの装置を開く権限がありません。装置の所有者とグループの権限を"
                              "管理者に確かめてもらってください。");
    if (!failure.groupMayUse)
        return QStringLiteral("\n\nこの装置はグループ %1 のものですが、グループには読み書きが許されて"
                              "いないため、グループに加わっても開けません。装置の権限を管理者に"
                              "変えてもらってください。")
            .arg(failure.group);
    return QStringLiteral("\n\nこの装置はグループ %1 のものです。使うには、利用者を %1 グループに"
                          "加えてからログインし直してください:\n  sudo usermod -aG %1 $USER")
        .arg(failure.group);
}

} // namespace

QString openFailureHint(const Failure &failure)
{
    switch (failure.cause) {
    case Cause::PermissionDenied:
        return permissionHint(failure);
    case Cause::Busy:
        return QStringLiteral("\n\n別のプログラムがこのポートを使っています"
                              " (または /run/lock に古いロックファイルが残っています)。");
    case Cause::NotSerialLine:
        return QStringLiteral("\n\n装置は /dev/ttyUSB0 のようなシリアル回線の名前で指定してください"
                              " (korvela --list-ports で一覧を表示します)。");
    default:
        return QString();
    }
}

QString openFailureText(const QString &device, const Failure &failure)
{
    if (failure.cause == Cause::NoDevice)
        return QStringLiteral(
            "シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。");
    // The detail names what the path leads to in place of a line.
    const QString reason = failure.cause == Cause::NotSerialLine
        ? QStringLiteral("シリアル回線ではなく、%1です。").arg(failure.detail)
        : failure.detail;
    return QStringLiteral("シリアルポート %1 を開けません: %2").arg(device, reason) +
        openFailureHint(failure);
}
