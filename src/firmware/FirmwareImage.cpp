/*
 * Validates a raw firmware image once, in the constructor, and then serves it as fixed-size chunks
 * with their flash addresses, hex text and bootloader data frames. A refused image keeps m_image
 * empty, so every chunk query then finds zero chunks. All chunk methods work from the stored bytes
 * alone and can be called in any order.
 */
#include "firmware/FirmwareImage.h"

#include "firmware/BootloaderFrames.h"

#include <QCoreApplication>

FirmwareImage::FirmwareImage(const QByteArray &image)
{
    if (image.isEmpty()) {
        m_error = QCoreApplication::translate("FirmwareImage", "The firmware image is empty.");
    } else if (image.size() > BootloaderFrames::maxImageSizeBeforeRecord) {
        // The chunk table would take up to 131072 bytes, but the last page of
        // flash keeps the firmware-number record, written after the image.
        m_error = QCoreApplication::translate("FirmwareImage",
            "The firmware image has %1 bytes; at most %2 bytes fit in flash "
            "below the firmware-number record.")
                      .arg(image.size())
                      .arg(BootloaderFrames::maxImageSizeBeforeRecord);
    } else {
        m_image = image;
    }
}

QString FirmwareImage::hex() const
{
    return QString::fromLatin1(m_image.toHex().toUpper());
}

int FirmwareImage::fullChunkCount() const
{
    return int(m_image.size() / BootloaderFrames::chunkSize);
}

int FirmwareImage::lastChunkSize() const
{
    return int(m_image.size() % BootloaderFrames::chunkSize);
}

int FirmwareImage::chunkCount() const
{
    // With 256-byte chunks, 600 bytes give 2 full chunks and a last one of 88 bytes, so 3 in all.
    return fullChunkCount() + (lastChunkSize() > 0 ? 1 : 0);
}

QByteArray FirmwareImage::chunk(int i) const
{
    if (i < 0 || i >= chunkCount())
        return {};
    // mid clamps at the end of the image, so chunk 2 of a 600-byte image is bytes 512 to 599.
    return m_image.mid(qsizetype(i) * BootloaderFrames::chunkSize, BootloaderFrames::chunkSize);
}

QString FirmwareImage::chunkHex(int i) const
{
    return QString::fromLatin1(chunk(i).toHex().toUpper());
}

quint32 FirmwareImage::chunkAddress(int i) const
{
    return BootloaderFrames::flashStart + quint32(i) * BootloaderFrames::chunkSize;
}

QByteArray FirmwareImage::chunkDataFrame(int i) const
{
    return BootloaderFrames::dataFrame(chunk(i));
}
