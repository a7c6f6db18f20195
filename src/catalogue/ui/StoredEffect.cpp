// Identification of the effect stored on the pedal, the firmware gate, and
// showing the stored effect with its category and row selected.
#include "shell/ui/TformMain.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "catalogue/StoredEffectAnswer.h"
#include "editor/ui/TformFXParameters.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"

#include <optional>

namespace {

// Wraps a parse error in the message for the user, asking them to try the query again.
QString unreadableAnswer(const QString &why)
{
    return QStringLiteral("The pedal's answer could not be read (") + why
        + QStringLiteral("). Try Get FX Stored on Pedal again.");
}

} // namespace

void TformMain::btnOpenEffectClick()
{
    getEffectFromPedal();
    // Re-enabled after every outcome, including the one where checkEffectReply disables it.
    btnOpenEffect->setEnabled(true);
}

void TformMain::getEffectFromPedal()
{
    // The read pump would otherwise take the answer away.
    stopPedalEvents();
    PedalCommand query = PedalCommands::storedEffectQuery();
    // The command's pause is taken out and waited here instead, while the button is disabled.
    const int answerMs = query.pauseAfterMs;
    query.pauseAfterMs = 0;
    m_ctx.comm.send(query);
    btnOpenEffect->setEnabled(false);
    m_ctx.clock.sleepMs(answerMs);
    btnOpenEffect->setEnabled(true);

    // Waits at most PedalReplyMs for the text answer.
    const Communication::TextReply reply = m_ctx.comm.ReceiveTextReply(WaitLimits::PedalReplyMs);
    if (reply.status != Communication::ReplyStatus::Ok) {
        m_ctx.dialogs.information(reply.status == Communication::ReplyStatus::TimedOut
                ? QStringLiteral("The pedal did not answer. Check the cable and try "
                                 "Get FX Stored on Pedal again.")
                : QStringLiteral("The pedal could not be read. Check the cable, then "
                                 "link again with Scan and Link."));
        // Each early return restarts the read pump, except after a failed checkEffectReply.
        Timer_USB_read->start();
        return;
    }

    // A garbled answer stops here, before anything is recorded from it, and
    // leaves the editor as it was.
    const StoredEffectAnswer::ParseResult parsed = StoredEffectAnswer::parse(reply.text);
    // checkEffectReply parses the same text again; only this call logs the error.
    if (!parsed.ok()) {
        m_ctx.log.PrintLine(QStringLiteral("unreadable effect answer: ") + parsed.error);
        m_ctx.dialogs.information(unreadableAnswer(parsed.error));
        Timer_USB_read->start();
        return;
    }

    if (!checkEffectReply(reply.text)) {
        btnRequest->setEnabled(false);
        btnOpenEffect->setEnabled(false);
        return;
    }
    if (!getEffectNameFromList()) {
        Timer_USB_read->start();
        return;
    }
    showStoredEffect(ShowVariant::Identification);
}

bool TformMain::checkEffectReply(const QByteArray &reply)
{
    RunState &s = m_ctx.state;
    const StoredEffectAnswer::ParseResult parsed = StoredEffectAnswer::parse(reply);
    if (!parsed.ok()) {
        m_ctx.dialogs.information(unreadableAnswer(parsed.error));
        return false;
    }
    const StoredEffectAnswer &r = *parsed.answer;

    // The pedal reports 255/255 for an empty store and 0/0 after an erase;
    // the test is on the text exactly as it came.
    const bool noEffect = (r.lines[0] == "255" && r.lines[1] == "255") || (r.lines[0] == "0" && r.lines[1] == "0");
    // An empty store still records the number, version and firmware and runs the firmware check
    // below; it only turns the result false at the end.
    if (noEffect)
        m_ctx.dialogs.information(QStringLiteral("No effect found on pedal"));

    s.storedEffectNumber = int(r.number);
    s.storedEffectVersion = int(r.version);
    s.firmwareVersion = r.firmware;

    m_ctx.log.PrintLine(QStringLiteral("effect number DEC: ") + QString::number(r.number));
    m_ctx.log.PrintLine(
        QStringLiteral("effect number HEX: ") + QStringLiteral("%1").arg(r.number, 8, 16, QLatin1Char('0')).toUpper());
    m_ctx.log.PrintLine(QStringLiteral("effect version: ") + QString::number(r.version));
    m_ctx.log.PrintLine(QStringLiteral("firmware version: ") + QString::number(r.firmware));

    const QString firmwareText = QStringLiteral("Firmware Version: ") + QString::number(r.firmware);
    lblFirmwareVersion->setText(firmwareText);
    menuFirmwareVersion->setText(firmwareText);

    // Firmware below the required version closes the parameter window and disables the editor,
    // returning false even when an effect is stored.
    if (s.firmwareVersion < s.requiredFirmwareVersion) {
        if (m_windows.fxParameters && m_windows.fxParameters->isVisible())
            m_windows.fxParameters->closeWindow();
        m_ctx.dialogs.information(QStringLiteral("A firmware upgrade is required. Upgrade to Firmware ")
            + QString::number(s.requiredFirmwareVersion));
        EnableEditorObjects(false);
        return false;
    }
    EnableEditorObjects(true);
    // True only when the firmware suffices and the pedal holds an effect.
    return !noEffect;
}

bool TformMain::getEffectNameFromList()
{
    RunState &s = m_ctx.state;
    Catalogue &cat = m_ctx.catalogue;
    // Replaces resourceLines, which held the category list until now.
    if (!cat.read_file_from_stream(QStringLiteral("effect_list")))
        return false;
    const int n = s.storedEffectNumber;
    // The number comes from the pedal, so it is checked against the list before indexing.
    if (n < 0 || n >= cat.resourceLines.size()) {
        m_ctx.log.PrintLine(QStringLiteral("effect number not in the effect list: ") + QString::number(n));
        m_ctx.dialogs.information(QStringLiteral("The pedal holds effect number ") + QString::number(n)
            + QStringLiteral(", which this editor does not know. "
                             "Upload an effect from the list, or update the editor."));
        return false;
    }
    const QString line = cat.resourceLines.at(n);
    m_ctx.log.PrintLine(line);
    // Text after the first colon, as effectNameForNumber does: "7:Gain" gives "Gain".
    s.storedEffectName = line.mid(line.indexOf(QLatin1Char(':')) + 1);
    m_ctx.log.PrintLine(QStringLiteral("effetto ottenuto dalla lista: ") + s.storedEffectName);
    // With the selected name equal to the stored one, an effect click on this row keeps Request
    // enabled.
    s.selectedEffectName = s.storedEffectName;
    s.storedEffectSelected = true;
    btnRequest->setEnabled(true);
    btnRequest->setFocus();
    return true;
}

void TformMain::showStoredEffect(ShowVariant variant)
{
    RunState &s = m_ctx.state;
    Catalogue &cat = m_ctx.catalogue;

    // The title carries the version, e.g. "Gain v3"; shown is false when no window came up.
    const bool shown
        = showParameterWindow(s.storedEffectName + QStringLiteral(" v") + QString::number(s.storedEffectVersion));
    // The controls wait for the settings request to fill them.
    if (shown && m_windows.fxParameters)
        m_windows.fxParameters->EnableDisableControls(false);
    btnRequest->setEnabled(true);

    const QStringList categories = Catalogue::categoryNames();
    bool found = false;
    // Each category list is loaded into resourceLines in turn until one holds the stored name; the
    // first match wins.
    for (int c = 0; c < categories.size() && !found; ++c) {
        lstEffects->clear();
        // Not lowered like categoryResourceName, but ResourceStore upper-cases every name, so both
        // reach the same resource.
        const QString listName = format_resource_name(categories.at(c));
        cat.read_file_from_stream(listName);
        if (!search_effect_name(c))
            continue;
        cat.read_file_from_stream(listName);
        get_effects_name();
        // The row is chosen while the list is still empty; select it now
        // that it is there.
        const QList<QListWidgetItem *> rows
            = lstEffects->findItems(s.storedEffectName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!rows.isEmpty())
            lstEffects->setCurrentItem(rows.first());
        found = true;
    }
    // When no list holds the name, neither timer is started here.
    if (!found)
        return;

    // Without a parameter window there is nothing the settings could fill.
    if (variant == ShowVariant::Identification) {
        // Identification restarts the read pump and requests at once; the other variant leaves the
        // request to TimerAutoRequest.
        Timer_USB_read->start();
        if (shown)
            doAutomaticRequest();
    } else if (shown) {
        TimerAutoRequest->start();
    }
}

bool TformMain::search_effect_name(int catNumber)
{
    const QString &name = m_ctx.state.storedEffectName;
    const QStringList &lines = m_ctx.catalogue.resourceLines;
    for (int i = 0; i < lines.size(); ++i) {
        // Exact, case-sensitive comparison with whole lines of the current category list.
        if (lines.at(i) == name) {
            lstCategory->setCurrentRow(catNumber);
            lstEffects->setCurrentRow(i);
            return true;
        }
    }
    return false;
}
