/*
 * Wraps the editor history's steps as QUndoCommands and provides the Edit menu's actions. A step
 * is recorded after its change is made, so its command skips the first redo; later redos and every
 * undo apply the step through the history. Consecutive steps with the same nonzero gesture merge
 * into one command, and a merged step that changes nothing is marked obsolete. Changes to the undo
 * stack and changed() from StoredSound both lead to showState(), which refreshes the texts and
 * enabled states of the actions.
 */
#include "EditActions.h"

#include "editor/StoredSound.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

// --- EditCommand

EditCommand::EditCommand(EditHistory &history, const EditStep &step)
    : m_history(history)
    , m_step(step)
{
    setText(step.text);
}

bool EditCommand::mergeWith(const QUndoCommand *other)
{
    // QUndoStack calls mergeWith() only for commands with the same id(), and every EditCommand
    // returns 1.
    const auto *later = static_cast<const EditCommand *>(other);
    // Gesture 0 never merges; steps merge only when they share a gesture.
    if (m_step.gesture == 0 || later->m_step.gesture != m_step.gesture)
        return false;
    m_step = m_history.merged(m_step, later->m_step);
    setText(m_step.text);
    // A knob dragged back where it was leaves nothing to undo.
    setObsolete(EditHistory::changesNothing(m_step));
    return true;
}

void EditCommand::undo()
{
    // Clearing the flag makes the next redo apply the step again.
    m_done = false;
    m_history.apply(m_step, false);
}

void EditCommand::redo()
{
    // Pushed after the change was made.
    if (m_done)
        return;
    m_done = true;
    m_history.apply(m_step, true);
}

// --- EditActions

EditActions::EditActions(EditHistory &history, StoredSound &sound, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_sound(sound)
{
    m_undo = new QAction(QStringLiteral("Undo"), this);
    m_undo->setObjectName(QStringLiteral("menuUndo"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = new QAction(QStringLiteral("Redo"), this);
    m_redo->setObjectName(QStringLiteral("menuRedo"));
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_compare = new QAction(QStringLiteral("Compare"), this);
    m_compare->setObjectName(QStringLiteral("menuCompare"));
    m_compare->setCheckable(true);
    m_revert = new QAction(QStringLiteral("Revert to Stored"), this);
    m_revert->setObjectName(QStringLiteral("menuRevertToStored"));

    connect(m_undo, &QAction::triggered, this, [this] {
        // Undo and redo are skipped while the history cannot apply a step, and the stack index
        // stays where it is.
        if (m_stack.canUndo() && m_history.canApply())
            m_stack.undo();
    });
    connect(m_redo, &QAction::triggered, this, [this] {
        if (m_stack.canRedo() && m_history.canApply())
            m_stack.redo();
    });
    connect(m_compare, &QAction::triggered, this, [this] {
        m_sound.toggleCompare();
        showState();
    });
    // The returned task is not kept, so the revert runs on its own; the stack is not touched.
    connect(m_revert, &QAction::triggered, this, [this] { m_sound.revertToStored(); });

    connect(&m_history, &EditHistory::recorded, this,
        [this](const EditStep &step) { m_stack.push(new EditCommand(m_history, step)); });
    // A reset baseline makes every earlier step meaningless, so the whole stack is cleared.
    connect(&m_history, &EditHistory::baselineReset, &m_stack, &QUndoStack::clear);
    connect(&m_stack, &QUndoStack::indexChanged, this, &EditActions::showState);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &EditActions::showState);
    connect(&m_stack, &QUndoStack::undoTextChanged, this, &EditActions::showState);
    connect(&m_stack, &QUndoStack::redoTextChanged, this, &EditActions::showState);
    connect(&m_sound, &StoredSound::changed, this, &EditActions::showState);
    showState();
}

void EditActions::showState()
{
    const QString undoText = m_stack.canUndo() ? m_stack.undoText() : QString();
    const QString redoText = m_stack.canRedo() ? m_stack.redoText() : QString();
    m_undo->setText(undoText.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undoText);
    m_redo->setText(redoText.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redoText);
    m_undo->setEnabled(m_stack.canUndo());
    m_redo->setEnabled(m_stack.canRedo());
    m_compare->setEnabled(m_sound.canCompare());
    m_compare->setChecked(m_sound.isComparing());
    // Revert stays enabled while comparing, even when the edits match the store.
    m_revert->setEnabled(m_sound.windowShowsPedal() && (m_sound.hasUnstoredChanges() || m_sound.isComparing()));
}

QMenu *EditActions::createMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Edit"), parent);
    menu->setObjectName(QStringLiteral("menuEdit"));
    menu->addAction(m_undo);
    menu->addAction(m_redo);
    menu->addSeparator();
    menu->addAction(m_compare);
    menu->addAction(m_revert);
    return menu;
}

void EditActions::addShortcutsTo(QWidget *window)
{
    // Adding the actions to the window makes their shortcuts work there without the menu.
    window->addAction(m_undo);
    window->addAction(m_redo);
}
