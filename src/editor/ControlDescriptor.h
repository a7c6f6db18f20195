#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The control descriptor of one effect (its "_ctrls" resource), parsed: how
// many knobs, switch-section controls (switches and push buttons), selectors
// and readback LEDs the effect has, and the texts of each. Controls are
// numbered 0..numParameters-1 in descriptor order (knobs, then switches and
// buttons, then selectors); every per-control list below has numParameters
// entries indexed by that control index.
//
// The parameter window's tables hold 16 controls and 4 readbacks, so a
// descriptor that does not fit them is refused here rather than overrunning
// them later.
struct ControlDescriptor
{
    static constexpr int MaxControls = 16;
    static constexpr int MaxReadbacks = 4;
    static constexpr int MaxSelectorPositions = 1024;

    enum class Kind { Knob, Switch, Button, Selector };

    // The two texts of a switch line, and its name.
    struct SwitchTexts
    {
        QString name;
        QString offText;
        QString onText;
    };

    // A selector line: its name and its position texts (empty ones allowed).
    struct SelectorTexts
    {
        QString name;
        QStringList positions;
    };

    struct ParseResult;

    QString header;
    // The header is exactly 4 characters long, so it carries a readback count
    // (and the load logs "num of readbacks: ").
    bool hasReadbackCount = false;

    int numPots = 0;
    int numSwitches = 0;
    int numMultiSwitches = 0;
    int numParameters = 0;
    int numReadbacks = 0;

    // The descriptor line of each control, unchanged.
    QStringList parameterLine;
    // The descriptor line of each readback, unchanged.
    QStringList readbackName;

    // Per control index (numParameters entries each).
    // Label text of the row: the whole knob line, the switch or button name,
    // the selector name.
    QStringList controlName;
    // The switch-section line of this index is a push button.
    QList<bool> isButton;
    // Switch state texts; empty for every other kind (buttons included).
    QStringList switchOffText;
    QStringList switchOnText;
    // Selector positions; 0 and empty for every other kind.
    QList<int> multiSwitchPositions;
    QList<QStringList> multiSwitchPositionTexts;

    Kind kind(int index) const;

    // Lines logged while the descriptor is loaded: the counts ("num of
    // readbacks: " only for a 4-character header), then each parameter line
    // and each readback line unchanged.
    QStringList loadLogLines() const;
    // Lines logged while the row of control `index` is built: a switch logs
    // its OFF then ON text; a selector logs the text after its first ";" and
    // then each position; knobs and buttons log nothing.
    QStringList rowLogLines(int index) const;

    // Parses the descriptor text. Lines end in CR LF or LF; the last one may
    // lack its line end. Lines after the declared ones are ignored. On
    // failure the result's error says what is wrong (without the effect's
    // name, which the caller adds).
    static ParseResult parse(const QByteArray &text);
    static ParseResult parse(const QString &text);

    // "0".."9" -> 0..9, "A".."F" -> 10..15; -1 for anything else (lower-case
    // letters included).
    static int hexDigitValue(QChar c);

    // Name before the first ":", OFF text between the first and second ":",
    // ON text after the second. No ":" gives the whole line for all three;
    // one ":" gives the text after it for both OFF and ON.
    static SwitchTexts splitSwitchLine(const QString &line);
    // A push button's name: the text before the first ":" (the whole line
    // when there is none).
    static QString buttonName(const QString &line);
    // Name before the first ";", then one position per ";" in the line.
    static SelectorTexts splitSelectorLine(const QString &line);
};

struct ControlDescriptor::ParseResult
{
    std::optional<ControlDescriptor> descriptor;
    QString error;

    bool ok() const { return descriptor.has_value(); }
};
