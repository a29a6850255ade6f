#pragma once

// The designer names (objectNames) of the controls the tests work, by what
// each does. A design test that checks the names themselves spells them out;
// a test that presses "データ整列" says kArrangeButton.

// The main window, Form1.
namespace mainForm {
inline constexpr char kSendButton[] = "Command1";         // 送信
inline constexpr char kExitButton[] = "Command2";         // 終了
inline constexpr char kSettingButton[] = "Command3";      // setting
inline constexpr char kArrangeButton[] = "Command4";      // データ整列
inline constexpr char kClearTextButton[] = "Command5";    // text Clear
inline constexpr char kSendCrButton[] = "Command6";       // ＣＲ送信
inline constexpr char kClearCaptureButton[] = "Command7"; // Binary Data Clear
inline constexpr char kBinaryModeBox[] = "Check1";
inline constexpr char kTextArea[] = "Text1"; // 送受信テキストエリア

inline constexpr char kBaud300[] = "Option1";
inline constexpr char kBaud600[] = "Option2";
inline constexpr char kBaud1200[] = "Option3";
inline constexpr char kBaud2400[] = "Option4";
inline constexpr char kBaud4800[] = "Option5";
inline constexpr char kBaud9600[] = "Option6";
inline constexpr char kDataBits7[] = "Option7";
inline constexpr char kDataBits8[] = "Option8";
inline constexpr char kStopBits1[] = "Option9";
inline constexpr char kStopBits2[] = "Option10";
inline constexpr char kParityNone[] = "Option11";
inline constexpr char kParityEven[] = "Option12";
inline constexpr char kParityOdd[] = "Option13";
inline constexpr char kFlowNone[] = "Option14";
inline constexpr char kFlowXonXoff[] = "Option15";
inline constexpr char kFlowRtsCts[] = "Option16";
inline constexpr char kFlowXonRts[] = "Option17";
} // namespace mainForm

// The file dialog, Form3.
namespace fileForm {
inline constexpr char kSaveTextButton[] = "Command1";     // 保存
inline constexpr char kLoadTextButton[] = "Command2";     // 入力
inline constexpr char kUploadTextButton[] = "Command3";   // テキストファイル転送
inline constexpr char kSaveCaptureButton[] = "Command4";  // バイナリ保存
inline constexpr char kUploadBinaryButton[] = "Command5"; // バイナリファイル転送
inline constexpr char kUploadItemsButton[] = "Command6";  // データファイル転送
inline constexpr char kDriveList[] = "Drive1";
inline constexpr char kFolderList[] = "Dir1";
inline constexpr char kFileList[] = "File1";
inline constexpr char kNameField[] = "Text1";
inline constexpr char kDelayField[] = "Text2";
inline constexpr char kCountField[] = "Text3";
} // namespace fileForm
