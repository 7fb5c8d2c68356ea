#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

namespace zelm {

/**
 * The file system's folders as a tree, read a folder at a time as the view opens it. Each
 * folder is held by its name's real bytes and shown by the same text the list of shortcuts
 * uses, so that a folder unpacked from a Windows archive in code page 932 is there by the
 * name the window shows, and a path made of those names opens it again. Names beginning
 * with "." stay hidden, as in a file manager.
 */
class FolderTree final : public QAbstractItemModel
{
public:
    explicit FolderTree(QObject* parent = nullptr);
    ~FolderTree() override;

    /** The folder at this path, as the window shows it: "/" between the shown names. */
    QModelIndex indexOfPath(const QString& shownPath);
    /** The path of a folder as the window shows it, to type or to list. */
    QString shownPath(const QModelIndex& index) const;
    /** The real bytes of a folder's path, to open it by. */
    QByteArray pathBytes(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    /** The child of at named part by its bytes or else its text; a hidden one is shown then. */
    Node* childNamed(const QModelIndex& at, const QString& part);
    QModelIndex indexOf(const Node* node) const;

    std::unique_ptr<Node> m_top; // holds the one root folder, "/"
    QIcon m_icon;
};

} // namespace zelm
