#pragma once

#include <QObject>
#include <QString>

// The main window's status line ("Status: "): where an upload stands, and
// short notes that need no box (the start-up version check that found no
// network, for instance).
class StatusLine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (m_text == text)
            return;
        m_text = text;
        emit textChanged(text);
    }

signals:
    void textChanged(const QString &text);

private:
    QString m_text = QStringLiteral("Status: ");
};
