/*
 * Sets a new row's starting state: selectors show no position (-1), switches their OFF text,
 * enables from editable.
 */
#include "Parameter.h"

Parameter::Parameter(int index, Definition definition, bool editable, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_def(std::move(definition))
    , m_position(m_def.kind == Kind::Selector ? -1 : 0)
    , m_stateText(m_def.kind == Kind::Switch ? m_def.offText : QString())
    , m_controlEnabled(editable)
    , m_assignEnabled(editable)
{
}
