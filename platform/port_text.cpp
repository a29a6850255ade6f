/*
 * Chooses the operator's wording by cause or by device path, passing on the failure's detail for
 * other causes.
 */
#include "platform/port_text.h"

#include "platform/reconnector.h"

QString portClosedText(const QString &device)
{
    return QStringLiteral("シリアルポート %1 が閉じています。").arg(device);
}

QString portLostText(const QString &device, const QString &reason)
{
    // Both values go in through one arg() call, so a "%2" inside the device name is not replaced
    // by the reason.
    return QStringLiteral("シリアルポート %1 との接続が切れました: %2\nポートを閉じました。")
               .arg(device, reason) +
        (reopensAfterLoss(device)
             ? QStringLiteral("装置が戻ると開き直します。")
             : QStringLiteral("疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。"));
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
