#pragma once

#include "platform/Desktop.h"
#include "platform/FolderBrowser.h"

namespace zelm {

/** The real desktop: Qt's dialogs, the folder browser of this program, the desktop's "open". */
class SystemDesktop final : public Desktop
{
public:
    QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder,
                            int flags) override;
    std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial) override;
    std::optional<QString> chooseSaveFile(QWidget* owner, const QString& fileName) override;
    bool askYesNo(QWidget* owner, const QString& title, const QString& text) override;
    void warn(QWidget* owner, const QString& title, const QString& text) override;
    void openDocument(const QString& nativePath) override;

private:
    FolderBrowserState m_folderBrowser;
};

} // namespace zelm
