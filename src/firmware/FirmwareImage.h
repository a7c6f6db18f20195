#pragma once

#include <QByteArray>
#include <QString>

// A firmware image cut into the 256-byte chunks the bootloader writes one
// Write Memory at a time, from the start of flash upward. The last chunk is
// short unless the size is a multiple of 256.
class FirmwareImage
{
public:
    // Refuses (errorText() set, no chunks) an empty image and one that would
    // not fit below the firmware-number record.
    explicit FirmwareImage(const QByteArray &image = {});

    bool isValid() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    const QByteArray &bytes() const { return m_image; }
    qsizetype size() const { return m_image.size(); }
    QString hex() const; // two upper-case digits per byte

    int fullChunkCount() const; // size div 256
    int lastChunkSize() const; // size mod 256 (0 when there is no short chunk)
    int chunkCount() const; // all chunks, the short one included

    QByteArray chunk(int i) const; // empty when i is out of range
    QString chunkHex(int i) const;
    quint32 chunkAddress(int i) const; // flash start + 256 × i
    QByteArray chunkDataFrame(int i) const;

private:
    QByteArray m_image;
    QString m_error;
};
