#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// The effect images of the embedded catalogue by effect number: line N of
// the effect list names the effect, its resource holds the image as one line
// of hexadecimal text. Nothing when the number has no line or no image.
std::optional<QByteArray> catalogueEffectImage(int effectNumber);

// The pedal's default image source.
std::function<std::optional<QByteArray>(int)> catalogueImageProvider();
