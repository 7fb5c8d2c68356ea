/*
 * Serves the file system's folders to a Qt view as nodes filled on demand. Each valid index
 * carries a pointer to its Node, and the invalid index stands for m_top, an unseen node whose one
 * child is the root "/". fetchMore reads a folder the first time it is asked for, sets hidden
 * names aside and adds the rest as rows. indexOfPath goes down a path through childNamed, which
 * makes the same fetch at each level and may bring a hidden folder into view.
 */
#include "platform/gui/FolderTree.h"

#include "platform/FileSystem.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

namespace zelm {

struct FolderTree::Node
{
    QByteArray name; // the real bytes; "/" for the root
    QString shown;
    Node* parent = nullptr;
    // The node's place in parent->children, kept so that parent() needs no search. It stays right
    // because nodes are only appended, never removed or reordered.
    int row = 0;
    bool read = false;
    // Held by pointer, so a node keeps its address when the vector grows; indexes already handed
    // out point at it.
    std::vector<std::unique_ptr<Node>> children;
    std::vector<FolderEntry> hidden; // shown only when a start path goes through one

    Node* add(QByteArray bytes, QString text)
    {
        auto child = std::make_unique<Node>();
        child->name = std::move(bytes);
        child->shown = std::move(text);
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
};

namespace {

bool isHidden(const QByteArray& name)
{
    return name.startsWith('.');
}

} // namespace

FolderTree::FolderTree(QObject* parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<Node>()),
      m_icon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
{
    // The top node has no folder to read; marked as read, it makes fetchMore on the invalid index
    // return at once. The "/" below it starts unread.
    m_top->read = true;
    m_top->add("/", QStringLiteral("/"));
}

FolderTree::~FolderTree() = default;

FolderTree::Node* FolderTree::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_top.get();
}

QModelIndex FolderTree::indexOf(const Node* node) const
{
    if (node == m_top.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex FolderTree::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTree::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTree::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int FolderTree::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTree::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return nodeOf(index)->shown;
    if (role == Qt::DecorationRole)
        return m_icon;
    return {};
}

bool FolderTree::hasChildren(const QModelIndex& parent) const
{
    // A folder not read yet may hold some: reading every one to draw its arrow would read
    // the whole level below the one shown.
    const Node* node = nodeOf(parent);
    return !node->read || !node->children.empty();
}

bool FolderTree::canFetchMore(const QModelIndex& parent) const
{
    return !nodeOf(parent)->read;
}

void FolderTree::fetchMore(const QModelIndex& parent)
{
    Node* node = nodeOf(parent);
    if (node->read)
        return;
    // Set before reading, so a folder that fails to read is not tried again, and a view that asks
    // during the signals below finds nothing left to fetch.
    node->read = true;
    const Result<FolderContents> folder = ReadFolder(pathBytes(parent));
    std::vector<const FolderEntry*> shown;
    if (folder) {
        for (const FolderEntry& entry : folder->subfolders) {
            if (isHidden(entry.name))
                node->hidden.push_back(entry);
            else
                shown.push_back(&entry);
        }
    }
    if (shown.empty()) {
        // An unreadable or empty folder loses its arrow.
        Q_EMIT dataChanged(parent, parent);
        return;
    }
    // Qt wants the row range announced before the rows exist, so the names are gathered first. The
    // last row is inclusive: three folders give 0 to 2.
    beginInsertRows(parent, 0, int(shown.size()) - 1);
    for (const FolderEntry* entry : shown)
        node->add(entry->name, entry->shown());
    endInsertRows();
}

namespace {

// The names from below the root "/" down to node, each its field, "/" before each; "/" for the
// root itself, nothing above it.
template <typename Text, typename NodeType, typename Field>
Text joinedPath(const NodeType* node, Field field, typename Text::value_type separator)
{
    if (!node->parent)
        return {};
    Text path;
    // Stops at the root, whose parent m_top has no parent, so the root's own "/" is not added as a
    // name. For user in home this builds "/user", then "/home/user".
    for (; node->parent->parent; node = node->parent)
        path.prepend(separator + node->*field);
    return path.isEmpty() ? Text(1, separator) : path;
}

} // namespace

QByteArray FolderTree::pathBytes(const QModelIndex& index) const
{
    return joinedPath<QByteArray>(nodeOf(index), &Node::name, '/');
}

QString FolderTree::shownPath(const QModelIndex& index) const
{
    return joinedPath<QString>(nodeOf(index), &Node::shown, u'/');
}

FolderTree::Node* FolderTree::childNamed(const QModelIndex& at, const QString& part)
{
    // Without this a folder the view has not opened yet would have no children to search.
    fetchMore(at);
    Node* node = nodeOf(at);
    const QByteArray bytes = QFile::encodeName(part);
    // Its bytes first, then its text, as a path typed in the window is looked up.
    for (const bool byText : {false, true}) {
        const auto matches = [&](const QByteArray& name, const QString& shown) {
            return byText ? shown == part : name == bytes;
        };
        for (const auto& child : node->children) {
            if (matches(child->name, child->shown))
                return child.get();
        }
        for (auto hidden = node->hidden.begin(); hidden != node->hidden.end(); ++hidden) {
            if (!matches(hidden->name, hidden->shown()))
                continue;
            // A hidden folder on the way to the start folder is shown, last.
            const int row = int(node->children.size());
            beginInsertRows(at, row, row);
            Node* child = node->add(hidden->name, hidden->shown());
            // The new node has its own copies, so the entry can go. Erasing invalidates the
            // iterator, so the loop must be left right after.
            node->hidden.erase(hidden);
            endInsertRows();
            return child;
        }
    }
    return nullptr;
}

QModelIndex FolderTree::indexOfPath(const QString& shownPath)
{
    if (!shownPath.startsWith(u'/'))
        return {};
    QModelIndex at = index(0, 0);
    // Empty parts are skipped, so "/" alone yields the root and "//home/" the same folder as
    // "/home". One name not found gives the invalid index, not the nearest folder above.
    for (const QString& part : shownPath.split(u'/', Qt::SkipEmptyParts)) {
        const Node* child = childNamed(at, part);
        if (!child)
            return {};
        at = indexOf(child);
    }
    return at;
}

} // namespace zelm
