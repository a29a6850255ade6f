<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>ByteLog</name>
    <message>
        <source>受</source>
        <comment>direction: received</comment>
        <translation>Rx</translation>
    </message>
    <message>
        <source>送</source>
        <comment>direction: sent</comment>
        <translation>Tx</translation>
    </message>
</context>
<context>
    <name>ByteTableModel</name>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>16進</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>ByteViewWindow</name>
    <message>
        <source>受信データ</source>
        <translation>Received data</translation>
    </message>
    <message>
        <source>消去</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>これより前の %1 バイトは消えました (保持するのは最新の %2 までです)</source>
        <translation>The %1 bytes before these are gone (only the latest %2 are kept)</translation>
    </message>
    <message>
        <source>表示していた行は消えました。残っている最も古い行を表示しています。これより前の %1 バイトは消えました (保持するのは最新の %2 までです)</source>
        <translation>The rows shown before are gone; the oldest row kept is shown. The %1 bytes before it are gone (only the latest %2 are kept)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>使い方は korvela --help で表示します。</source>
        <translation>korvela --help shows how to use it.</translation>
    </message>
    <message>
        <source>コマンドラインを読めません: %1</source>
        <translation>Cannot read the command line: %1</translation>
    </message>
    <message>
        <source>オプション %1 はありません。</source>
        <translation>There is no option %1.</translation>
    </message>
    <message>
        <source>言語 %1 はありません (ja か en を指定してください)。</source>
        <translation>There is no language %1 (give ja or en).</translation>
    </message>
    <message>
        <source>装置は一つだけ指定してください: %1</source>
        <translation>Name only one device: %1</translation>
    </message>
    <message>
        <source>装置の名前が空です。</source>
        <translation>The device name is empty.</translation>
    </message>
    <message>
        <source>記録するファイルの名前が空です。</source>
        <translation>The name of the file to record into is empty.</translation>
    </message>
    <message>
        <source>画面が見つかりません (DISPLAY も WAYLAND_DISPLAY も設定されていません)。
ウィンドウを表示できるデスクトップの中で起動してください。</source>
        <translation>No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start Korvela inside a desktop that can show its window.</translation>
    </message>
    <message>
        <source>速度 %1 は扱えません (1 以上の整数を指定してください)。</source>
        <translation>Speed %1 cannot be used (give a whole number from 1).</translation>
    </message>
    <message>
        <source>使い方: korvela [オプション] [装置]

RS-232 シリアル回線の先にある装置一台とデータをやり取りします。
装置 (/dev/ttyUSB0 など) を指定しないときは、前回最後に使った装置を、
それもないときはシステムが最初に挙げるシリアルポートを開きます。
回線の設定、Binary Mode、ウィンドウの位置と大きさ、ファイルダイアログの
フォルダとディレイ、記録のフォルダは、設定したときと終了するときに
$XDG_CONFIG_HOME/korvela/korvela.conf (ふつうは ~/.config/korvela/korvela.conf)
に残し、次の起動で使います。初めての起動では、回線は 9600 baud (--speed で
変えられます)、パリティ無し、8 データビット、1 ストップビット、フロー制御無しで
始まります。

オプション:
  -h, --help      この説明を表示します。
  -v, --version   バージョンを表示します。
  --list-ports    システムが挙げるシリアルポートを、装置を指定しないときに
                  選ぶ順に一行に一つずつ表示します。
  --record FILE   回線から受信したバイトをすべて、そのまま FILE に追記して
                  記録します (ポートを開くときに始まります)。
  --speed N       回線を N ビット/秒で始めます。1 以上の整数なら何でも指定
                  できます (115200、31250 など)。回線が受け付けない速度は、
                  ポートを開いたときに知らせます。
  --language LANG 表示の言語を ja (日本語) か en (英語) にします。指定しない
                  ときはロケールに従います (ja と C、POSIX は日本語)。
  --defaults      設計どおりの設定で始めます。設定ファイルは読みも
                  書きもしません。

Qt の標準オプション (-platform、-style など) も使えます。
シリアルポートを使うには、利用者が dialout グループに入っている必要があります。
終了コード: 0 正常終了、1 起動できない (画面が見つからない、開けるファイルの
数が足りない、記録するファイルを開けない)、2 コマンドラインの誤り。
詳しくは man korvela を見てください。
</source>
        <translation>Usage: korvela [OPTION]... [DEVICE]

Exchanges data with one device at the other end of an RS-232 serial line.
Without a DEVICE (such as /dev/ttyUSB0) it opens the device used last, or,
with none, the first serial port the system lists.
The line&apos;s settings, Binary Mode, the windows&apos; places and sizes, the file
dialog&apos;s folder and delay and the record&apos;s folder are kept, when they are
set and when the program ends, in $XDG_CONFIG_HOME/korvela/korvela.conf
(usually ~/.config/korvela/korvela.conf) for the next start. The first start
runs the line at 9600 baud (--speed changes it), no parity, 8 data bits,
1 stop bit and no flow control.

Options:
  -h, --help      Show this help.
  -v, --version   Show the version.
  --list-ports    List the serial ports the system lists, one a line, in the
                  order one is chosen when no device is named.
  --record FILE   Record every byte received from the line into FILE as it
                  came, appending (from the moment the port opens).
  --speed N       Start the line at N bits per second. Any whole number from
                  1 can be given (115200, 31250, ...); a speed the line does
                  not take is told when the port opens.
  --language LANG Show the program in ja (Japanese) or en (English); without
                  it the locale decides (ja, C and POSIX give Japanese).
  --defaults      Start with the designed settings; the settings file is
                  neither read nor written.

Qt&apos;s standard options (-platform, -style, ...) work too.
Using a serial port needs the user to be in the dialout group.
Exit status: 0 ended normally, 1 could not start (no display, too few files
can be opened, the record file cannot be opened), 2 a wrong command line.
See man korvela for more.
</translation>
    </message>
</context>
<context>
    <name>DumpWindow</name>
    <message>
        <source>binery data</source>
        <translation>Binary data</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>Drive</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Directory</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>new File name</source>
        <translation>New file name</translation>
    </message>
    <message>
        <source>Korvela  ディレイ         ＰＣ２００１では８が標準</source>
        <translation>Korvela delay: 8 is standard for the PC2001</translation>
    </message>
    <message>
        <source>転送バイト数</source>
        <translation>Bytes sent</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>入力</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>テキストファイル転送</source>
        <translation>Send text file</translation>
    </message>
    <message>
        <source>バイナリ保存</source>
        <translation>Save binary</translation>
    </message>
    <message>
        <source>バイナリファイル転送</source>
        <translation>Send binary file</translation>
    </message>
    <message>
        <source>データファイル転送</source>
        <translation>Send data file</translation>
    </message>
    <message>
        <source>送信、入力、保存</source>
        <translation>Send, load, save</translation>
    </message>
    <message>
        <source>ファイルが選択されていません</source>
        <translation>No file is selected.</translation>
    </message>
    <message>
        <source>ファイル %1 を開けません: 名前が UTF-8 ではないため、表示した名前では開けません。ファイル名を変えてください。</source>
        <translation>Cannot open the file %1: its name is not UTF-8, so it cannot be opened by the name shown. Rename the file.</translation>
    </message>
    <message>
        <source>ファイル名が空です</source>
        <translation>The file name is empty.</translation>
    </message>
</context>
<context>
    <name>LineMenu</name>
    <message>
        <source>回線</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>その他のポート…</source>
        <translation>Other port…</translation>
    </message>
    <message>
        <source>ブレーク送信</source>
        <translation>Send break</translation>
    </message>
    <message>
        <source>記録開始…</source>
        <translation>Start recording…</translation>
    </message>
    <message>
        <source>記録停止</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>受信データ表示</source>
        <translation>Show received data</translation>
    </message>
    <message>
        <source>ポートを閉じる</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>ポートを開く</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>その他の速度…</source>
        <translation>Other speed…</translation>
    </message>
    <message>
        <source>ポートが閉じています。</source>
        <translation>The port is closed.</translation>
    </message>
    <message>
        <source>この回線にはモデム制御線がありません (疑似端末など)。</source>
        <translation>This line has no modem control lines (a pseudo-terminal, for one).</translation>
    </message>
    <message>
        <source>RTS は RTS/CTS フロー制御が使っています。</source>
        <translation>RTS belongs to RTS/CTS flow control.</translation>
    </message>
    <message>
        <source>ブレークを送信しています。</source>
        <translation>A break is being sent.</translation>
    </message>
    <message>
        <source>ポートは開いています。</source>
        <translation>The port is open.</translation>
    </message>
    <message>
        <source>開くポートが指定されていません。</source>
        <translation>No port has been named to open.</translation>
    </message>
    <message>
        <source>記録中です。先に「記録停止」で止めてください。</source>
        <translation>A record is running. Stop it first with &quot;Stop recording&quot;.</translation>
    </message>
    <message>
        <source>記録していません。</source>
        <translation>No record is running.</translation>
    </message>
    <message>
        <source>ファイルの転送中は使えません。</source>
        <translation>Not while a file is being uploaded.</translation>
    </message>
    <message>
        <source>送信中止</source>
        <translation>Stop sending</translation>
    </message>
    <message>
        <source>送信を待っているデータはありません。</source>
        <translation>No data is waiting to be sent.</translation>
    </message>
</context>
<context>
    <name>LineStatusBar</name>
    <message>
        <source>フロー無し</source>
        <translation>no flow</translation>
    </message>
    <message>
        <source>開いています</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>切断: 戻るのを待っています</source>
        <translation>Lost: waiting for it to return</translation>
    </message>
    <message>
        <source>開けません</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>閉じています</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>モデム入力線 (● オン、○ オフ)</source>
        <translation>Modem input lines (● on, ○ off)</translation>
    </message>
    <message>
        <source>受信 %1 B</source>
        <translation>Received %1 B</translation>
    </message>
    <message>
        <source>送信 %1 B</source>
        <translation>Sent %1 B</translation>
    </message>
    <message>
        <source>記録: %1  %2 B</source>
        <translation>Record: %1  %2 B</translation>
    </message>
    <message>
        <source>記録中止: %1</source>
        <translation>Record stopped: %1</translation>
    </message>
    <message>
        <source>送受信テキストエリアが上限に達してから表示しなかった受信文字の数 (text Clear で表示を再開します)</source>
        <translation>Received characters not shown since the text area reached its limit (&quot;Clear text&quot; shows received text again)</translation>
    </message>
    <message>
        <source>未表示 %1 文字</source>
        <translation>Not shown %1 chars</translation>
    </message>
    <message>
        <source>送信待ち %1 B</source>
        <translation>Queued %1 B</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>無し</source>
        <translation>None</translation>
    </message>
    <message>
        <source>偶数</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>奇数</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Ｎｏｎｅ</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Baud Rate</source>
        <translation>Baud Rate</translation>
    </message>
    <message>
        <source>Data Bits</source>
        <translation>Data Bits</translation>
    </message>
    <message>
        <source>Stpo Bits</source>
        <translation>Stop Bits</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>FlowＣｏｎｔｒｏｌ</source>
        <translation>Flow Control</translation>
    </message>
    <message>
        <source>送信</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>setting</source>
        <translation>Apply settings</translation>
    </message>
    <message>
        <source>データ整列</source>
        <translation>Arrange dump</translation>
    </message>
    <message>
        <source>text Clear</source>
        <translation>Clear text</translation>
    </message>
    <message>
        <source>ＣＲ送信</source>
        <translation>Send CR</translation>
    </message>
    <message>
        <source>Binary Data Clear</source>
        <translation>Clear binary data</translation>
    </message>
    <message>
        <source>Binary Mode</source>
        <translation>Binary Mode</translation>
    </message>
    <message>
        <source>送受信テキストエリア</source>
        <translation>Sent and received text</translation>
    </message>
    <message>
        <source>ファイル送信：保存：読込</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>ABOUT</source>
        <translation>About</translation>
    </message>
    <message>
        <source>その他のポート</source>
        <translation>Other port</translation>
    </message>
    <message>
        <source>開くポートのパス (疑似端末、リンクも可):</source>
        <translation>Path of the port to open (a pseudo-terminal or a link will do):</translation>
    </message>
    <message>
        <source>Korvela Ver%1<byte value="xd"/>
作者: Korvela 開発チーム<byte value="xd"/>
制作 Qt %2    2002/10</source>
        <translation>Korvela Ver%1<byte value="xd"/>
By the Korvela developers<byte value="xd"/>
Made with Qt %2    2002/10</translation>
    </message>
    <message>
        <source>Byte Receive</source>
        <translation> bytes received</translation>
    </message>
    <message>
        <source>  バッファが一杯です: %1 バイトを捨てました</source>
        <translation>  The buffer is full: %1 bytes were dropped</translation>
    </message>
    <message>
        <source>シリアルポート %1 が戻りました。前と同じ設定 (%2) で開き直しました。</source>
        <translation>The serial port %1 is back. It was opened again with the same settings (%2).</translation>
    </message>
    <message>
        <source>その他の速度</source>
        <translation>Other speed</translation>
    </message>
    <message>
        <source>回線の速度 (ビット/秒、1 以上の整数):</source>
        <translation>Speed of the line (bits per second, a whole number from 1):</translation>
    </message>
    <message>
        <source>ブレークを送信しました (%1 ms)</source>
        <translation>Break sent (%1 ms)</translation>
    </message>
    <message>
        <source>ファイルの転送中です。</source>
        <translation>A file is being uploaded.</translation>
    </message>
    <message>
        <source>送受信テキストエリアが上限 (%1 文字) に達したため、受信 %2 B の時点で受信テキストの表示を止めました。表示しなかった文字の数はステータスバーの「未表示」に出ます。
回線の記録 (「回線」→「記録開始…」) は受信したすべてのバイトを残します。text Clear で表示を再開します。</source>
        <translation>The text area has reached its limit (%1 characters), so received text stopped being shown at received %2 B. The status bar&apos;s &quot;Not shown&quot; counts the characters not shown.
A record of the line (&quot;Line&quot; → &quot;Start recording…&quot;) keeps every byte received. &quot;Clear text&quot; shows received text again.</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>開けるファイルの数が足りないため、起動できません (上限 %1、使用中 %2)。
ulimit -n で上限を %3 以上にしてから起動してください。</source>
        <translation>Too few files can be opened to start (limit %1, in use %2).
Raise the limit to %3 or more with ulimit -n, then start again.</translation>
    </message>
</context>
<context>
    <name>RecordCommand</name>
    <message>
        <source>記録するファイル</source>
        <translation>File to record into</translation>
    </message>
    <message>
        <source>記録開始</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>ファイル %1 はすでにあります。記録を追記しますか、上書きしますか?</source>
        <translation>The file %1 already exists. Append the record to it or replace it?</translation>
    </message>
    <message>
        <source>追記</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>上書き</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>記録を止めました (%1 B):
%2</source>
        <translation>Recording stopped (%1 B):
%2</translation>
    </message>
</context>
</TS>
