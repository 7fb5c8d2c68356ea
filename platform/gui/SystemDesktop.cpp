#include "platform/gui/SystemDesktop.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zelm {

MessageDialog::MessageDialog(QWidget* owner, QStyle::StandardPixmap icon, const QString& title,
                             const QString& text, QDialogButtonBox::StandardButtons buttons,
                             QDialogButtonBox::StandardButton defaultButton)
    : QDialog(owner), m_text(new QLabel(text, this))
{
    setWindowTitle(title);
    auto* picture = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
    picture->setAlignment(Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* box = new QDialogButtonBox(buttons, this);
    if (QPushButton* chosen = box->button(defaultButton)) {
        chosen->setDefault(true);
        chosen->setFocus();
    }
    connect(box, &QDialogButtonBox::clicked, this,
            [this, box](QAbstractButton* button) { done(box->standardButton(button)); });
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(12);
    row->addWidget(m_text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString SystemDesktop::BrowseForFolder(QWidget* owner, const QString& prompt,
                                       const QString& initialFolder, int flags)
{
    return zelm::BrowseForFolder(owner, prompt, initialFolder, flags, m_folderBrowser);
}

std::optional<QColor> SystemDesktop::chooseColor(QWidget* owner, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, owner);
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
    MessageDialog box(owner, QStyle::SP_MessageBoxQuestion, title, text,
                      QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No);
    return box.exec() == QDialogButtonBox::Yes;
}

void SystemDesktop::warn(QWidget* owner, const QString& title, const QString& text)
{
    MessageDialog box(owner, QStyle::SP_MessageBoxWarning, title, text, QDialogButtonBox::Ok,
                      QDialogButtonBox::Ok);
    box.exec();
}

void SystemDesktop::openDocument(const QString& nativePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(nativePath));
}

} // namespace zelm
