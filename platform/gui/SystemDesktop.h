#pragma once

#include "platform/gui/Desktop.h"
#include "platform/gui/FolderBrowser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QStyle>

class QFontMetrics;
class QKeyEvent;
class QLabel;

namespace zelm {

/**
 * Breaks each line of text that is wider than width (as metrics measure it) after its last
 * path separator or blank that fits, else where it must; the text's own breaks stay, and no
 * character is lost or changed.
 */
QString BreakLongLines(const QString& text, const QFontMetrics& metrics, int width);

/**
 * A message box whose text breaks at the text's own line breaks, and a line wider than two
 * thirds of the screen at a path separator or a blank, so that the box and its buttons fit the
 * screen. (Qt's own box wraps long lines anywhere.) Y and N answer a question, as the buttons'
 * (Y) and (N) say. exec() answers the button pressed.
 */
class MessageDialog final : public QDialog
{
    Q_OBJECT

public:
    MessageDialog(QWidget* owner, QStyle::StandardPixmap icon, const QString& title,
                  const QString& text, QDialogButtonBox::StandardButtons buttons,
                  QDialogButtonBox::StandardButton defaultButton);

    QLabel* textLabel() const { return m_text; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    QDialogButtonBox* m_buttons;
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
    void openDocument(const QString& nativePath, std::function<void(bool opened)> done) override;

private:
    FolderBrowserState m_folderBrowser;
};

} // namespace zelm
