#include "platform/remembered_settings.h"

#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/reconnector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings file is a few hundred bytes; a larger one is no file of ours.
constexpr qint64 kLargestFile = 64 * 1024;
// A window's side, and how far from the origin its corner may stand: the
// largest screens put together are far smaller.
constexpr int kLargestSide = 65535;
constexpr int kFarthest = 1'000'000;
// How much of a window whose size is not kept must be on a screen, from its
// corner, for its place to be used: enough to take it by its title.
constexpr int kCornerSeen = 64;
// The longest text a refusal shows of a value.
constexpr qsizetype kShownValue = 40;
constexpr qsizetype kLongestDelayText = 64;

// The flow control's names in the file, in FlowControl's order, as the
// status bar spells them.
constexpr std::array kFlowNames{"none", "xon/xoff", "rts/cts", "xon/xoff+rts/cts"};

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
}

// Each value is read from its text in the file and written as a text that
// reads back as the same value; a value whose text does not is not written.
template <typename T> using Read = std::function<std::optional<T>(const QString &)>;
template <typename T> using Write = std::function<QString(const T &)>;

std::optional<int> wholeNumber(const QString &text, int least, int most)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < least || n > most)
        return std::nullopt;
    return n;
}

Read<int> numberBetween(int least, int most)
{
    return [least, most](const QString &text) { return wholeNumber(text, least, most); };
}

Read<int> oneOf(std::initializer_list<int> values)
{
    const QList<int> allowed(values);
    return [allowed](const QString &text) -> std::optional<int> {
        const std::optional<int> n =
            wholeNumber(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return n && allowed.contains(*n) ? n : std::nullopt;
    };
}

const Write<int> kNumberText = [](const int &n) { return QString::number(n); };

std::optional<char> parityFrom(const QString &text)
{
    const QString letter = text.trimmed().toUpper();
    if (letter == u"N" || letter == u"E" || letter == u"O")
        return char(letter.front().unicode());
    return std::nullopt;
}

std::optional<FlowControl> flowFrom(const QString &text)
{
    const QString name = text.trimmed().toLower();
    for (size_t i = 0; i < kFlowNames.size(); ++i) {
        if (name == QLatin1String(kFlowNames[i]))
            return FlowControl(i);
    }
    return std::nullopt;
}

QString flowText(const FlowControl &flow)
{
    const auto code = size_t(flow);
    return code < kFlowNames.size() ? QString::fromLatin1(kFlowNames[code]) : QString();
}

std::optional<bool> truthFrom(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word == u"true" || word == u"false")
        return word == u"true";
    return std::nullopt;
}

bool usableDevice(const QString &device)
{
    // A name without a folder is the port's name for a device under /dev.
    return !device.isEmpty() && !hasControlCharacter(device) &&
        (QDir::isAbsolutePath(device) || !device.contains(u'/')) && reopensAfterLoss(device);
}

std::optional<QString> deviceFrom(const QString &text)
{
    return usableDevice(text) ? std::optional(text) : std::nullopt;
}

std::optional<QString> folderFrom(const QString &text)
{
    return !text.isEmpty() && QDir::isAbsolutePath(text) && !hasControlCharacter(text) ? std::optional(text)
                                                                                       : std::nullopt;
}

// A delay the upload takes: a number of hundredths from 0 to the longest,
// at the start of the text as the field is read.
std::optional<QString> delayFrom(const QString &text)
{
    if (text.size() > kLongestDelayText || hasControlCharacter(text))
        return std::nullopt;
    const std::optional<double> hundredths = leadingNumberIfAny(text);
    if (!hundredths || !(*hundredths >= 0 && *hundredths <= kLongestRememberedDelay))
        return std::nullopt;
    return text;
}

const Write<QString> kSameText = [](const QString &text) { return text; };

// The text of a key, as QSettings read it: a value with a comma in it comes
// as a list, a value QSettings reads as a type of its own ("@Point(1 2)") by
// that type's name, which reads as no value here.
std::optional<QString> textAt(const QSettings &settings, const QString &key)
{
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return value.toStringList().join(u',');
    default:
        return u'@' + QString::fromLatin1(value.typeName());
    }
}

QString entry(const QString &key, const QString &text)
{
    QString shown = text.simplified();
    if (shown.size() > kShownValue)
        shown = shown.first(kShownValue) + u'…';
    return key + u'=' + shown;
}

// Reads the values from the file, each on its own.
class Reader
{
public:
    Reader(const QSettings &settings, QStringList &refused) : m_settings(settings), m_refused(refused) { }

    template <typename T> void take(const QString &key, T &into, const Read<T> &read)
    {
        const std::optional<QString> text = textAt(m_settings, key);
        if (!text)
            return;
        if (const std::optional<T> value = read(*text))
            into = *value;
        else
            m_refused << entry(key, *text);
    }

    // A window's place, taken whole or not at all: a corner without its
    // size, or a window nobody would see on any screen, would put it where
    // nobody left it.
    std::optional<WindowPlace> place(const QString &group, bool withSize, const QList<QRect> &screens)
    {
        QStringList keys{QStringLiteral("x"), QStringLiteral("y")};
        if (withSize)
            keys << QStringLiteral("width") << QStringLiteral("height");
        int numbers[4] = {};
        QStringList given;
        bool usable = true;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString key = group + u'/' + keys[i];
            const std::optional<QString> text = textAt(m_settings, key);
            given << entry(key, text.value_or(QString()));
            const std::optional<int> n = text
                ? wholeNumber(*text, i < 2 ? -kFarthest : 1, i < 2 ? kFarthest : kLargestSide)
                : std::nullopt;
            usable = usable && n;
            numbers[i] = n.value_or(0);
        }
        if (!std::any_of(keys.begin(), keys.end(),
                         [&](const QString &key) { return m_settings.contains(group + u'/' + key); }))
            return std::nullopt;
        const WindowPlace place{QPoint(numbers[0], numbers[1]),
                                withSize ? QSize(numbers[2], numbers[3]) : QSize()};
        const QRect seen(place.position, withSize ? place.size : QSize(kCornerSeen, kCornerSeen));
        const bool onScreen = screens.isEmpty() ||
            std::any_of(screens.begin(), screens.end(), [&](const QRect &s) { return s.intersects(seen); });
        if (!usable || !onScreen) {
            m_refused << given;
            return std::nullopt;
        }
        return place;
    }

private:
    const QSettings &m_settings;
    QStringList &m_refused;
};

// Writes each value whose text reads back as the same value.
class Writer
{
public:
    explicit Writer(QSettings &settings) : m_settings(settings) { }

    template <typename T>
    void put(const QString &key, const T &value, const Read<T> &read, const Write<T> &write)
    {
        const QString text = write(value);
        if (read(text) == std::optional<T>(value))
            m_settings.setValue(key, text);
    }

    void place(const QString &group, const std::optional<WindowPlace> &place, bool withSize)
    {
        if (!place)
            return;
        const int numbers[4] = {place->position.x(), place->position.y(), place->size.width(),
                                place->size.height()};
        const char *keys[4] = {"x", "y", "width", "height"};
        const int count = withSize ? 4 : 2;
        for (int i = 0; i < count; ++i) {
            if (!wholeNumber(QString::number(numbers[i]), i < 2 ? -kFarthest : 1,
                             i < 2 ? kFarthest : kLargestSide))
                return;
        }
        for (int i = 0; i < count; ++i)
            m_settings.setValue(group + u'/' + QLatin1String(keys[i]), QString::number(numbers[i]));
    }

private:
    QSettings &m_settings;
};

// The keys of the file, by group.
const QString kDevice = QStringLiteral("line/device");
const QString kBaud = QStringLiteral("line/baud");
const QString kParity = QStringLiteral("line/parity");
const QString kDataBits = QStringLiteral("line/dataBits");
const QString kStopBits = QStringLiteral("line/stopBits");
const QString kFlow = QStringLiteral("line/flowControl");
const QString kBinaryMode = QStringLiteral("mainWindow/binaryMode");
const QString kMainWindow = QStringLiteral("mainWindow");
const QString kDumpWindow = QStringLiteral("dumpWindow");
const QString kFileDialog = QStringLiteral("fileDialog");
const QString kByteView = QStringLiteral("byteView");
const QString kDialogFolder = QStringLiteral("fileDialog/folder");
const QString kDelay = QStringLiteral("fileDialog/delay");
const QString kRecordFolder = QStringLiteral("record/folder");

const Read<int> kBaudRead = numberBetween(1, std::numeric_limits<int>::max());
const Read<int> kDataBitsRead = oneOf({7, 8});
const Read<int> kStopBitsRead = oneOf({1, 2});

void readValues(const QSettings &settings, const QList<QRect> &screens, RememberedLoad &load)
{
    RememberedSettings &v = load.values;
    Reader reader(settings, load.refused);
    reader.take<QString>(kDevice, v.device, deviceFrom);
    reader.take<int>(kBaud, v.line.settings.baud, kBaudRead);
    reader.take<char>(kParity, v.line.settings.parity, parityFrom);
    reader.take<int>(kDataBits, v.line.settings.dataBits, kDataBitsRead);
    reader.take<int>(kStopBits, v.line.settings.stopBits, kStopBitsRead);
    reader.take<FlowControl>(kFlow, v.line.handshaking, flowFrom);
    reader.take<bool>(kBinaryMode, v.binaryMode, truthFrom);
    v.mainWindow = reader.place(kMainWindow, true, screens);
    v.dumpWindow = reader.place(kDumpWindow, true, screens);
    v.fileDialog = reader.place(kFileDialog, false, screens);
    v.byteView = reader.place(kByteView, true, screens);
    reader.take<QString>(kDialogFolder, v.dialogFolder, folderFrom);
    reader.take<QString>(kDelay, v.delay, delayFrom);
    reader.take<QString>(kRecordFolder, v.recordFolder, folderFrom);
}

void writeValues(QSettings &settings, const RememberedSettings &v)
{
    Writer writer(settings);
    writer.put<QString>(kDevice, v.device, deviceFrom, kSameText);
    writer.put<int>(kBaud, v.line.settings.baud, kBaudRead, kNumberText);
    writer.put<char>(kParity, v.line.settings.parity, parityFrom,
                     [](const char &p) { return QString(QChar::fromLatin1(p)); });
    writer.put<int>(kDataBits, v.line.settings.dataBits, kDataBitsRead, kNumberText);
    writer.put<int>(kStopBits, v.line.settings.stopBits, kStopBitsRead, kNumberText);
    writer.put<FlowControl>(kFlow, v.line.handshaking, flowFrom, flowText);
    writer.put<bool>(kBinaryMode, v.binaryMode, truthFrom,
                     [](const bool &on) { return on ? QStringLiteral("true") : QStringLiteral("false"); });
    writer.place(kMainWindow, v.mainWindow, true);
    writer.place(kDumpWindow, v.dumpWindow, true);
    writer.place(kFileDialog, v.fileDialog, false);
    writer.place(kByteView, v.byteView, true);
    writer.put<QString>(kDialogFolder, v.dialogFolder, folderFrom, kSameText);
    writer.put<QString>(kDelay, v.delay, delayFrom, kSameText);
    writer.put<QString>(kRecordFolder, v.recordFolder, folderFrom, kSameText);
}

// Why the file at `path` may not be written, where the system tells: the
// file itself, or the nearest folder on its way that stands.
QString writeProblem(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? QString() : systemReason(errno);
    QString folder = file.absolutePath();
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    if (!QFileInfo(folder).isDir())
        return systemReason(ENOTDIR);
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? QString() : systemReason(errno);
}

} // namespace

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/korvela/korvela.conf");
}

RememberedLoad SettingsStore::load(const QList<QRect> &screens) const
{
    RememberedLoad load;
    // Looked at first for the system's reason: QSettings says only that it
    // could not read.
    struct stat node {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &node) != 0) {
        // No file yet (or a link to none): the designed start, nothing to tell.
        if (errno != ENOENT)
            load.unreadable = Failure{Cause::CannotOpen, systemReason(errno)};
        return load;
    }
    if (!S_ISREG(node.st_mode)) {
        load.unreadable = notPlainFile(node.st_mode);
        return load;
    }
    if (node.st_size > kLargestFile) {
        Failure tooLarge{Cause::TooLarge};
        tooLarge.size = node.st_size;
        tooLarge.limit = kLargestFile;
        load.unreadable = tooLarge;
        return load;
    }
    if (QFile file(m_path); !file.open(QIODevice::ReadOnly)) {
        load.unreadable = Failure{Cause::CannotOpen, file.errorString()};
        return load;
    }

    const QSettings settings(m_path, QSettings::IniFormat);
    switch (settings.status()) {
    case QSettings::NoError:
        readValues(settings, screens, load);
        break;
    case QSettings::AccessError:
        load.unreadable = Failure{Cause::CannotOpen};
        break;
    case QSettings::FormatError:
        load.malformed = true;
        break;
    }
    return load;
}

Result SettingsStore::save(const RememberedSettings &values) const
{
    // A QSettings that met a file it could not read whole goes on saying so
    // after a write that succeeded: such a file goes first, as the write
    // would replace it anyway.
    if (QSettings(m_path, QSettings::IniFormat).status() == QSettings::FormatError)
        QFile::remove(m_path);
    QSettings settings(m_path, QSettings::IniFormat);
    // Whatever the file held goes: a value that could not be used, a line
    // that was no setting.
    settings.clear();
    writeValues(settings, values);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return {};
    return Failure{Cause::CannotWrite, writeProblem(m_path)};
}

QString deviceToRemember(const QString &device)
{
    if (device.isEmpty())
        return {};
    QString name = device;
    const QFileInfo info(device);
    if (info.isRelative() && (device.contains(u'/') || info.exists() || info.isSymLink()))
        name = QDir::cleanPath(info.absoluteFilePath());
    return usableDevice(name) ? name : QString();
}
