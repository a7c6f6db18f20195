#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Catalogue;
class DiagnosticLog;
class EditorActions;
class ImpulseResponseLoader;
class ParameterModel;
class PedalSession;
class PedalSettings;
class UserDialogs;

// The two lists of the main window: the seven categories, and the effects of
// the category clicked. Clicking an effect selects it and opens its parameter
// window; in FX bank mode an effect too large for a bank is shown but cannot
// be chosen.
class EffectBrowser : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString name;
        bool enabled = true;
    };

    EffectBrowser(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters, PedalSettings &settings,
        ImpulseResponseLoader &impulseResponses, DiagnosticLog &log, UserDialogs &dialogs, EditorActions &actions,
        QObject *parent = nullptr);

    QStringList categories() const { return m_categories; }
    int currentCategory() const { return m_currentCategory; }
    QList<Row> rows() const { return m_rows; }
    int currentRow() const { return m_currentRow; }
    int rowOf(const QString &effect) const;

    // Fills the category list (once, at start).
    void createCategories();
    // A category's click: the effect list is filled from its list.
    void clickCategory(int category);
    // An effect's click.
    void clickEffect(int row);
    // Up and Down in the effect list move the selection only.
    void moveUp();
    void moveDown();
    // The selection moved in the list without a click (keys, code).
    void setCurrentRow(int row);
    // No category, no effect rows, no selected effect (FX bank mode chosen).
    void clearSelection();
    // Looks for the stored effect in every category; when found, selects the
    // category and fills the effect list with its row selected. False when
    // no category holds it (the effect list is then empty).
    bool selectStoredEffect(const QString &name);

signals:
    void categoriesChanged();
    void currentCategoryChanged(int category);
    void rowsChanged();
    void currentRowChanged(int row);
    // An accepted effect click: the information window, when open, follows.
    void effectChosen(const QString &name);

private:
    void fillEffectList();
    void setCurrentCategory(int category);

    PedalSession &m_session;
    Catalogue &m_catalogue;
    ParameterModel &m_parameters;
    PedalSettings &m_settings;
    ImpulseResponseLoader &m_impulseResponses;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;

    QStringList m_categories;
    int m_currentCategory = -1;
    QList<Row> m_rows;
    int m_currentRow = -1;
};
