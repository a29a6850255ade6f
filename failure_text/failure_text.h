#pragma once

#include "platform/line_settings.h"
#include "platform/remembered_settings.h"
#include "platform/result.h"

#include <QString>

// The operator's sentences for the causes the platform layer returns, in one
// place, each through the translation context "Failure" with the designed
// Japanese as its source text. The main window, the file dialog and the
// program all tell of a closed or lost port, a file or an output that failed
// in these same words. The port's own open failures are in
// open_failure_text.h.

// A command needs the port while it is closed.
QString portClosedText(const QString &device);

// Why the line was lost: the system's reason, or that the far end hung up.
QString lossReasonText(const Failure &failure);

// The line was lost; says why, whether it will be opened again, and what of
// the output that waited went before it was dropped.
QString portLostText(const QString &device, const Failure &failure);

// "送信中止": of the output since nothing last waited, `sent` bytes went and
// `dropped` were dropped.
QString sendDroppedText(qint64 sent, qint64 dropped);

// An output or a line setting that failed.
QString portFailureText(const QString &device, const Failure &failure);

// A DTR, RTS or break request the line did not carry out.
QString lineControlFailureText(const QString &device, const Failure &failure);

// "ファイル <path> を開けません: <reason>" and its kin for reading and
// writing, a special file, an owner that cannot be kept, a file too large,
// characters code page 932 cannot carry; for NoName, that no file name was
// given.
QString fileFailureText(const QString &path, const Failure &failure);

// A folder that cannot be shown: NotFound, PermissionDenied, or the
// system's reason.
QString folderFailureText(const QString &path, const Failure &failure);

// The program's current folder has no path.
QString currentFolderFailureText(const Failure &failure);

// A line that took a write but kept some values of its own: which values it
// runs with, and which of those asked it cannot take.
QString keptLineText(const LineState &asked, const LineState &runs);

// Characters of the text area that code page 932 cannot carry: nothing was sent.
QString unmappableSendText(const QString &characters);

// Why an upload of the file at `path` could not go on: the file, an item too
// long, or the port.
QString uploadFailureText(const QString &device, const QString &path, const Failure &failure);

// An upload ended before its end with `sent` bytes, or items, sent.
QString uploadStoppedText(qint64 sent, bool items);

// Why the delay field cannot be taken: nothing in it, no number, or a number
// out of range.
QString delayRefusalText(const QString &field);

// A record of the line that could not start.
QString recordStartFailureText(const QString &path, const Failure &failure);

// A record that stopped; `written` is the count of bytes recorded, as the
// status bar shows it.
QString recordFailureText(const QString &path, const Failure &failure, const QString &written);

// A record whose file was removed and made again at its path, holding the
// `written` bytes recorded so far; the record goes on.
QString recordRecreatedText(const QString &path, const QString &written);

// What became of a settings file the program could not use whole, in one
// line for the terminal: a file it could not read, or not in the form of a
// settings file, gives the designed settings; a value it cannot use gives
// that value as designed. Empty when every value was used.
QString rememberedLoadText(const QString &path, const RememberedLoad &load);

// The settings could not be kept in the file at `path`.
QString rememberedSaveFailureText(const QString &path, const Failure &failure);
