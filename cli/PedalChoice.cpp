/*
 * Collects the pedals a command could address: bridges listed by the attached scan, bridges listed
 * for each --port path, and the simulator. It then keeps only those whose serial number equals
 * --serial. missingPorts and noneFound explain an empty or incomplete result, naming the absent
 * paths before the serial number.
 */
#include "PedalChoice.h"

#include "sim/SimulatedBackend.h"
#include "transport/SerialPortBackend.h"

#include <QFileInfo>

namespace {

void add(QList<PedalChoice::Candidate> &list, PedalChoice::Candidate::Kind kind, UsbBackend &backend,
    const QString &path = QString())
{
    // Adds one candidate per device the backend lists, so a port that lists nothing adds nothing.
    for (const UsbDeviceInfo &info : backend.devices())
        list.append({ kind, info.serialNumber, info.description, path });
}

} // namespace

QList<PedalChoice::Candidate> PedalChoice::candidates(const CliRequest &request, bool listing)
{
    QList<Candidate> list;
    // The attached bridges are scanned when listing, or when neither a port nor the simulator was
    // asked for.
    if (listing || (request.ports.isEmpty() && !request.simulate)) {
        SerialPortBackend attached;
        add(list, Candidate::Kind::Attached, attached);
    }
    for (const QString &path : request.ports) {
        SerialPortBackend port(path);
        add(list, Candidate::Kind::Port, port, path);
    }
    if (request.simulate)
        list.append({ Candidate::Kind::Simulator, SimulatedBackend::SerialNumber, SimulatedBackend::Description, {} });
    if (!request.serial.isEmpty()) {
        QList<Candidate> chosen;
        for (const Candidate &c : std::as_const(list)) {
            // The comparison is on Latin-1 bytes, exact and case-sensitive.
            if (c.serialNumber == request.serial.toLatin1())
                chosen.append(c);
        }
        list = chosen;
    }
    return list;
}

QString PedalChoice::line(const Candidate &candidate)
{
    return QString::fromLatin1(candidate.serialNumber) + QLatin1Char('\t') + QString::fromLatin1(candidate.description);
}

QStringList PedalChoice::missingPorts(const CliRequest &request)
{
    QStringList missing;
    for (const QString &path : request.ports) {
        if (!QFileInfo::exists(path))
            missing << path;
    }
    return missing;
}

QString PedalChoice::noneFound(const CliRequest &request)
{
    const QStringList missing = missingPorts(request);
    // An absent port path is reported ahead of a serial number that matched nothing.
    if (!missing.isEmpty())
        return QStringLiteral("no such port: %1").arg(missing.join(QStringLiteral(", ")));
    if (!request.serial.isEmpty())
        return QStringLiteral("no pedal with serial number %1 (see strellx ports)").arg(request.serial);
    return QStringLiteral("no pedal found: no FTDI bridge is attached (give its port with --port, or try "
                          "--simulate)");
}
