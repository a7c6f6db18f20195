// The version text the web site announces, and the comparison with ours.
#include "FuzzCheck.h"
#include "updates/AppVersion.h"

#include <QByteArray>
#include <QList>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Up to three texts, separated by NUL bytes.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QString> texts;
    for (const QByteArray &part : bytes.split('\0').mid(0, 3))
        texts << QString::fromUtf8(part);
    while (texts.size() < 3)
        texts << AppVersion::currentVersionText();

    for (const QString &t : std::as_const(texts)) {
        const std::optional<QVersionNumber> v = AppVersion::parse(t);
        if (!v)
            continue;
        FUZZ_CHECK(!v->isNull());
        for (int s : v->segments())
            FUZZ_CHECK(s >= 0);
        // Reading its own text back gives the same version.
        FUZZ_CHECK(AppVersion::parse(v->toString()) == v);
        FUZZ_CHECK(!AppVersion::isNewer(t, t));
    }

    const QString &a = texts[0];
    const QString &b = texts[1];
    const QString &c = texts[2];
    // "Newer" is a strict order.
    FUZZ_CHECK(!(AppVersion::isNewer(a, b) && AppVersion::isNewer(b, a)));
    if (AppVersion::isNewer(a, b) && AppVersion::isNewer(b, c))
        FUZZ_CHECK(AppVersion::isNewer(a, c));
    if (AppVersion::isNewer(a, b))
        FUZZ_CHECK(AppVersion::parse(a) && AppVersion::parse(b));
    return 0;
}
