#include "EffectBrowser.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/UserDialogs.h"
#include "editor/ParameterModel.h"
#include "ir/ImpulseResponseLoader.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

namespace {

constexpr int ImpulseResponseCategory = 5;

const char *const ImpulseResponseHelp = QT_TRANSLATE_NOOP("EffectBrowser",
    "How to load an impulse response:\r\n"
    "1) Select an IR load algorithm in Impulse Response category\r\n"
    "2) Go to File and click Load IR, choose the desired WAV file\r\n"
    "3) Click UPLOAD SELECTED EFFECT button\r\n"
    "Works best with 48kHz sampling rate at a bitrate of 24 or 32 bit");

} // namespace

EffectBrowser::EffectBrowser(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters,
    PedalSettings &settings, ImpulseResponseLoader &impulseResponses, DiagnosticLog &log, UserDialogs &dialogs,
    EditorActions &actions, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_parameters(parameters)
    , m_settings(settings)
    , m_impulseResponses(impulseResponses)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
{
}

int EffectBrowser::rowOf(const QString &effect) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).name == effect)
            return i;
    return -1;
}

void EffectBrowser::createCategories()
{
    m_categories = Catalogue::categoryNames();
    emit categoriesChanged();
}

void EffectBrowser::setCurrentCategory(int category)
{
    if (m_currentCategory == category)
        return;
    m_currentCategory = category;
    emit currentCategoryChanged(category);
}

void EffectBrowser::setCurrentRow(int row)
{
    if (m_currentRow == row)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

void EffectBrowser::clickCategory(int category)
{
    if (category < 0 || category >= m_categories.size())
        return;
    setCurrentCategory(category);
    m_rows.clear();
    setCurrentRow(-1);
    // A list that cannot be loaded is reported by the catalogue; the effect
    // list is then filled from what was loaded before.
    m_catalogue.read_file_from_stream(Catalogue::categoryResourceName(category));
    fillEffectList();
    m_session.state().setCurrentCategory(m_categories.at(category));
    if (category == ImpulseResponseCategory)
        m_dialogs.information(tr(ImpulseResponseHelp));
    else
        m_actions.enable(EditorActions::GetStoredEffect);
}

void EffectBrowser::fillEffectList()
{
    // The size probe loads into the other line list, but walk a copy anyway:
    // the rows must follow the category list as it was when the walk began.
    const QStringList names = m_catalogue.resourceLines;
    for (const QString &name : names) {
        Row row { name, true };
        if (m_session.state().bankMode()) {
            // An FX bank holds at most 5440 bytes; larger effects are shown
            // but cannot be chosen, nor can one whose image does not load
            // (its error was shown).
            const int size = m_catalogue.get_effect_size(name);
            if (size < 0 || Catalogue::exceedsBankLimit(size)) {
                if (size >= 0)
                    m_log.printLine(QStringLiteral("size of ") + name + QStringLiteral(" exceeds 5440 bytes"));
                row.enabled = false;
            }
        }
        m_rows.append(row);
    }
    emit rowsChanged();
}

void EffectBrowser::moveUp()
{
    m_log.printLine(QStringLiteral("arrow up pressed"));
    if (m_currentRow > 0)
        setCurrentRow(m_currentRow - 1);
}

void EffectBrowser::moveDown()
{
    m_log.printLine(QStringLiteral("arrow down pressed"));
    if (m_currentRow < m_rows.size() - 1)
        setCurrentRow(m_currentRow + 1);
}

void EffectBrowser::clearSelection()
{
    setCurrentCategory(-1);
    m_rows.clear();
    setCurrentRow(-1);
    emit rowsChanged();
    m_session.state().setSelectedEffectName(QString());
}

void EffectBrowser::clickEffect(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    RunState &s = m_session.state();

    // Live mode would play every step of the new effect's settings, so it
    // goes off before anything else.
    if (m_settings.isLiveOn() && s.pedalLinked())
        m_settings.switchLiveOff();
    m_actions.disable(EditorActions::LiveGroup);

    if (s.bankMode() && !m_rows.at(row).enabled) {
        if (m_parameters.isOpen())
            m_parameters.close();
        m_dialogs.information(tr("This effect is not available in Bank Mode"));
        m_actions.disable(EditorActions::Upload);
        m_actions.disable(EditorActions::StoreSettings);
        return;
    }

    setCurrentRow(row);
    m_log.printLine(QStringLiteral("efx index :") + QString::number(row));
    s.setSelectedEffectName(m_rows.at(row).name);
    m_log.printLine(QStringLiteral("selected effect name: ") + s.selectedEffectName());

    // A merged impulse response belongs to the effect it was built for; it
    // must never be uploaded as part of another one.
    m_impulseResponses.discardUnless(s.selectedEffectName());

    if (!s.selectedEffectName().isEmpty())
        m_actions.enable(EditorActions::EffectInfo);

    if (s.selectedEffectName() == s.storedEffectName()) {
        s.setStoredEffectSelected(true);
        m_actions.enable(EditorActions::Request);
    } else {
        s.setStoredEffectSelected(false);
        m_actions.disable(EditorActions::Request);
        m_actions.disable(EditorActions::Assign);
        m_actions.disable(EditorActions::StoreSettings);
    }

    m_parameters.open(s.selectedEffectName(), s.selectedEffectName());
    // Closing the old window disabled Request; the stored effect's settings
    // can still be requested.
    if (s.storedEffectSelected())
        m_actions.enable(EditorActions::Request);

    m_actions.setEnabled(EditorActions::LoadIR, s.currentCategory() == QLatin1String("Impulse Response"));
    m_actions.enable(EditorActions::GetStoredEffect);
    m_actions.enable(EditorActions::Upload);
    emit effectChosen(s.selectedEffectName());
}

bool EffectBrowser::selectStoredEffect(const QString &name)
{
    const QStringList categories = Catalogue::categoryNames();
    for (int c = 0; c < categories.size(); ++c) {
        m_rows.clear();
        setCurrentRow(-1);
        emit rowsChanged();
        const QString listName = format_resource_name(categories.at(c));
        m_catalogue.read_file_from_stream(listName);
        const int row = int(m_catalogue.resourceLines.indexOf(name));
        if (row < 0)
            continue;
        // The category is selected, not clicked: the upload and Load IR keep
        // following the category the user last clicked.
        setCurrentCategory(c);
        m_catalogue.read_file_from_stream(listName);
        fillEffectList();
        setCurrentRow(row);
        return true;
    }
    return false;
}
