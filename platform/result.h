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
    Sending,          // an earlier output has not finished
    Stopped,          // an output ended on request before all of it was sent
    Refused,          // a value the line cannot take; the detail says which
    Lost,             // the line went away while the port was open
    NoName,           // no file name was given
    CannotOpen,       // a file could not be opened
    CannotRead,       // a file could not be read to its end
    CannotWrite,      // a file could not be written whole
    FellBehind,       // a file took bytes more slowly than the line brought them
    NotPlainFile,     // a FIFO, socket or device has the name; the detail says which
    CannotKeepOwner,  // a file's owner, group or mode could not be kept; the detail says why
    TooLarge,         // a file holds more than the caller takes
    NotSerialLine,    // the path leads to no serial line (a folder, a file, /dev/null); the detail says what
    NoModemLines,     // the line has no modem lines (a pseudo-terminal)
    Other,            // the detail says
};

// A cause and the system's own reason (or, for Refused, what was refused).
struct Failure {
    Failure() = default;
    Failure(Cause why, QString reason = QString()) : cause(why), detail(std::move(reason)) { }

    Cause cause = Cause::Other;
    QString detail;
    // PermissionDenied on a device: the group the device belongs to (empty
    // when it could not be looked up), and whether that group may read and
    // write it, so that joining the group would let the user open it.
    QString group;
    bool groupMayUse = false;

    friend bool operator==(const Failure &, const Failure &) = default;
};

// Success, or a Failure. Tests as true on success.
class Result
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
    // The system's reason; empty on success.
    QString detail() const { return m_failure ? m_failure->detail : QString(); }

private:
    std::optional<Failure> m_failure;
};

// A value, or a Failure. Tests as true when it holds the value.
template <typename T> class ResultOf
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
