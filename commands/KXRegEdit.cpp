#include "commands/KXRegEdit.h"

TKXRegEdit::TKXRegEdit(QObject* parent)
    : QObject(parent)
    , m_regKey(DefaultRegKey())
{
}
