#include "main_window/open_failure_text.h"

QString openFailureHint(Cause cause)
{
    switch (cause) {
    case Cause::PermissionDenied:
        return QStringLiteral("\n\nシリアルポートを使うには、利用者を dialout グループに加えてから"
                              "ログインし直してください:\n  sudo usermod -aG dialout $USER");
    case Cause::Busy:
        return QStringLiteral("\n\n別のプログラムがこのポートを使っています"
                              " (または /run/lock に古いロックファイルが残っています)。");
    default:
        return QString();
    }
}

QString openFailureText(const QString &device, const Failure &failure)
{
    if (failure.cause == Cause::NoDevice)
        return QStringLiteral(
            "シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。");
    return QStringLiteral("シリアルポート %1 を開けません: %2").arg(device, failure.detail) +
        openFailureHint(failure.cause);
}
