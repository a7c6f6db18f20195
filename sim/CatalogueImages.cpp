/*
 * Looks an effect's image up in the embedded resources. The effect list is split into lines, and
 * the part after the first colon of line N names the resource. That resource's trimmed text is
 * decoded from hexadecimal. Any missing piece or malformed text gives nullopt.
 */
#include "CatalogueImages.h"

#include <cctype>

#include "catalogue/ResourceStore.h"

std::optional<QByteArray> catalogueEffectImage(int effectNumber)
{
    if (effectNumber < 0)
        return std::nullopt;
    const std::optional<QByteArray> list = ResourceStore::load(QStringLiteral("EFFECT_LIST"));
    if (!list)
        return std::nullopt;
    const QStringList lines = splitResourceLines(*list);
    if (effectNumber >= lines.size())
        return std::nullopt;
    const QString &line = lines.at(effectNumber);
    const int colon = int(line.indexOf(QLatin1Char(':')));
    if (colon < 0)
        return std::nullopt;
    const std::optional<QByteArray> text = ResourceStore::load(format_resource_name(line.mid(colon + 1)));
    if (!text)
        return std::nullopt;
    const QByteArray hex = text->trimmed();
    // These checks come first because fromHex skips characters it cannot read. An odd length or a
    // stray letter then refuses the image instead of decoding part of it.
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return std::nullopt;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex);
}

std::function<std::optional<QByteArray>(int)> catalogueImageProvider()
{
    return [](int effectNumber) { return catalogueEffectImage(effectNumber); };
}
