#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zelm {

inline constexpr int BIF_RETURNONLYFSDIRS = 1; // only folders with a file-system path
inline constexpr int BIF_STATUSTEXT = 4;       // the dialog has a status line
inline constexpr int BFFM_INITIALIZED = 1;
inline constexpr int BFFM_SELCHANGED = 2;

/** The folder browser's state, kept for the life of the program. */
struct FolderBrowserState
{
    QString InitialFolder;
    int StatusWidth = 0;
};

/** What the browse callback asks of the open dialog; the real dialog and tests implement it. */
class BrowseDialogPort
{
public:
    virtual ~BrowseDialogPort() = default;
    /** Selects the folder with this path and scrolls it into view. */
    virtual void setSelection(const QString& path) = 0;
    /** Shows the text on the status line, or empties it for nothing. */
    virtual void setStatusText(const std::optional<QString>& text) = 0;
    /** The width in pixels of the status line, or nothing when the dialog has none. */
    virtual std::optional<int> statusLineWidth() const = 0;
    /** The path shortened to fit width pixels in the status line's font. */
    virtual QString compactPath(const QString& path, int width) const = 0;
};

/**
 * Reacts to the dialog's messages: on BFFM_INITIALIZED it selects InitialFolder and measures
 * the status line into StatusWidth; on BFFM_SELCHANGED it shows the new selection's path
 * (nothing when it has no file-system path), shortened to StatusWidth when that is positive.
 * Always 0.
 */
int BrowseCallbackProc(BrowseDialogPort& dialog, FolderBrowserState& state, int message,
                       const std::optional<QString>& selectionPath);

/**
 * Shortens a path with "..." in the middle so that it fits width, as measured by measure:
 * the start is kept as far as it fits and the last name is kept whole; only when even
 * "..." and the last name do not fit is the last name itself cut. A path that fits is
 * returned unchanged.
 */
QString CompactPath(const QString& path, int width,
                    const std::function<int(const QString&)>& measure);

/**
 * The modal folder dialog: the prompt above a tree of the file system's folders, a status line
 * (with BIF_STATUSTEXT), OK and Cancel. Returns the chosen folder, or "" when cancelled.
 */
QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder,
                        int flags, FolderBrowserState& state);

} // namespace zelm
