#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// Opening the files a user picks and the settings files the editor keeps, so
// that none of them can hang the editor or fill its memory.
//
// Only a regular file is opened: a FIFO, a socket, a device (/dev/zero, a
// terminal), a directory or a missing name is refused before anything is
// opened, with a text that names the file and says what it is. Symbolic links
// are followed, so a link to a regular file is fine and a link to /dev/zero is
// refused. The open itself does not block (O_NONBLOCK), and the descriptor is
// checked once more after it, so a name swapped for a FIFO between the check
// and the open is still caught.
//
// The size a file reports is never trusted for a limit: files under /proc
// report 0 and hold more, and a file can grow while it is read. read() stops
// one byte past the caller's limit and refuses when that byte exists.
//
// No exceptions: every result says either what was read or why not.
class BoundedFile
{
public:
    struct Contents
    {
        QByteArray bytes;
        QString error; // empty when `bytes` holds the whole file

        bool ok() const { return error.isEmpty(); }
    };

    struct Stream
    {
        // Open for reading and positioned at the start; null when refused.
        std::unique_ptr<QFile> file;
        qint64 size = 0; // the file's size when it was opened
        QString error; // empty when `file` is open

        bool ok() const { return file != nullptr; }
    };

    // Empty when `path` names a regular file (links followed), otherwise why
    // the file is refused, e.g. "\"/tmp/x\" is a FIFO, not a regular file".
    // Opens nothing.
    static QString checkRegularFile(const QString &path);

    // The whole file, when it is a regular file of at most `maxBytes` bytes;
    // otherwise the reason ("\"...\" is larger than 64 KiB"). Never reads more
    // than maxBytes + 1 bytes, whatever the file reports as its size.
    static Contents read(const QString &path, qint64 maxBytes);

    // The file opened for streaming reads, when it is a regular file whose
    // size at opening is at most `maxBytes`. For formats that are walked
    // through rather than read whole; the reader still bounds what it keeps.
    static Stream open(const QString &path, qint64 maxBytes);

    // A size for the user: "64 KiB", "256 MiB", "1000 bytes".
    static QString sizeText(qint64 bytes);
};
