#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zelm {

/**
 * Everything the windows ask of the desktop that a test must be able to answer: the modal
 * dialogs and the shell's "open". The program uses SystemDesktop; tests put a scripted one in
 * its place, so the code under test runs unchanged without a dialog ever blocking.
 */
class Desktop
{
public:
    virtual ~Desktop() = default;

    /** The folder browser: the chosen folder's path, or "" when cancelled. */
    virtual QString BrowseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& initialFolder, int flags) = 0;
    /** The colour dialog, starting at initial: the colour chosen, or nothing on Cancel. */
    virtual std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial) = 0;
    /** The save-file dialog, starting at fileName: the path chosen, or nothing on Cancel. */
    virtual std::optional<QString> chooseSaveFile(QWidget* owner, const QString& fileName) = 0;
    /** A question with Yes and No; true for Yes. */
    virtual bool askYesNo(QWidget* owner, const QString& title, const QString& text) = 0;
    /** A warning with OK. */
    virtual void warn(QWidget* owner, const QString& title, const QString& text) = 0;
    /**
     * Has the desktop open the file with the program associated with its type. done is called
     * once, perhaps later, with false when no program opened it (none is set, or it refuses to
     * start).
     */
    virtual void openDocument(const QString& nativePath, std::function<void(bool opened)> done) = 0;
};

} // namespace zelm
