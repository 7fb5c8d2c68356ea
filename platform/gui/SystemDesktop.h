#pragma once

#include "platform/gui/Desktop.h"
#include "platform/gui/FolderBrowser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QStyle>

class QLabel;

namespace zelm {

/**
 * A message box whose text breaks only at the text's own line breaks, so that no word and no
 * path is cut in two: the box grows to fit its longest line. (Qt's own box wraps long lines
 * anywhere.) exec() answers the button pressed.
 */
class MessageDialog final : public QDialog
{
    Q_OBJECT

public:
    MessageDialog(QWidget* owner, QStyle::StandardPixmap icon, const QString& title,
                  const QString& text, QDialogButtonBox::StandardButtons buttons,
                  QDialogButtonBox::StandardButton defaultButton);

    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};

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
