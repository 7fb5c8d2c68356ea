/*
 * Fills the check list and the combo box in batches: entries gather in m_pending while the list is
 * hidden and reach the widget together when it is shown. The base class keeps this order, and the
 * two subclasses supply the widget and the calls that clear and fill it.
 */
#include "ui/ListTargets.h"

#include "ui/CheckList.h"

#include <QComboBox>
#include <QWidget>

namespace zelm {

void BatchedListTarget::Clear()
{
    // Entries not yet handed over go too, or they would turn up in the next listing.
    m_pending.clear();
    clearWidget();
}

void BatchedListTarget::SetVisible(bool visible)
{
    if (visible) {
        // The widget is filled before it becomes visible, and the batch is then emptied so that
        // showing the list twice adds nothing twice.
        appendToWidget(m_pending);
        m_pending = ListedEntries(); // its room too: the widget holds the entries now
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

void CheckListTarget::appendToWidget(const ListedEntries& entries)
{
    m_list.AddItems(entries);
}

QWidget& ComboListTarget::widget()
{
    return m_combo;
}

void ComboListTarget::clearWidget()
{
    m_combo.clear();
}

void ComboListTarget::appendToWidget(const ListedEntries& entries)
{
    for (const ListedEntry& entry : entries)
        m_combo.addItem(entry.path, entry.nativePath);
}

} // namespace zelm
