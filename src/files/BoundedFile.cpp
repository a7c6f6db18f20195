#include "files/BoundedFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads go in pieces of this size, so a small limit costs a small buffer and
// a large one grows only as far as the file really goes.
constexpr qint64 ReadPiece = 64 * 1024;

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// What a non-regular file is, in words the refusal can use.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("BoundedFile", "a directory");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("BoundedFile", "a FIFO");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("BoundedFile", "a socket");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("BoundedFile", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("BoundedFile", "a block device");
    return QCoreApplication::translate("BoundedFile", "a special file");
}

QString notRegular(const QString &path, mode_t mode)
{
    return QCoreApplication::translate("BoundedFile", "%1 is %2, not a regular file").arg(quoted(path), kindOf(mode));
}

QString systemError(const QString &path, int error)
{
    if (error == ENOENT)
        return QCoreApplication::translate("BoundedFile", "%1 does not exist").arg(quoted(path));
    return QCoreApplication::translate("BoundedFile", "%1 cannot be read: %2")
        .arg(quoted(path), qt_error_string(error));
}

QString tooLarge(const QString &path, qint64 maxBytes)
{
    return QCoreApplication::translate("BoundedFile", "%1 is larger than %2")
        .arg(quoted(path), BoundedFile::sizeText(maxBytes));
}

// A descriptor closed when it goes out of scope, unless handed on.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The regular file at `path` opened for reading, or why not. `size` gets the
// size the open descriptor reports.
int openRegular(const QString &path, qint64 *size, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        *error = systemError(path, path.isEmpty() ? ENOENT : errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = notRegular(path, st.st_mode);
        return -1;
    }

    // Non-blocking, so that a FIFO put in the file's place after the check
    // cannot hold the open until a writer appears.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = systemError(path, errno);
        return -1;
    }
    Descriptor guard(fd);

    // The name may now stand for something else than what was checked: what
    // counts is what the descriptor refers to.
    if (::fstat(fd, &st) != 0) {
        *error = systemError(path, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = notRegular(path, st.st_mode);
        return -1;
    }
    *size = qint64(st.st_size);
    return guard.release();
}

} // namespace

QString BoundedFile::checkRegularFile(const QString &path)
{
    struct stat st = {};
    if (path.isEmpty())
        return systemError(path, ENOENT);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemError(path, errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(path, st.st_mode);
    return {};
}

BoundedFile::Contents BoundedFile::read(const QString &path, qint64 maxBytes)
{
    Contents result;
    maxBytes = qMax<qint64>(maxBytes, 0);
    qint64 reported = 0;
    const Descriptor fd(openRegular(path, &reported, &result.error));
    if (fd.get() < 0)
        return result;

    // One byte past the limit tells a file of exactly the limit from a larger one.
    const qint64 cap = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    QByteArray bytes;
    bytes.reserve(qsizetype(qBound<qint64>(0, reported, qMin(cap, ReadPiece))));
    while (bytes.size() < cap) {
        const qsizetype before = bytes.size();
        const qsizetype piece = qsizetype(qMin(cap - before, ReadPiece));
        bytes.resize(before + piece);
        ssize_t n;
        do {
            n = ::read(fd.get(), bytes.data() + before, size_t(piece));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            result.error = systemError(path, errno);
            return result;
        }
        bytes.resize(before + qsizetype(n));
        if (n == 0)
            break;
    }
    if (bytes.size() > maxBytes) {
        result.error = tooLarge(path, maxBytes);
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

BoundedFile::Stream BoundedFile::open(const QString &path, qint64 maxBytes)
{
    Stream result;
    qint64 size = 0;
    Descriptor fd(openRegular(path, &size, &result.error));
    if (fd.get() < 0)
        return result;
    if (size > maxBytes) {
        result.error = tooLarge(path, maxBytes);
        return result;
    }

    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.error = QCoreApplication::translate("BoundedFile", "%1 cannot be read: %2")
                           .arg(quoted(path), file->errorString());
        return result;
    }
    fd.release(); // the QFile closes it now
    result.size = size;
    result.file = std::move(file);
    return result;
}

QString BoundedFile::sizeText(qint64 bytes)
{
    static const struct
    {
        qint64 unit;
        const char *name;
    } units[] = { { qint64(1) << 30, "GiB" }, { qint64(1) << 20, "MiB" }, { qint64(1) << 10, "KiB" } };
    for (const auto &u : units) {
        if (bytes >= u.unit && bytes % u.unit == 0)
            return QStringLiteral("%1 %2").arg(bytes / u.unit).arg(QLatin1String(u.name));
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}
