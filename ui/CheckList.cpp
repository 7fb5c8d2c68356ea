#include "ui/CheckList.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace zelm {
namespace {

// Draws each entry as the style does, and in a dark palette an outline around its tick box:
// Fusion draws the box's edge a shade darker than the window, which on a dark list is no edge.
class TickBoxOutline final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QColor base = option.palette.color(QPalette::Base);
        if (base.lightness() >= 128)
            return;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* view = option.widget;
        const QStyle* style = view ? view->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, view);
        const QColor text = option.palette.color(QPalette::Text);
        const QColor edge =
            QColor::fromRgbF((text.redF() + base.redF()) / 2, (text.greenF() + base.greenF()) / 2,
                             (text.blueF() + base.blueF()) / 2);
        painter->save();
        painter->setPen(edge);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

int CheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_entries.at(index.row()).path;
    if (role == Qt::CheckStateRole)
        return m_ticked[index.row()] ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    setTicked(index.row(), value.toInt() == Qt::Checked);
    Q_EMIT tickedByUser(); // only the view sets data, when the user toggles a box
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

void CheckListModel::clear()
{
    beginResetModel();
    m_entries.clear();
    m_ticked.clear();
    endResetModel();
}

void CheckListModel::append(const ListedEntries& entries)
{
    if (entries.isEmpty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_entries.append(entries);
    m_ticked.resize(m_entries.size(), false);
    endInsertRows();
}

void CheckListModel::setTicked(int row, bool ticked)
{
    if (m_ticked.at(row) == ticked)
        return;
    m_ticked[row] = ticked;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
}

void CheckListModel::setAllTicked(bool ticked)
{
    if (m_entries.isEmpty())
        return;
    std::fill(m_ticked.begin(), m_ticked.end(), ticked);
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void CheckListModel::setTickedWhere(const std::function<bool(const QString&)>& test)
{
    bool changed = false;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (!m_ticked[row] && test(m_entries.at(row).path)) {
            m_ticked[row] = true;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

CheckList::CheckList(QWidget* parent) : QListView(parent)
{
    setModel(&m_model);
    setItemDelegate(new TickBoxOutline(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::clicked, this, &CheckList::Click);
    // A tick is a click of the user's too, however it was made (a mend: the list of the design
    // told only of clicks, so a tick by Space left 「追加」 off).
    connect(&m_model, &CheckListModel::tickedByUser, this, &CheckList::Click);
    // A box ticked or cleared is told to a screen reader as the item's checked state; a whole
    // list ticked at once goes as the view's own change of its model.
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                if (top.row() != bottom.row() || !QAccessible::isActive())
                    return;
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
                QAccessibleInterface* item = list ? list->child(top.row()) : nullptr;
                if (!item)
                    return;
                QAccessible::State changed;
                changed.checked = true;
                QAccessibleStateChangeEvent event(item, changed);
                QAccessible::updateAccessibility(&event);
            });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !m_gainingFocus)
                    Q_EMIT Click();
            });
}

void CheckList::mousePressEvent(QMouseEvent* event)
{
    // A press on the tick box is taken by the box alone; a Windows check list makes the row
    // current all the same.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    QListView::mousePressEvent(event);
}

void CheckList::focusInEvent(QFocusEvent* event)
{
    m_gainingFocus = true;
    QListView::focusInEvent(event);
    m_gainingFocus = false;
}

void CheckList::Clear()
{
    m_model.clear();
}

void CheckList::AddItems(const ListedEntries& entries)
{
    m_model.append(entries);
}

} // namespace zelm
