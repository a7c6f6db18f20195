// Showing the pedal's settings block (values, assignments, reverse flags,
// LEDs and mode) on the window's controls and tables.
#include "TformFXParameters.h"

#include "protocol/Communication.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/ToggleSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int NotAssigned = 255;

} // namespace

// Each parameter is a 4-byte big-endian field at offset 4 × i, and its value is the field's top 19
// bits. For example, bytes 00 80 00 00 give field 0x00800000, and shifting right by 13 gives 1024.
void TformFXParameters::update_FXParameters()
{
    const QList<quint8> &bytes = m_ctx.comm.receivedBytes;
    const int N = numParameters;
    parameterValues.resize(N);
    m_ctx.log.PrintLine(QString::number(bytes.size()));
    // value() reads a missing byte as 0: the block is never read past its end.
    for (int i = 0; i < N; ++i) {
        const quint32 field = quint32(bytes.value(4 * i)) << 24 | quint32(bytes.value(4 * i + 1)) << 16
            | quint32(bytes.value(4 * i + 2)) << 8 | quint32(bytes.value(4 * i + 3));
        parameterValues[i] = int(field >> 13);
    }
    setItems();
}

// Parameter indices lie in three runs: pots in [0, P), switches in [P, P+S) and multi-switches in
// [P+S, N). Push buttons are skipped because they hold no state to show.
void TformFXParameters::setItems()
{
    const int P = numPots;
    const int S = numSwitches;
    const int N = numParameters;
    for (int i = 0; i < P; ++i)
        if (trkPot[i])
            trkPot[i]->setValue(parameterValues.value(i));
    for (int i = P; i < P + S; ++i) {
        if (isButton[i] || !swParameter[i])
            continue;
        swParameter[i]->setOn(parameterValues.value(i) > 0);
        showSwitchState(i);
    }
    for (int i = P + S; i < N; ++i) {
        const int k = multiSwitchPositions[i];
        if (!cmbMultiSwitch[i] || k <= 0)
            continue;
        // With k = 3, step is 341. A value of 700 selects position 2, and 1023 divides to 3, which
        // is clamped to 2.
        const int step = 1024 / k;
        int p = parameterValues.value(i) / step;
        // Full scale (1023 or 1024) divides to one past the last position;
        // a field beyond the scale must not leave the selector blank either.
        if (p >= k)
            p = k - 1;
        cmbMultiSwitch[i]->setCurrentIndex(p);
    }
    if (m_main.btnRequest)
        m_main.btnRequest->setEnabled(true);
}

// After the 4N value bytes come N assignment bytes, then the bypass byte at base + 16 and the
// preset byte at base + 17. The readback LED bytes start at base + 18, whatever N is. Any byte
// past the block's end reads as NotAssigned.
void TformFXParameters::receive_assignments_from_device()
{
    const QList<quint8> &bytes = m_ctx.comm.receivedBytes;
    const int N = numParameters;
    const int base = 4 * N;
    auto byteAt = [&bytes](int offset) { return int(bytes.value(offset, NotAssigned)); };

    parameterAssignment.fill(NotAssigned);
    for (int i = 0; i < N; ++i) {
        const int b = byteAt(base + i);
        if (boxAssign[i])
            boxAssign[i]->setCurrentIndex(b == NotAssigned ? 12 : b);
        // The raw code is kept even when the list has no such item.
        parameterAssignment[i] = b;
    }

    const int bypassCode = byteAt(base + 16);
    if (boxAssignBypass)
        boxAssignBypass->setCurrentIndex(bypassCode == NotAssigned ? 3 : bypassCode - 8);
    const int presetCode = byteAt(base + 17);
    if (boxAssignPreset)
        boxAssignPreset->setCurrentIndex(presetCode == NotAssigned ? 3 : presetCode - 8);

    readbackLED.fill(NotAssigned);
    for (int r = 0; r < numReadbacks; ++r) {
        const int b = byteAt(base + 18 + r);
        if (boxAssignRdbcks[r])
            boxAssignRdbcks[r]->setCurrentIndex(b == NotAssigned ? 4 : b);
        readbackLED[r] = b;
    }
}

// There is one reverse byte per parameter, up to 16, starting at 4N + 22. A 1 checks the box and
// 255 clears it. Any other byte leaves both the box and the table as they were.
void TformFXParameters::receive_reverse_data_from_device()
{
    const QList<quint8> &bytes = m_ctx.comm.receivedBytes;
    const int base = 4 * numParameters + 22;
    for (int i = 0; i < 16 && i < numParameters; ++i) {
        const qsizetype offset = base + i;
        if (offset >= bytes.size())
            break;
        const int b = bytes.at(offset);
        if (b == 1) {
            if (chkReverse[i])
                chkReverse[i]->setChecked(true);
            reverseParameter[i] = 1;
        } else if (b == NotAssigned) {
            if (chkReverse[i])
                chkReverse[i]->setChecked(false);
            reverseParameter[i] = 0;
        }
    }
}

void TformFXParameters::receive_mode()
{
    const QList<quint8> &bytes = m_ctx.comm.receivedBytes;
    const int base = 4 * numParameters + 38;
    // The mode byte and the number byte after it must both lie inside the block. A mode other than
    // 0 or 1 is ignored.
    if (base + 1 >= bytes.size())
        return;
    const int mode = bytes.at(base);
    const int number = bytes.at(base + 1);
    if (mode == 1) {
        m_ctx.log.PrintLine(QStringLiteral("Mode: Bank"));
        m_main.SetBankMode();
        m_main.ShowPedalBank(number);
        m_ctx.log.PrintLine(QStringLiteral("Bank Num: ") + QString::number(number));
    } else if (mode == 0) {
        m_ctx.log.PrintLine(QStringLiteral("Mode: Preset"));
        m_main.SetPresetMode();
        m_ctx.log.PrintLine(QStringLiteral("Preset Num: ") + QString::number(number));
    }
}
