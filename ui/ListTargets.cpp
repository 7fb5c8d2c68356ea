#include "ui/ListTargets.h"

#include "ui/CheckList.h"

#include <QComboBox>
#include <QWidget>

namespace zelm {

void BatchedListTarget::Clear()
{
    m_pending.clear();
    m_pendingNative.clear();
    clearWidget();
}

void BatchedListTarget::SetVisible(bool visible)
{
    if (visible) {
        appendToWidget(m_pending, m_pendingNative);
        m_pending.clear();
        m_pendingNative.clear();
    }
    widget().setVisible(visible);
}

QWidget& CheckListTarget::widget()
{
    return m_list;
}

void CheckListTarget::clearWidget()
{
    m_list.Clear();
}

void CheckListTarget::appendToWidget(const QStringList& items, const QList<QByteArray>& nativePaths)
{
    m_list.AddItems(items, nativePaths);
}

QWidget& ComboListTarget::widget()
{
    return m_combo;
}

void ComboListTarget::clearWidget()
{
    m_combo.clear();
}

void ComboListTarget::appendToWidget(const QStringList& items, const QList<QByteArray>& nativePaths)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        m_combo.addItem(items.at(i), nativePaths.value(i));
}

} // namespace zelm
