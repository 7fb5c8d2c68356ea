/*
 * Lets a test drive code that needs a Desktop without showing a window. Each dialog override first
 * records what it was asked, then takes the first entry off its answer list, so answers must be
 * queued before the call and in the order the dialogs will come. Warnings and opened documents are
 * recorded too but need no script.
 */
#pragma once

// A desktop whose dialogs answer from scripts the test sets beforehand, and which records what
// the program asked of it. An unscripted dialog counts as cancelled and is recorded as such.

#include "platform/gui/Desktop.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace zelm::test {

class FakeDesktop final : public Desktop
{
public:
    struct FolderCall
    {
        QString prompt;
        QString initialFolder;
        int flags;
    };

    QStringList folderAnswers;
    QList<FolderCall> folderCalls;

    // A queued nullopt is a scripted cancel: the caller sees the same result as with an empty
    // list, but unscripted does not rise.
    QList<std::optional<QColor>> colorAnswers;
    QList<QColor> colorInitials;

    QList<std::optional<QString>> saveAnswers;
    QStringList saveInitials;

    QList<bool> yesNoAnswers;
    QStringList questions;

    QStringList warnings;
    QStringList opened;
    bool noBrowser = false; // every open fails, as with no browser set
    // Shared by the four dialogs that take answers; a test expecting no surprise dialog can check
    // that it is still 0.
    int unscripted = 0;

    QString BrowseForFolder(QWidget*, const QString& prompt, const QString& initialFolder,
                            int flags) override
    {
        folderCalls.append({prompt, initialFolder, flags});
        if (folderAnswers.isEmpty()) {
            ++unscripted;
            return {};
        }
        return folderAnswers.takeFirst();
    }

    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override
    {
        colorInitials.append(initial);
        if (colorAnswers.isEmpty()) {
            ++unscripted;
            return std::nullopt;
        }
        return colorAnswers.takeFirst();
    }

    std::optional<QString> chooseSaveFile(QWidget*, const QString& fileName) override
    {
        saveInitials.append(fileName);
        if (saveAnswers.isEmpty()) {
            ++unscripted;
            return std::nullopt;
        }
        return saveAnswers.takeFirst();
    }

    bool askYesNo(QWidget*, const QString&, const QString& text) override
    {
        // Only the text is kept; the other string is dropped.
        questions.append(text);
        if (yesNoAnswers.isEmpty()) {
            ++unscripted;
            return false;
        }
        return yesNoAnswers.takeFirst();
    }

    void warn(QWidget*, const QString&, const QString& text) override { warnings.append(text); }

    void openDocument(const QString& nativePath, std::function<void(bool)> done) override
    {
        opened.append(nativePath);
        // Runs before openDocument returns, so the caller must be ready for its callback during
        // the call. An empty done would throw std::bad_function_call.
        done(!noBrowser);
    }
};

} // namespace zelm::test
