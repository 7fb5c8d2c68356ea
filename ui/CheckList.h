#pragma once

#include "listing/FileLister.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QListView>
#include <QStringList>

#include <functional>
#include <vector>

namespace zelm {

/** The entries and ticks of a check list; it holds as many entries as memory allows. */
class CheckListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    void append(const ListedEntries& entries);
    const ListedEntry& entry(int row) const { return m_entries.at(row); }
    bool isTicked(int row) const { return m_ticked.at(row); }
    void setTicked(int row, bool ticked);
    void setAllTicked(bool ticked);
    /** Ticks every entry for which the test holds; the others keep their ticks. */
    void setTickedWhere(const std::function<bool(const QString&)>& test);

Q_SIGNALS:
    /** The user ticked or cleared a box, by Space or the mouse; not the program's own ticks. */
    void tickedByUser();

private:
    ListedEntries m_entries;
    std::vector<bool> m_ticked;
};

/** A list with a tick box in front of each entry, unsorted. */
class CheckList : public QListView
{
    Q_OBJECT

public:
    explicit CheckList(QWidget* parent = nullptr);

    void Clear();
    void AddItems(const ListedEntries& entries);
    int count() const { return m_model.rowCount(); }
    QString item(int row) const { return m_model.entry(row).path; }
    const ListedEntry& entry(int row) const { return m_model.entry(row); }
    bool isTicked(int row) const { return m_model.isTicked(row); }
    void setTicked(int row, bool ticked) { m_model.setTicked(row, ticked); }
    void setAllTicked(bool ticked) { m_model.setAllTicked(ticked); }
    void setTickedWhere(const std::function<bool(const QString&)>& test)
    {
        m_model.setTickedWhere(test);
    }

Q_SIGNALS:
    /**
     * The user clicked an entry or its box, ticked or cleared a box by Space, or moved the
     * selection with the keyboard.
     */
    void Click();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CheckListModel m_model;
    bool m_gainingFocus = false; // Qt makes a row current then; that is no click of the user's
};

} // namespace zelm
