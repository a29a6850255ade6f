#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why something in the platform layer failed, as a value the caller can act
// on. The operator's message is composed from it by the window that tells.
enum class Cause {
    NoDevice,         // no port was named and the system lists none
    NotFound,         // no such device
    PermissionDenied, // the user may not open the device
    Busy,             // held by another program, or by a lock file in /run/lock
    Closed,           // the port is not open
    Breaking,         // a break is under way
    Refused,          // a setting the line cannot take; the field and the value say which
    Lost,             // the line went away while the port was open
    NoName,           // no file name was given
    CannotOpen,       // a file could not be opened
    CannotRead,       // a file could not be read to its end
    CannotWrite,      // a file could not be written whole
    FellBehind,       // a file took bytes more slowly than the line brought them
    InUse,            // another record holds the file's lock
    Removed,          // a file lost its name while it was written and could not be made again
    NotPlainFile,     // a FIFO, socket or device has the name; the kind says which
    CannotKeepOwner,  // a file's owner, group or mode could not be kept; the detail says why
    TooLarge,         // a file holds more than the caller takes; the size and limit say how much
    NotSerialLine,    // the path leads to no serial line (a folder, a file, /dev/null); the kind says what
    NoModemLines,     // the line has no modem lines (a pseudo-terminal)
    Unmappable,       // characters code page 932 cannot carry; the value holds them
    ItemTooLong,      // an item longer than the limit stops an upload before it
    Other,            // the detail says
};

// What stands at a path in place of what was wanted there, by its mode.
enum class PathKind {
    Unknown, // not looked at, or nothing of the kinds below
    Folder,
    PlainFile,
    Fifo,
    Socket,
    BlockDevice,
    CharDevice, // a character device; at a serial port's name, one that is no terminal
};

// The field of a line setting ("9600,N,8,1") that a Refused failure names;
// Count when the text has more than the four fields.
enum class SettingField { None, Count, Baud, Parity, DataBits, StopBits };

// A cause, the facts the operator's message needs, and the system's own
// reason (strerror, QIODevice::errorString()) in `detail`.
struct Failure {
    Failure() = default;
    Failure(Cause why, QString reason = QString()) : cause(why), detail(std::move(reason)) { }

    Cause cause = Cause::Other;
    QString detail;
    // NotPlainFile, NotSerialLine: what stands at the path.
    PathKind kind = PathKind::Unknown;
    // Refused: the whole setting text, the field and that field's text.
    // Unmappable: the characters, in `value`.
    QString text;
    SettingField field = SettingField::None;
    QString value;
    // NotFound through a link: the name at the end of the chain that is missing.
    QString missingEnd;
    // Lost: the far end closed the line (a hang-up) rather than an error;
    // the bytes that waited to go out and were dropped (0: none waited), and
    // how many of that output had gone before.
    bool hangUp = false;
    qint64 unsent = 0;
    qint64 sentBefore = 0;
    // Busy: the process that holds the device's lock file (-1 when none is
    // known) and its program's name (empty when it cannot be read).
    qint64 holderPid = -1;
    QString holder;
    // TooLarge, ItemTooLong: the length where one is known (else -1) and the
    // most the caller takes.
    qint64 size = -1;
    qint64 limit = -1;
    // PermissionDenied on a device: the group the device belongs to (empty
    // when it could not be looked up), and whether that group may read and
    // write it, so that joining the group would let the user open it.
    QString group;
    bool groupMayUse = false;

    friend bool operator==(const Failure &, const Failure &) = default;
};

// Success, or a Failure. Tests as true on success.
class [[nodiscard]] Result
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) { }
    static Result failed(Cause cause, QString detail = QString())
    {
        return Failure{cause, std::move(detail)};
    }

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    // Only on a failure.
    const Failure &failure() const { return *m_failure; }
    Cause cause() const { return m_failure ? m_failure->cause : Cause::Other; }
    // The system's reason; empty on success and where the system gave none.
    QString detail() const { return m_failure ? m_failure->detail : QString(); }

private:
    std::optional<Failure> m_failure;
};

// A value, or a Failure. Tests as true when it holds the value.
template <typename T> class [[nodiscard]] ResultOf
{
public:
    ResultOf(T value) : m_value(std::move(value)) { }
    ResultOf(Failure failure) : m_result(std::move(failure)) { }

    bool ok() const { return m_result.ok(); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const Failure &failure() const { return m_result.failure(); }
    Cause cause() const { return m_result.cause(); }
    QString detail() const { return m_result.detail(); }
    // Success, or the failure, without the value.
    const Result &result() const { return m_result; }

private:
    std::optional<T> m_value;
    Result m_result;
};
