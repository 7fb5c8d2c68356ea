#pragma once

#include "listing/FileLister.h"

#include <QStringList>

class QComboBox;

namespace zelm {

class CheckList;

/**
 * The lister's view of the two lists. Items are handed to the widget in one batch when the
 * list is shown again: it is hidden while it fills, so nobody sees the difference, and a folder
 * of tens of thousands of shortcuts lists in a blink instead of item by item.
 */
class CheckListTarget final : public ListTarget
{
public:
    explicit CheckListTarget(CheckList& list) : m_list(list) {}
    void Clear() override;
    void AddItem(const QString& item) override { m_pending.append(item); }
    void SetVisible(bool visible) override;

private:
    CheckList& m_list;
    QStringList m_pending;
};

class ComboListTarget final : public ListTarget
{
public:
    explicit ComboListTarget(QComboBox& combo) : m_combo(combo) {}
    void Clear() override;
    void AddItem(const QString& item) override { m_pending.append(item); }
    void SetVisible(bool visible) override;

private:
    QComboBox& m_combo;
    QStringList m_pending;
};

} // namespace zelm
