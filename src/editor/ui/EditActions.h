#pragma once

#include "editor/EditHistory.h"

#include <QObject>
#include <QUndoCommand>
#include <QUndoStack>

class QAction;
class QMenu;
class QWidget;
class StoredSound;

// One step of the editor's history on the undo stack. The change has been
// made when it is pushed, so its first redo does nothing; later ones, and
// every undo, send the values through the controls.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(EditHistory &history, const EditStep &step);

    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

    const EditStep &step() const { return m_step; }

private:
    EditHistory &m_history;
    EditStep m_step;
    bool m_done = true;
};

// The Edit menu: Undo and Redo (Ctrl+Z, Ctrl+Shift+Z) over a QUndoStack of
// the history's steps, with their texts ("Undo Feedback 512 → 700"),
// "Compare" and "Revert to Stored". The undo stack is QtGui's, so it lives
// here rather than in the widget-free core, which records the steps and
// applies them. The same actions work in every window they are added to.
class EditActions : public QObject
{
    Q_OBJECT
public:
    EditActions(EditHistory &history, StoredSound &sound, QObject *parent = nullptr);

    QUndoStack &stack() { return m_stack; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *compareAction() const { return m_compare; }
    QAction *revertAction() const { return m_revert; }

    // The "Edit" menu (object name "menuEdit") with the four actions.
    QMenu *createMenu(QWidget *parent);
    // Undo and Redo by their keys in a window without the menu.
    void addShortcutsTo(QWidget *window);

private:
    void showState();

    EditHistory &m_history;
    StoredSound &m_sound;
    QUndoStack m_stack;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_compare = nullptr;
    QAction *m_revert = nullptr;
};
