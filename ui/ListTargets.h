#pragma once

#include "listing/FileLister.h"

class QComboBox;
class QWidget;

namespace zelm {

class CheckList;

/**
 * The lister's view of a list widget. Items are handed to the widget in one batch when the
 * list is shown again: it is hidden while it fills, so nobody sees the difference, and a folder
 * of tens of thousands of shortcuts lists in a blink instead of item by item.
 */
class BatchedListTarget : public ListTarget
{
public:
    void Clear() override;
    void AddItem(const ListedEntry& entry) override { m_pending.append(entry); }
    void SetVisible(bool visible) override;

protected:
    virtual QWidget& widget() = 0;
    virtual void clearWidget() = 0;
    virtual void appendToWidget(const ListedEntries& entries) = 0;

private:
    ListedEntries m_pending;
};

/** The check list of favourites. */
class CheckListTarget final : public BatchedListTarget
{
public:
    explicit CheckListTarget(CheckList& list) : m_list(list) {}

protected:
    QWidget& widget() override;
    void clearWidget() override;
    void appendToWidget(const ListedEntries& entries) override;

private:
    CheckList& m_list;
};

/** The drop-down list of templates; each item's data is its file's real name bytes. */
class ComboListTarget final : public BatchedListTarget
{
public:
    explicit ComboListTarget(QComboBox& combo) : m_combo(combo) {}

protected:
    QWidget& widget() override;
    void clearWidget() override;
    void appendToWidget(const ListedEntries& entries) override;

private:
    QComboBox& m_combo;
};

} // namespace zelm
