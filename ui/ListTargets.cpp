#include "ui/ListTargets.h"

#include "ui/CheckList.h"

#include <QComboBox>

namespace zelm {

void CheckListTarget::Clear()
{
    m_pending.clear();
    m_list.Clear();
}

void CheckListTarget::SetVisible(bool visible)
{
    if (visible) {
        m_list.AddItems(m_pending);
        m_pending.clear();
    }
    m_list.setVisible(visible);
}

void ComboListTarget::Clear()
{
    m_pending.clear();
    m_combo.clear();
}

void ComboListTarget::SetVisible(bool visible)
{
    if (visible) {
        m_combo.addItems(m_pending);
        m_pending.clear();
    }
    m_combo.setVisible(visible);
}

} // namespace zelm
