<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Failure</name>
    <message>
        <source>項目は ボーレート,パリティ,データビット,ストップビット の四つです</source>
        <translation>it has four fields: baud rate,parity,data bits,stop bits</translation>
    </message>
    <message>
        <source>ボーレート %1 は扱えません</source>
        <translation>the baud rate %1 is not supported</translation>
    </message>
    <message>
        <source>パリティ %1 は扱えません (N, E, O)</source>
        <translation>the parity %1 is not supported (N, E, O)</translation>
    </message>
    <message>
        <source>データビット %1 は扱えません (5 から 8)</source>
        <translation>%1 data bits are not supported (5 to 8)</translation>
    </message>
    <message>
        <source>ストップビット %1 は扱えません (1 か 2)</source>
        <translation>%1 stop bits are not supported (1 or 2)</translation>
    </message>
    <message>
        <source>通信設定 &quot;%1&quot; は使えません: %2</source>
        <translation>The line setting &quot;%1&quot; cannot be used: %2</translation>
    </message>
    <message>
        <source>FIFO (名前付きパイプ)</source>
        <translation>a FIFO (named pipe)</translation>
    </message>
    <message>
        <source>ソケット</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>デバイス</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>特殊ファイル</source>
        <translation>a special file</translation>
    </message>
    <message>
        <source>ファイル %1 は大きすぎるため読み込みません</source>
        <translation>The file %1 is too large and was not loaded</translation>
    </message>
    <message>
        <source>ファイル %1 は大きすぎるため読み込みません (読み込めるのは %2 バイトまでです)</source>
        <translation>The file %1 is too large and was not loaded (at most %2 bytes can be loaded)</translation>
    </message>
    <message>
        <source>ファイル %1 は %2 バイトあり、大きすぎるため読み込みません (読み込めるのは %3 バイトまでです)</source>
        <translation>The file %1 holds %2 bytes, too large to load (at most %3 bytes can be loaded)</translation>
    </message>
    <message>
        <source>シリアルポート %1 が閉じています。</source>
        <translation>Serial port %1 is closed.</translation>
    </message>
    <message>
        <source>相手側が回線を閉じました (hang-up)</source>
        <translation>the other end closed the line (hang-up)</translation>
    </message>
    <message>
        <source>シリアルポート %1 との接続が切れました: %2
ポートを閉じました。</source>
        <translation>The connection to serial port %1 was lost: %2
The port has been closed.</translation>
    </message>
    <message>
        <source>装置が戻ると開き直します。</source>
        <translation> It will be opened again when the device comes back.</translation>
    </message>
    <message>
        <source>疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。</source>
        <translation> It will not be opened again, since a pseudo-terminal&apos;s number may pass to another program.</translation>
    </message>
    <message>
        <source>シリアルポート %1 にはモデム制御線がありません。</source>
        <translation>Serial port %1 has no modem control lines.</translation>
    </message>
    <message>
        <source>前のブレークがまだ終わっていません。</source>
        <translation>The previous break has not finished yet.</translation>
    </message>
    <message>
        <source>シリアルポート %1 の制御線を操作できません: %2</source>
        <translation>Cannot set the control lines of serial port %1: %2</translation>
    </message>
    <message>
        <source>ファイル名が指定されていません</source>
        <translation>No file name was given</translation>
    </message>
    <message>
        <source>ファイル %1 を読めません: %2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>ファイル %1 に書き込めません: %2</source>
        <translation>Cannot write to the file %1: %2</translation>
    </message>
    <message>
        <source>ファイル %1 は通常のファイルではないため書き込みません: %2</source>
        <translation>The file %1 was not written, since it is not a regular file: %2</translation>
    </message>
    <message>
        <source>ファイル %1 の所有者、グループとアクセス許可を保てないため書き込みません: %2</source>
        <translation>The file %1 was not written, since its owner, group and permissions could not be kept: %2</translation>
    </message>
    <message>
        <source>次の文字は Shift_JIS で表せないため保存しませんでした: %1</source>
        <translation>Nothing was saved, since these characters cannot be written in Shift_JIS: %1</translation>
    </message>
    <message>
        <source>ファイル %1 を開けません: %2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>フォルダ %1 が見つかりません</source>
        <translation>The folder %1 was not found</translation>
    </message>
    <message>
        <source>フォルダ %1 を開けません: アクセスが許可されていません</source>
        <translation>Cannot open the folder %1: access is not permitted</translation>
    </message>
    <message>
        <source>フォルダ %1 を開けません: %2</source>
        <translation>Cannot open the folder %1: %2</translation>
    </message>
    <message>
        <source>現在のフォルダがわかりません: %1</source>
        <translation>The current folder is not known: %1</translation>
    </message>
    <message>
        <source>次の文字は Shift_JIS で表せないため、何も送信しませんでした: %1</source>
        <translation>Nothing was sent, since these characters cannot be written in Shift_JIS: %1</translation>
    </message>
    <message>
        <source>%1 バイトより長い項目は送信できません。</source>
        <translation>An item longer than %1 bytes cannot be sent.</translation>
    </message>
    <message>
        <source>転送を中止しました: %1 項目送信済み。</source>
        <translation>Upload stopped: %1 items sent.</translation>
    </message>
    <message>
        <source>転送を中止しました: %1 バイト送信済み。</source>
        <translation>Upload stopped: %1 bytes sent.</translation>
    </message>
    <message>
        <source>(0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)</source>
        <translation>(0 to 6000, in hundredths of a second: 6000 is 60 seconds)</translation>
    </message>
    <message>
        <source>ディレイが入力されていません %1</source>
        <translation>No delay was entered %1</translation>
    </message>
    <message>
        <source>ディレイ %1 は数値ではありません %2</source>
        <translation>The delay %1 is not a number %2</translation>
    </message>
    <message>
        <source>ディレイ %1 は扱えません %2</source>
        <translation>The delay %1 cannot be used %2</translation>
    </message>
    <message>
        <source>記録を始められません: </source>
        <translation>Cannot start the record: </translation>
    </message>
    <message>
        <source>ファイル %1 への書き込みが受信に追いつきません。</source>
        <translation>Writing to the file %1 cannot keep up with what is received.</translation>
    </message>
    <message>
        <source>記録を中止しました: %1
%2 バイト記録済み。</source>
        <translation>The record stopped: %1
%2 bytes recorded.</translation>
    </message>
    <message>
        <source>

この装置を開く権限がありません。装置の所有者とグループの権限を管理者に確かめてもらってください。</source>
        <translation>

You have no permission to open this device. Ask the administrator to check the device&apos;s owner and group permissions.</translation>
    </message>
    <message>
        <source>

この装置はグループ %1 のものですが、グループには読み書きが許されていないため、グループに加わっても開けません。装置の権限を管理者に変えてもらってください。</source>
        <translation>

This device belongs to the group %1, but the group may not read and write it, so joining the group would not let you open it. Ask the administrator to change the device&apos;s permissions.</translation>
    </message>
    <message>
        <source>

この装置はグループ %1 のものです。使うには、利用者を %1 グループに加えてからログインし直してください:
  sudo usermod -aG %1 $USER</source>
        <translation>

This device belongs to the group %1. To use it, add your user to the group %1 and log in again:
  sudo usermod -aG %1 $USER</translation>
    </message>
    <message>
        <source>フォルダ</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>通常のファイル</source>
        <translation>a regular file</translation>
    </message>
    <message>
        <source>ブロックデバイス</source>
        <translation>a block device</translation>
    </message>
    <message>
        <source>端末以外の文字デバイス</source>
        <translation>a character device that is not a terminal</translation>
    </message>
    <message>
        <source>

別のプログラムがこのポートを使っています (または /run/lock に古いロックファイルが残っています)。</source>
        <translation>

Another program is using this port (or an old lock file is left in /run/lock).</translation>
    </message>
    <message>
        <source>

装置は /dev/ttyUSB0 のようなシリアル回線の名前で指定してください (korvela --list-ports で一覧を表示します)。</source>
        <translation>

Name the device by a serial line&apos;s name such as /dev/ttyUSB0 (korvela --list-ports lists them).</translation>
    </message>
    <message>
        <source>シリアル回線ではなく、%1です。</source>
        <translation>it is %1, not a serial line.</translation>
    </message>
    <message>
        <source>リンク先 %1 がありません</source>
        <translation>the link&apos;s target %1 does not exist</translation>
    </message>
    <message>
        <source>シリアルポートが見つかりません。
装置を korvela /dev/ttyUSB0 のように指定してください。</source>
        <translation>No serial port was found.
Name the device, as in korvela /dev/ttyUSB0.</translation>
    </message>
    <message>
        <source>シリアルポート %1 を開けません: %2</source>
        <translation>Cannot open serial port %1: %2</translation>
    </message>
    <message>
        <source>シリアルポート %1 が戻りましたが、開けません: %2</source>
        <translation>Serial port %1 came back but cannot be opened: %2</translation>
    </message>
    <message>
        <source>

開けるようになるまで待ちます。</source>
        <translation>

Waiting until it can be opened.</translation>
    </message>
    <message>
        <source>偶数パリティ</source>
        <translation>even parity</translation>
    </message>
    <message>
        <source>奇数パリティ</source>
        <translation>odd parity</translation>
    </message>
    <message>
        <source>パリティなし</source>
        <translation>no parity</translation>
    </message>
    <message>
        <source>フロー制御 Xon/Xoff</source>
        <translation>flow control Xon/Xoff</translation>
    </message>
    <message>
        <source>フロー制御 RTS</source>
        <translation>flow control RTS</translation>
    </message>
    <message>
        <source>フロー制御 Xon/RTS</source>
        <translation>flow control Xon/RTS</translation>
    </message>
    <message>
        <source>フロー制御なし</source>
        <translation>no flow control</translation>
    </message>
    <message>
        <source>%1 ボー</source>
        <translation>%1 baud</translation>
    </message>
    <message>
        <source>%1 ビット</source>
        <translation>%1 data bits</translation>
    </message>
    <message numerus="yes">
        <source>ストップビット %n</source>
        <translation>
            <numerusform>%n stop bit</numerusform>
            <numerusform>%n stop bits</numerusform>
        </translation>
    </message>
    <message>
        <source>・</source>
        <comment>between the values of a list</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>この回線は %1で動作します (%2は使えません)。</source>
        <translation>This line runs with %1 (%2 cannot be used).</translation>
    </message>
    <message>
        <source>ファイル %1 には別の記録が書き込んでいます</source>
        <translation>Another record is writing to the file %1</translation>
    </message>
    <message>
        <source>記録を中止しました: ファイル %1 が記録中に削除され、作り直せません: %2
記録した %3 バイトはファイルとともに失われました。</source>
        <translation>The record stopped: The file %1 was removed while it was recorded into and cannot be made again: %2
The %3 bytes recorded went with it.</translation>
    </message>
    <message>
        <source>ファイル %1 が記録中に削除されたため、同じ名前で作り直しました。それまでの %2 バイトも入っています。記録を続けます。</source>
        <translation>The file %1 was removed while it was recorded into, so it was made again under the same name. It holds the %2 bytes recorded so far, and the record goes on.</translation>
    </message>
    <message>
        <source>

プログラム %1 (プロセス %2) がこのポートを使っています。</source>
        <translation>

The program %1 (process %2) is using this port.</translation>
    </message>
    <message>
        <source>

プロセス %1 がこのポートを使っています。</source>
        <translation>

The process %1 is using this port.</translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>%1 バイトより大きいファイルです</source>
        <translation>it is larger than %1 bytes</translation>
    </message>
    <message>
        <source>開けません</source>
        <translation>it cannot be opened</translation>
    </message>
    <message>
        <source>設定ファイル %1 を読めないため、設計どおりの設定で始めます (このファイルには書き込みません): %2</source>
        <translation>Cannot read the settings file %1, so the program starts with the designed settings (and does not write that file): %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 は設定ファイルの形式ではないため、設計どおりの設定で始めます</source>
        <translation>The settings file %1 is not in the form of a settings file, so the program starts with the designed settings</translation>
    </message>
    <message>
        <source>設定ファイル %1 の次の値は使えないため、設計どおりにします: %2</source>
        <translation>These values of the settings file %1 cannot be used, so they are as designed: %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 に設定を書き込めません</source>
        <translation>Cannot write the settings to the settings file %1</translation>
    </message>
    <message>
        <source>設定ファイル %1 に設定を書き込めません: %2</source>
        <translation>Cannot write the settings to the settings file %1: %2</translation>
    </message>
    <message>
        <source>

シリアルポート %1 は開いたままです。</source>
        <translation>

The serial port %1 stays open.</translation>
    </message>
    <message>
        <source>%1 バイト送信済み、送信待ちの %2 バイトは送っていません。</source>
        <translation>%1 bytes sent; the %2 bytes waiting to go out were not sent.</translation>
    </message>
    <message>
        <source>送信を中止しました: %1 バイト送信済み、送信待ちの %2 バイトを捨てました。</source>
        <translation>Sending stopped: %1 bytes sent, the %2 bytes waiting to go out were dropped.</translation>
    </message>
</context>
</TS>
