// The template page's commands: list and load templates, save one, pick the colours and
// preview the page.

#include "listing/FileLister.h"
#include "pagegen/TemplateText.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "templates/ColorChoice.h"
#include "templates/Preview.h"
#include "templates/TemplateFile.h"
#include "ui/ClickLabel.h"
#include "ui/ListTargets.h"
#include "ui/MainWindow.h"
#include "ui/TextBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace zelm {

void MainWindow::ListTemplates()
{
    m_state.SampleFolder = NativePath(m_folders.application + QStringLiteral("\\Sample"));
    m_state.RootLength = RootLengthOf(m_state.SampleFolder);
    ComboListTarget target(*cmbMain);
    const ListingResult result =
        ListFiles(target, m_state.SampleFolder, QStringLiteral("tml"), m_state.RootLength,
                  [this](const QString& caption) { setCaption(caption); });
    if (!result.ok) {
        warn(QStringLiteral("テンプレートのフォルダ「%1」を一覧できませんでした。\n%2")
                 .arg(result.failedPath, JapaneseReasonText(result.error)));
    }
}

void MainWindow::cmbMain_Click(int index)
{
    txtTitle->clear();
    txtBody->setText(QString());
    txtMain->setText(QString());
    cmdExe->setEnabled(true);
    cmdSample->setEnabled(true);
    const QString path =
        NativePath(m_state.SampleFolder + QLatin1Char('\\') + cmbMain->itemText(index));
    const QByteArray nativeName = cmbMain->itemData(index, kNativePathRole).toByteArray();
    const QByteArray nativePath = nativeName.isEmpty()
                                      ? QFile::encodeName(path)
                                      : QFile::encodeName(m_state.SampleFolder) + '/' + nativeName;
    QString text;
    int error = 0;
    if (!ReadTemplateText(nativePath, text, error)) {
        warn(QStringLiteral("テンプレート「%1」を読み込めませんでした。\n%2")
                 .arg(path, JapaneseReasonText(error)));
        return;
    }
    const TemplateParts parts = ParseTemplate(text);
    txtTitle->setText(parts.title);
    txtBody->setText(parts.body);
    txtMain->setText(parts.main);
}

void MainWindow::cmbMain_Change()
{
    cmdSave->setEnabled(true);
}

void MainWindow::cmdSave_Click()
{
    cmdSample->setEnabled(true);
    cmdExe->setEnabled(true);
    const QString name = cmbMain->currentText();
    if (const std::optional<QString> problem = TemplateNameProblem(name)) {
        warn(QStringLiteral("テンプレート「%1」は保存できません。\n%2").arg(name, *problem));
        return;
    }
    const QString text = ComposeTemplate({txtTitle->text(), txtBody->text(), txtMain->text()});
    const QString path = NativePath(m_folders.application + QStringLiteral("\\Sample\\") + name);
    const WriteResult written = WriteTextFile(path, text);
    if (!written.ok) {
        warn(QStringLiteral("テンプレート「%1」を保存できませんでした。\n%2")
                 .arg(path, JapaneseReasonText(written.error)));
    }
}

void MainWindow::lblColor_Click(int index)
{
    cdlMain.ShowColor(this);
    const int color = cdlMain.Color;
    ClickLabel* swatch = lblColor[index];
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, DialogColor(color));
    swatch->setPalette(palette);
    m_state.colors.*kColorSlots[index].value = ColorString(color);
}

void MainWindow::cmdSample_Click()
{
    txtBody->setText(ReplaceColorTags(txtBody->text(), m_state.colors));
    txtMain->setText(ReplaceColorTags(txtMain->text(), m_state.colors));
    const QString page = ComposePreviewPage(txtTitle->text(), txtBody->text(), txtMain->text());
    const PreviewFile preview = WritePreview(m_folders.preview, page);
    if (!preview.ok) {
        warn(QStringLiteral("プレビュー「%1」を書き込めませんでした。\n%2")
                 .arg(preview.path, JapaneseReasonText(preview.error)));
        return;
    }
    QCoreApplication::processEvents();
    m_desktop.openDocument(preview.path);
}

} // namespace zelm
