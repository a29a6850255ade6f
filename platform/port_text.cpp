#include "platform/port_text.h"

#include "platform/reconnector.h"

QString portClosedText(const QString &device)
{
    return QStringLiteral("シリアルポート %1 が閉じています。").arg(device);
}

QString portLostText(const QString &device, const QString &reason)
{
    return QStringLiteral("シリアルポート %1 との接続が切れました: %2\nポートを閉じました。").arg(device, reason)
        + (reopensAfterLoss(device)
               ? QStringLiteral("装置が戻ると開き直します。")
               : QStringLiteral("疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。"));
}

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
        return QStringLiteral("シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。");
    return QStringLiteral("シリアルポート %1 を開けません: %2").arg(device, failure.detail)
        + openFailureHint(failure.cause);
}

QString portFailureText(const QString &device, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::Closed:
        return portClosedText(device);
    case Cause::Sending:
        return QStringLiteral("前の送信がまだ終わっていません。");
    default:
        return failure.detail;
    }
}
