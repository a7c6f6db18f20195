/*
 * Turns a WAV file, picked in the dialog or given by path, into a copy of the selected effect's
 * catalogue image with its impulse-response block replaced. loadFile refuses anything but a
 * regular file, then has WavReader read only as many first-channel samples as the effect's rule
 * takes. It logs the header and the hex text, converts the first taps samples with
 * IrMerge::convertIrData, and merges them into the image read from the catalogue. Only a full
 * success stores m_image and m_effectName, which image(), imageFor() and discardUnless() then work
 * from. Every failing step returns before that store, so an image loaded earlier stays.
 */
#include "ImpulseResponseLoader.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/Platform.h"
#include "core/SettingsFolder.h"
#include "core/UserDialogs.h"
#include "files/BoundedFile.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"
#include "session/RunState.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The samples as the file holds them at 24 bits: three bytes each, least
// significant first.
QString samplesAsFileText(const QList<qint32> &samples)
{
    QByteArray bytes;
    // Three bytes per sample, so the buffer never grows during the loop.
    bytes.reserve(samples.size() * 3);
    for (qint32 s : samples) {
        // Going through an unsigned value makes the shifts give the two's-complement bytes of a
        // negative sample: -1 gives FF FF FF.
        const quint32 v = quint32(s);
        bytes += char(v & 0xFF);
        bytes += char((v >> 8) & 0xFF);
        bytes += char((v >> 16) & 0xFF);
    }
    // A sample 0x123456 becomes "563412", low byte first, in upper-case hex.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The folder of the last WAV file chosen, kept in the product folder.
const QString FolderFile = QStringLiteral("LastIRFolder.txt");

// A duration in milliseconds below a second, in seconds above.
QString duration(qint64 frames, quint32 rate)
{
    // A zero rate from a broken header gives empty text instead of a division by zero.
    if (rate == 0)
        return QString();
    const double seconds = double(frames) / double(rate);
    // 912 frames at 48000 Hz are 0.019 s, shown as "19.0 ms"; 96000 frames are shown as "2.00 s".
    return seconds < 1.0 ? QStringLiteral("%1 ms").arg(seconds * 1000.0, 0, 'f', 1)
                         : QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
}

} // namespace

ImpulseResponseLoader::ImpulseResponseLoader(RunState &state, Catalogue &catalogue, DiagnosticLog &log,
    UserDialogs &dialogs, Platform &platform, SettingsFolder &folder, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_catalogue(catalogue)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_platform(platform)
    , m_folder(folder)
{
}

bool ImpulseResponseLoader::takesImpulseResponse() const
{
    // Only the names in IrMerge's rule table count, matched exactly.
    return IrMerge::ruleFor(m_state.selectedEffectName()).has_value();
}

QString ImpulseResponseLoader::dialogFolder() const
{
    const std::optional<QByteArray> remembered = SettingsFolder::readSmallFile(m_folder.filePath(FolderFile));
    const QString folder = remembered ? QString::fromUtf8(*remembered) : QString();
    // The remembered folder is used only while it is non-empty and still a directory; otherwise
    // the documents folder is used.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : m_platform.documentsFolder();
}

QString ImpulseResponseLoader::summaryDetails(const WavInfo &wav, int samplesUsed)
{
    QStringList lines;
    lines << tr("Channels: %1").arg(wav.channels);
    lines << (wav.channels > 1 ? tr("Length: %1 samples per channel (%2)") : tr("Length: %1 samples (%2)"))
                 .arg(wav.frameCount)
                 .arg(duration(wav.frameCount, wav.sampleRate));
    // samplesUsed is the rule's taps, so this describes what lands in the image, not what was read
    // from the file.
    const QString used = duration(samplesUsed, wav.sampleRate);
    lines << (wav.channels > 1 ? tr("Used: the first %1 samples (%2), from channel 1 only")
                               : tr("Used: the first %1 samples (%2)"))
                 .arg(samplesUsed)
                 .arg(used);
    if (wav.sampleRate != PedalSampleRate)
        lines << tr("Warning: %1 Hz is not the pedal's %2 Hz; the impulse response will not sound as recorded. "
                    "Convert the file to 48 kHz.")
                     .arg(wav.sampleRate)
                     .arg(PedalSampleRate);
    return lines.join(QStringLiteral("\r\n"));
}

void ImpulseResponseLoader::discardUnless(const QString &effect)
{
    // An empty stored name means nothing is held, so there is nothing to clear.
    if (!m_effectName.isEmpty() && m_effectName != effect) {
        m_image.clear();
        m_effectName.clear();
    }
}

void ImpulseResponseLoader::loadImpulseResponse()
{
    const QString path = m_dialogs.openFile(tr("Load IR"), tr("Wave Files (*.wav)"), dialogFolder());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    // Failing to remember the folder is only logged; the load goes on.
    if (!SettingsFolder::writeFile(m_folder.filePath(FolderFile), QFileInfo(path).absolutePath().toUtf8(), &error))
        m_log.printLine(QStringLiteral("cannot remember the IR folder: ") + error);
    loadFile(path);
}

void ImpulseResponseLoader::loadFile(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    m_log.printLine(path);
    m_log.printLine(fileName);

    // Only a regular file is read, without waiting: a FIFO or a device picked
    // by mistake is refused at once.
    const QString refused = BoundedFile::checkRegularFile(path);
    if (!refused.isEmpty()) {
        m_dialogs.information(tr("Error loading file: ") + refused);
        return;
    }
    const QString effectName = m_state.selectedEffectName();
    const std::optional<IrEffectRule> rule = IrMerge::ruleFor(effectName);
    // The file is walked through its chunks and only the samples the
    // impulse response takes are kept; its header and sizes are logged, not
    // its content, however large it is.
    const WavInfo wav = WavReader::readFile(path, rule ? rule->samplesTaken : 0);
    // The size is logged once the file could be opened or parsed.
    if (wav.fileSize > 0 || wav.ok())
        m_log.printLine(QString::number(wav.fileSize));
    for (const QString &line : wav.headerLog)
        m_log.printLine(line);
    if (!wav.ok()) {
        m_dialogs.information(tr("The impulse response was not loaded: ") + wav.error);
        return;
    }
    const QList<qint32> &samples = wav.firstChannelSamples24;

    QList<qint32> taken;
    // With no rule, taken stays empty and the irdata line carries no samples.
    if (rule)
        taken = samples.mid(0, rule->samplesTaken);
    m_log.printLine(QStringLiteral("irdata: ") + samplesAsFileText(taken));

    IrMerge::Result words;
    if (rule) {
        // All samples read are passed in, but only the first taps are converted: for "Mirrow + IR
        // Loader" 773 are read and 703 become words.
        words = IrMerge::convertIrData(samples, rule->taps);
        if (!words.ok()) {
            // Too few samples: the image keeps whatever was loaded before.
            m_dialogs.information(tr("The impulse response was not loaded: ") + words.error);
            return;
        }
        // One 32-bit word, eight hex characters, per log line.
        for (qsizetype i = 0; i + 8 <= words.text.size(); i += 8)
            m_log.printLine(words.text.mid(i, 8));
    }
    m_log.printLine(QStringLiteral("irdata swapped endianess: ") + words.text);

    // With no effect selected the file is only logged and nothing is built.
    if (effectName.isEmpty())
        return;
    if (!rule) {
        // An image without its impulse-response block would be shorter than
        // its own length field says, so none is built.
        m_dialogs.information(tr("\"%1\" takes no impulse response: select one of %2 first.")
                                  .arg(effectName, IrMerge::irEffectNames().join(QStringLiteral(", "))));
        return;
    }

    // A failed catalogue read returns here with no message of its own.
    if (!m_catalogue.read_file_from_stream2(format_resource_name(effectName)))
        return;
    // With no image lines this is empty, and merge refuses it as too short.
    const QString image = m_catalogue.imageLines.value(0);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    if (!merged.ok()) {
        m_dialogs.information(tr("The impulse response was not loaded: ") + merged.error);
        return;
    }
    m_image = merged.text;
    m_effectName = effectName;
    m_log.printLine(m_image);

    // The summary's samples-used figure is the rule's taps.
    m_dialogs.information(tr("Selected file data:\r\nName: ") + fileName + QStringLiteral("\r\n") + tr("Size: ")
        + QString::number(wav.fileSize) + QStringLiteral("\r\n") + tr("Sample rate: ") + QString::number(wav.sampleRate)
        + QStringLiteral("\r\n") + tr("Bits per sample: ") + QString::number(wav.bitsPerSample) + QStringLiteral("\r\n")
        + summaryDetails(wav, rule->taps));
}
