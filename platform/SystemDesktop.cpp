/*
 * Carries out the desktop calls with modal Qt dialogs and the program's own folder browser, each
 * parented to the owner passed in. Cancelled colour and save dialogs come back as nullopt, so
 * callers need not know Qt's own signs for it.
 */
#include "platform/SystemDesktop.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace zelm {

QString SystemDesktop::BrowseForFolder(QWidget* owner, const QString& prompt,
                                       const QString& initialFolder, int flags)
{
    // The zelm:: is needed: inside the class the plain name finds this member, not the free
    // function. The same m_folderBrowser goes to every call.
    return zelm::BrowseForFolder(owner, prompt, initialFolder, flags, m_folderBrowser);
}

std::optional<QColor> SystemDesktop::chooseColor(QWidget* owner, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, owner);
    // Qt returns an invalid colour when the dialog is cancelled.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<QString> SystemDesktop::chooseSaveFile(QWidget* owner, const QString& fileName)
{
    // The caller asks before replacing a file, so that the question is the program's own.
    const QString chosen = QFileDialog::getSaveFileName(owner, QString(), fileName, QString(),
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

bool SystemDesktop::askYesNo(QWidget* owner, const QString& title, const QString& text)
{
    // No is the default button, so Enter pressed at once declines; anything but Yes gives false.
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void SystemDesktop::warn(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox::warning(owner, title, text);
}

void SystemDesktop::openDocument(const QString& nativePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(nativePath));
}

} // namespace zelm
