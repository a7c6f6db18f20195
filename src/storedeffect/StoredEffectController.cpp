/*
 * Finds out which effect the pedal holds and brings the editor into line with it. identify() stops
 * unsolicited reading, sends the stored-effect query, waits the command's pause and reads a text
 * reply. The reply's number, version and firmware are stored in the session's RunState and
 * announced by signal, and the number is looked up in the effect_list resource to name the effect.
 * The named effect is opened in the parameter window and selected in the browser, and its settings
 * are requested when both succeed. getEffectFromPedal() runs identify() in a fresh exchange and
 * reports the outcome on the status line.
 */
#include "StoredEffectController.h"

#include "browsing/EffectBrowser.h"
#include "catalogue/Catalogue.h"
#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "editor/EditorObjects.h"
#include "editor/ParameterModel.h"
#include "protocol/PedalCommands.h"
#include "protocol/StoredEffectAnswer.h"
#include "protocol/WaitLimits.h"
#include "session/TextReply.h"
#include "settings/PedalSettings.h"

#include <QCoreApplication>

namespace {

QString unreadableAnswer(const QString &why)
{
    // The parser's reason is placed between the two translated halves, inside the parentheses.
    return QCoreApplication::translate("StoredEffectController", "The pedal's answer could not be read (") + why
        + QCoreApplication::translate("StoredEffectController", "). Try Get FX Stored on Pedal again.");
}

} // namespace

StoredEffectController::StoredEffectController(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters,
    EffectBrowser &browser, PedalSettings &settings, DiagnosticLog &log, UserDialogs &dialogs, EditorActions &actions,
    StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_parameters(parameters)
    , m_browser(browser)
    , m_settings(settings)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_status(status)
{
}

void StoredEffectController::enableEditorObjects(bool enabled)
{
    ::enableEditorObjects(m_actions, m_parameters, enabled);
}

QCoro::Task<> StoredEffectController::getEffectFromPedal()
{
    // A false exchange means none could be begun, and nothing is changed.
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    co_await identify(exchange);
    // After a shutdown during the question, neither the actions nor the status line are touched.
    if (m_session.isShutDown())
        co_return;
    m_actions.enable(EditorActions::GetStoredEffect);
    // m_identified is set by identify() only once the effect was named from the list.
    m_status.setText(m_identified ? tr("Status: stored effect read") : tr("Status: reading effect failed"));
}

QCoro::Task<> StoredEffectController::identify(Exchange &exchange)
{
    m_identified = false;
    // Nothing the pedal sends on its own is read until the answer is in.
    m_session.setListening(false);
    const PedalCommand query = PedalCommands::storedEffectQuery();
    exchange.writeCommand(query);
    m_actions.disable(EditorActions::GetStoredEffect);
    // An abort during the pause ends identification at once.
    const WaitStatus paused = co_await exchange.pause(query.pauseAfterMs);
    if (isAbort(paused))
        co_return;
    m_actions.enable(EditorActions::GetStoredEffect);

    const TextReply reply
        = co_await receiveTextReply(exchange, m_log, m_session.state().firmwareUpgradeMode(), WaitLimits::PedalReplyMs);
    if (isAbort(reply.status))
        co_return;
    // A timeout and any other failure get different advice, and listening is switched back on in
    // both cases.
    if (reply.status != WaitStatus::Ok) {
        m_dialogs.information(reply.status == WaitStatus::TimedOut
                ? tr("The pedal did not answer. Check the cable and try "
                     "Get FX Stored on Pedal again.")
                : tr("The pedal could not be read. Check the cable, then "
                     "link again with Scan and Link."));
        m_session.setListening(true);
        co_return;
    }

    // A garbled answer stops here, before anything is recorded from it, and
    // leaves the editor as it was.
    const StoredEffectAnswer::ParseResult parsed = StoredEffectAnswer::parse(reply.text);
    if (!parsed.ok()) {
        m_log.printLine(QStringLiteral("unreadable effect answer: ") + parsed.error);
        m_dialogs.information(unreadableAnswer(parsed.error));
        m_session.setListening(true);
        co_return;
    }
    // False covers both an empty store and a firmware that is too old; in both cases the Request
    // and Get actions end up disabled.
    if (!checkEffectReply(reply.text)) {
        m_actions.disable(EditorActions::Request);
        m_actions.disable(EditorActions::GetStoredEffect);
        co_return;
    }
    if (!getEffectNameFromList()) {
        m_session.setListening(true);
        co_return;
    }
    m_identified = true;
    const Shown shown = showStoredEffect();
    // The settings are requested only when the browser could select the effect and the parameter
    // window opened.
    if (!shown.inCategory)
        co_return;
    m_session.setListening(true);
    if (shown.window)
        co_await m_settings.requestWithin(exchange);
}

bool StoredEffectController::checkEffectReply(const QByteArray &reply)
{
    RunState &s = m_session.state();
    const StoredEffectAnswer::ParseResult parsed = StoredEffectAnswer::parse(reply);
    if (!parsed.ok()) {
        m_dialogs.information(unreadableAnswer(parsed.error));
        return false;
    }
    const StoredEffectAnswer &r = *parsed.answer;

    // The pedal reports 255/255 for an empty store and 0/0 after an erase;
    // the test is on the text exactly as it came.
    const bool noEffect = (r.lines[0] == "255" && r.lines[1] == "255") || (r.lines[0] == "0" && r.lines[1] == "0");
    if (noEffect)
        m_dialogs.information(tr("No effect found on pedal"));

    // These values are recorded even for an empty store, before the firmware check.
    s.setStoredEffectNumber(int(r.number));
    s.setStoredEffectVersion(int(r.version));
    s.setFirmwareVersion(r.firmware);

    m_log.printLine(QStringLiteral("effect number DEC: ") + QString::number(r.number));
    // The number is printed as eight upper-case hex digits: 255 gives 000000FF.
    m_log.printLine(
        QStringLiteral("effect number HEX: ") + QStringLiteral("%1").arg(r.number, 8, 16, QLatin1Char('0')).toUpper());
    m_log.printLine(QStringLiteral("effect version: ") + QString::number(r.version));
    m_log.printLine(QStringLiteral("firmware version: ") + QString::number(r.firmware));

    m_firmwareText = tr("Firmware Version: ") + QString::number(r.firmware);
    emit firmwareTextChanged(m_firmwareText);
    emit effectAnswered(int(r.number), int(r.version), r.firmware);

    // A firmware older than the required version closes an open parameter window and disables the
    // editor's controls.
    if (s.firmwareVersion() < s.requiredFirmwareVersion()) {
        if (m_parameters.isOpen())
            m_parameters.close();
        m_dialogs.information(
            tr("A firmware upgrade is required. Upgrade to Firmware ") + QString::number(s.requiredFirmwareVersion()));
        enableEditorObjects(false);
        return false;
    }
    enableEditorObjects(true);
    // The firmware is good enough here, so only an empty store makes the reply unusable.
    return !noEffect;
}

bool StoredEffectController::getEffectNameFromList()
{
    RunState &s = m_session.state();
    if (!m_catalogue.read_file_from_stream(QStringLiteral("effect_list")))
        return false;
    const int n = s.storedEffectNumber();
    // The effect number indexes the list's lines directly, so it must lie within them.
    if (n < 0 || n >= m_catalogue.resourceLines.size()) {
        m_log.printLine(QStringLiteral("effect number not in the effect list: ") + QString::number(n));
        m_dialogs.information(tr("The pedal holds effect number ") + QString::number(n)
            + tr(", which this editor does not know. "
                 "Upload an effect from the list, or update the editor."));
        return false;
    }
    const QString line = m_catalogue.resourceLines.at(n);
    m_log.printLine(line);
    // The name is what follows the first colon: "12:Reverb" gives "Reverb". A line without a colon
    // is kept whole, since indexOf returns -1.
    s.setStoredEffectName(line.mid(line.indexOf(QLatin1Char(':')) + 1));
    m_log.printLine(QStringLiteral("effetto ottenuto dalla lista: ") + s.storedEffectName());
    s.setSelectedEffectName(s.storedEffectName());
    s.setStoredEffectSelected(true);
    m_actions.enable(EditorActions::Request);
    m_actions.focus(EditorActions::Request);
    return true;
}

void StoredEffectController::showEffectFromPedalList(int number)
{
    RunState &s = m_session.state();
    // This path uses the catalogue's lookup by number rather than reading effect_list by index.
    const std::optional<QString> name = m_catalogue.effectNameForNumber(number);
    if (!name) {
        m_dialogs.information(tr("The pedal reports effect number %1, which is not in the effect list.").arg(number));
        return;
    }
    s.setStoredEffectName(*name);
    m_log.printLine(QStringLiteral("effect from list: ") + *name);
    s.setSelectedEffectName(*name);
    s.setStoredEffectSelected(true);
    m_actions.enable(EditorActions::Request);
    m_actions.focus(EditorActions::Request);
    // The settings follow two seconds later, once the pedal has settled.
    const Shown shown = showStoredEffect();
    // Unlike identify(), no exchange is open here, so the request is scheduled instead of awaited.
    if (shown.inCategory && shown.window)
        m_settings.scheduleAutomaticRequest();
}

StoredEffectController::Shown StoredEffectController::showStoredEffect()
{
    const RunState &s = m_session.state();
    // The window title joins the name and version, for example "Reverb v3".
    const bool shown = m_parameters.open(
        s.selectedEffectName(), s.storedEffectName() + QStringLiteral(" v") + QString::number(s.storedEffectVersion()));
    // The controls wait for the settings request to fill them.
    if (shown)
        m_parameters.setControlsEnabled(false);
    m_actions.enable(EditorActions::Request);
    // The browser selection and the window's opening are reported separately so callers can
    // require both.
    return Shown { m_browser.selectStoredEffect(s.storedEffectName()), shown };
}
