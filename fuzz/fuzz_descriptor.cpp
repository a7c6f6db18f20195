// An effect's control descriptor ("_ctrls" resource).
#include "FuzzCheck.h"
#include "editor/ControlDescriptor.h"

#include <QByteArray>

namespace {

// Checks that a parsed descriptor's counts agree with each other and with its limits: the
// parameters are the pots, switches and multi-switches together, with at least one pot.
void checkDescriptor(const ControlDescriptor &d)
{
    FUZZ_CHECK(d.numPots >= 1);
    FUZZ_CHECK(d.numParameters == d.numPots + d.numSwitches + d.numMultiSwitches);
    FUZZ_CHECK(d.numParameters <= ControlDescriptor::MaxControls);
    FUZZ_CHECK(d.numReadbacks >= 0 && d.numReadbacks <= ControlDescriptor::MaxReadbacks);
    FUZZ_CHECK(d.parameterLine.size() == d.numParameters);
    FUZZ_CHECK(d.readbackName.size() == d.numReadbacks);
    // Every per-control list covers every control, so the window's tables
    // can index them all.
    FUZZ_CHECK(d.controlName.size() == d.numParameters);
    FUZZ_CHECK(d.isButton.size() == d.numParameters);
    FUZZ_CHECK(d.switchOffText.size() == d.numParameters);
    FUZZ_CHECK(d.switchOnText.size() == d.numParameters);
    FUZZ_CHECK(d.multiSwitchPositions.size() == d.numParameters);
    FUZZ_CHECK(d.multiSwitchPositionTexts.size() == d.numParameters);

    for (int i = 0; i < d.numParameters; ++i) {
        const ControlDescriptor::Kind k = d.kind(i);
        // A control's position count equals its number of position texts; it is a Selector exactly
        // when it has positions, and a Button exactly when isButton is set.
        FUZZ_CHECK(d.multiSwitchPositions[i] == d.multiSwitchPositionTexts[i].size());
        FUZZ_CHECK(d.multiSwitchPositions[i] <= ControlDescriptor::MaxSelectorPositions);
        FUZZ_CHECK((k == ControlDescriptor::Kind::Selector) == (d.multiSwitchPositions[i] > 0));
        FUZZ_CHECK((k == ControlDescriptor::Kind::Button) == d.isButton[i]);
    }
    // Also asks for one row below and one above the controls, so out-of-range rows are exercised;
    // the result is not checked.
    for (int i = -1; i <= d.numParameters; ++i)
        d.rowLogLines(i);
    // Three lines, one more with a readback count, then one per parameter and per readback: 2
    // pots, 1 switch and 2 readbacks with a count give 3+1+3+2 = 9.
    FUZZ_CHECK(d.loadLogLines().size() == 3 + (d.hasReadbackCount ? 1 : 0) + d.numParameters + d.numReadbacks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData wraps the fuzzer's buffer without copying it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ControlDescriptor::ParseResult result = ControlDescriptor::parse(bytes);
    // A parse either succeeds with no error text or fails with some.
    FUZZ_CHECK(result.ok() == result.error.isEmpty());
    if (result.ok())
        checkDescriptor(*result.descriptor);

    // The line helpers on the text as one line.
    const QString line = QString::fromUtf8(bytes);
    const ControlDescriptor::SwitchTexts sw = ControlDescriptor::splitSwitchLine(line);
    FUZZ_CHECK(sw.name.size() <= line.size());
    FUZZ_CHECK(ControlDescriptor::buttonName(line).size() <= line.size());
    const ControlDescriptor::SelectorTexts sel = ControlDescriptor::splitSelectorLine(line);
    // A selector line yields one position per ';' in it.
    FUZZ_CHECK(sel.positions.size() == line.count(u';'));
    if (!line.isEmpty())
        ControlDescriptor::hexDigitValue(line.front());
    return 0;
}
