#include "ImpulseResponseLoader.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/Platform.h"
#include "core/UserDialogs.h"
#include "files/BoundedFile.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"
#include "session/RunState.h"

#include <QFileInfo>

namespace {

// The samples as the file holds them at 24 bits: three bytes each, least
// significant first.
QString samplesAsFileText(const QList<qint32> &samples)
{
    QByteArray bytes;
    bytes.reserve(samples.size() * 3);
    for (qint32 s : samples) {
        const quint32 v = quint32(s);
        bytes += char(v & 0xFF);
        bytes += char((v >> 8) & 0xFF);
        bytes += char((v >> 16) & 0xFF);
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

ImpulseResponseLoader::ImpulseResponseLoader(RunState &state, Catalogue &catalogue, DiagnosticLog &log,
                                             UserDialogs &dialogs, Platform &platform, QObject *parent)
    : QObject(parent), m_state(state), m_catalogue(catalogue), m_log(log), m_dialogs(dialogs), m_platform(platform)
{
}

void ImpulseResponseLoader::discardUnless(const QString &effect)
{
    if (!m_effectName.isEmpty() && m_effectName != effect) {
        m_image.clear();
        m_effectName.clear();
    }
}

void ImpulseResponseLoader::loadImpulseResponse()
{
    const QString path = m_dialogs.openFile(QStringLiteral("Load IR"), QStringLiteral("Wave Files (*.wav)"),
                                            m_platform.documentsFolder());
    if (path.isEmpty())
        return;

    const QString fileName = QFileInfo(path).fileName();
    m_log.printLine(path);
    m_log.printLine(fileName);

    // Only a regular file is read, without waiting: a FIFO or a device picked
    // by mistake is refused at once.
    const QString refused = BoundedFile::checkRegularFile(path);
    if (!refused.isEmpty()) {
        m_dialogs.information(QStringLiteral("Error loading file: ") + refused);
        return;
    }
    const QString effectName = m_state.selectedEffectName();
    const std::optional<IrEffectRule> rule = IrMerge::ruleFor(effectName);
    // The file is walked through its chunks and only the samples the
    // impulse response takes are kept; its header and sizes are logged, not
    // its content, however large it is.
    const WavInfo wav = WavReader::readFile(path, rule ? rule->samplesTaken : 0);
    if (wav.fileSize > 0 || wav.ok())
        m_log.printLine(QString::number(wav.fileSize));
    for (const QString &line : wav.headerLog)
        m_log.printLine(line);
    if (!wav.ok()) {
        m_dialogs.information(QStringLiteral("The impulse response was not loaded: ") + wav.error);
        return;
    }
    const QList<qint32> &samples = wav.firstChannelSamples24;

    QList<qint32> taken;
    if (rule)
        taken = samples.mid(0, rule->samplesTaken);
    m_log.printLine(QStringLiteral("irdata: ") + samplesAsFileText(taken));

    IrMerge::Result words;
    if (rule) {
        words = IrMerge::convertIrData(samples, rule->taps);
        if (!words.ok()) {
            // Too few samples: the image keeps whatever was loaded before.
            m_dialogs.information(QStringLiteral("The impulse response was not loaded: ") + words.error);
            return;
        }
        for (qsizetype i = 0; i + 8 <= words.text.size(); i += 8)
            m_log.printLine(words.text.mid(i, 8));
    }
    m_log.printLine(QStringLiteral("irdata swapped endianess: ") + words.text);

    if (effectName.isEmpty())
        return;
    if (!rule) {
        // An image without its impulse-response block would be shorter than
        // its own length field says, so none is built.
        m_dialogs.information(QStringLiteral("\"%1\" takes no impulse response: select one of %2 first.")
                                  .arg(effectName, IrMerge::irEffectNames().join(QStringLiteral(", "))));
        return;
    }

    if (!m_catalogue.read_file_from_stream2(format_resource_name(effectName)))
        return;
    const QString image = m_catalogue.imageLines.value(0);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    if (!merged.ok()) {
        m_dialogs.information(QStringLiteral("The impulse response was not loaded: ") + merged.error);
        return;
    }
    m_image = merged.text;
    m_effectName = effectName;
    m_log.printLine(m_image);

    m_dialogs.information(QStringLiteral("Selected file data:\r\nName: ") + fileName + QStringLiteral("\r\n")
                          + QStringLiteral("Size: ") + QString::number(wav.fileSize) + QStringLiteral("\r\n")
                          + QStringLiteral("Sample rate: ") + QString::number(wav.sampleRate) + QStringLiteral("\r\n")
                          + QStringLiteral("Bits per sample: ") + QString::number(wav.bitsPerSample));
}
