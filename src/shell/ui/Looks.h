#pragma once

#include <QString>

class DiagnosticLog;
class SettingsFolder;
class UserDialogs;

// The looks: eight style sheets carried as resources STYLE_0 to STYLE_7, one
// applied to every window at once, the choice kept in "style.txt" in the
// maker's folder. The Look menu offers 0 to 6.
class Looks
{
public:
    static constexpr int OfferedLooks = 7;

    Looks(SettingsFolder &folder, DiagnosticLog &log, UserDialogs &dialogs);

    // Applies look n; false (the current look stays) when there is none.
    bool apply(int n);
    // The Look menu: applies the look and remembers it.
    void choose(int n);
    // At start: the remembered look, or look 0.
    void loadSaved();
    int applied() const { return m_applied; }

private:
    QString styleFilePath() const;

    SettingsFolder &m_folder;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    int m_applied = -1;
};
