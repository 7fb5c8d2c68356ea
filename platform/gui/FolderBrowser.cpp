/*
 * Lets the user pick a folder in a modal dialog and keeps a status line in step with the
 * selection. BrowseForFolder puts the start folder into the caller's state and runs the dialog,
 * which sends BFFM_INITIALIZED to BrowseCallbackProc once it is shown and BFFM_SELCHANGED when the
 * tree's current folder changes. The callback acts on the dialog through BrowseDialogPort alone.
 * Dialog and callback share the state by reference, so it must outlive the dialog.
 */
#include "platform/gui/FolderBrowser.h"

#include "platform/WindowText.h"
#include "platform/gui/FolderTree.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelm {

int BrowseCallbackProc(BrowseDialogPort& dialog, FolderBrowserState& state, int message,
                       const std::optional<QString>& selectionPath)
{
    if (message == BFFM_INITIALIZED) {
        // In the real dialog this changes the tree's current folder, so BFFM_SELCHANGED runs
        // nested in this call and uses the StatusWidth the state already holds.
        dialog.setSelection(state.InitialFolder);
        if (const std::optional<int> width = dialog.statusLineWidth())
            state.StatusWidth = *width;
    } else if (message == BFFM_SELCHANGED) {
        if (!selectionPath) {
            dialog.setStatusText(std::nullopt);
            return 0;
        }
        QString status = *selectionPath;
        if (state.StatusWidth > 0)
            status = dialog.compactPath(status, state.StatusWidth);
        dialog.setStatusText(status);
    }
    return 0;
}

QString CompactPath(const QString& path, int width,
                    const std::function<int(const QString&)>& measure)
{
    if (measure(path) <= width)
        return path;
    const QString ellipsis = QStringLiteral("...");
    // With "/home/user/" cut moves from 10 to 9, sep becomes 5, and the path splits into "/home"
    // and "/user/". Without this step the last name would be just "/".
    qsizetype cut = path.size() - 1;
    while (cut > 0 && (path.at(cut) == u'/' || path.at(cut) == u'\\'))
        --cut; // a final separator belongs to the last name
    const qsizetype sep = qMax(path.lastIndexOf(u'/', cut), path.lastIndexOf(u'\\', cut));
    const QString last = sep >= 0 ? path.mid(sep) : path;
    const QString head = sep >= 0 ? path.left(sep) : QString();
    // Drops one more character from the end of head each time, so the first candidate that fits
    // keeps the most. If each character measures 1 and width is 9, "/home/user" fails at keep 4, 3
    // and 2 and gives "/.../user" at keep 1.
    for (qsizetype keep = head.size() - 1; keep >= 0; --keep) {
        const QString candidate = head.left(keep) + ellipsis + last;
        if (measure(candidate) <= width)
            return candidate;
    }
    // Reached when even ".../user" is too wide: the separator goes too, and the name is cut from
    // its end. At width 7 in the same measure "user" becomes "use...". The bare "..." returned
    // last may itself be wider than width.
    const QString name = sep >= 0 ? path.mid(sep + 1) : path;
    for (qsizetype keep = name.size() - 1; keep > 0; --keep) {
        const QString candidate = name.left(keep) + ellipsis;
        if (measure(candidate) <= width)
            return candidate;
    }
    return ellipsis;
}

namespace {

class FolderBrowserDialog final : public QDialog, public BrowseDialogPort
{
public:
    FolderBrowserDialog(QWidget* owner, const QString& prompt, int flags, FolderBrowserState& state)
        : QDialog(owner), m_state(state)
    {
        setWindowTitle(WindowText("フォルダの参照"));
        auto* layout = new QVBoxLayout(this);
        auto* promptLabel = new QLabel(prompt, this);
        promptLabel->setWordWrap(true);
        layout->addWidget(promptLabel);
        if (flags & BIF_STATUSTEXT) {
            m_status = new QLabel(this);
            m_status->setObjectName(QStringLiteral("status"));
            // The ignored size hint keeps a long path from widening the dialog: the layout decides
            // the label's width, and paths are cut to that.
            m_status->setMinimumWidth(1);
            m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(m_status);
        }
        m_tree = new QTreeView(this);
        m_tree->setObjectName(QStringLiteral("folders"));
        m_tree->setModel(&m_model);
        m_tree->setHeaderHidden(true);
        m_tree->setAccessibleName(prompt);
        layout->addWidget(m_tree, 1);
        m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(m_buttons);
        connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Must follow setModel, which gives the view the selection model this listens to. OK is
        // enabled only while the current folder has a path.
        connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) {
                    const std::optional<QString> path = pathOf(current);
                    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(path.has_value());
                    BrowseCallbackProc(*this, m_state, BFFM_SELCHANGED, path);
                });
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        resize(360, 420);
    }

    QString chosenPath() const { return pathOf(m_tree->currentIndex()).value_or(QString()); }

    void setSelection(const QString& path) override
    {
        // The model looks up each part by name, so ".." has to be resolved first: "/a/../b/"
        // becomes "/b". A path it does not find leaves the selection alone.
        const QModelIndex index = m_model.indexOfPath(QDir::cleanPath(path));
        if (!index.isValid())
            return;
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }

    void setStatusText(const std::optional<QString>& text) override
    {
        if (m_status)
            m_status->setText(text.value_or(QString()));
    }

    std::optional<int> statusLineWidth() const override
    {
        if (!m_status)
            return std::nullopt;
        return m_status->width();
    }

    QString compactPath(const QString& path, int width) const override
    {
        const QFontMetrics metrics(m_status ? m_status->font() : font());
        return CompactPath(path, width,
                           [&](const QString& text) { return metrics.horizontalAdvance(text); });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // A dialog hidden and shown again gets another show event; the flag keeps the start folder
        // from replacing the user's choice then. With this as its context, the timer is dropped if
        // the dialog goes first.
        if (!m_initialized) {
            m_initialized = true;
            // After the layout has given the status line its width.
            QTimer::singleShot(0, this, [this] {
                BrowseCallbackProc(*this, m_state, BFFM_INITIALIZED, std::nullopt);
            });
        }
    }

private:
    std::optional<QString> pathOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return std::nullopt;
        const QString path = m_model.shownPath(index);
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }

    FolderBrowserState& m_state;
    FolderTree m_model;
    QTreeView* m_tree = nullptr;
    QLabel* m_status = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_initialized = false;
};

} // namespace

QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder,
                        int flags, FolderBrowserState& state)
{
    state.InitialFolder = initialFolder;
    FolderBrowserDialog dialog(owner, prompt, flags, state);
    dialog.setObjectName(QStringLiteral("FolderBrowser"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPath();
}

} // namespace zelm
