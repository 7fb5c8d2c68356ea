/*
 * Answers the Desktop's questions with real dialogs and starts xdg-open for documents. Questions
 * and warnings share MessageDialog, which breaks its text to the screen through BreakLongLines
 * before sizing itself and ends with the pressed button's value as the result of exec(). The
 * colour and file choosers turn Qt's own signs of a Cancel into an empty optional. The dialogs
 * block until answered, while openDocument returns at once and reports later through its callback.
 */
#include "platform/gui/SystemDesktop.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelm {

// At 10 pixels a character and width 80, "/home/user/docs" first fits 8 characters, "/home/us",
// and goes back to the separator at 5, so cut is 6. The lines become "/home/", "user/" and "docs".
QString BreakLongLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList out;
    for (QString line : text.split(u'\n')) {
        // A single character is let through even if it is too wide, as it cannot be broken
        // further.
        while (line.size() > 1 && metrics.horizontalAdvance(line) > width) {
            // The longest head that fits, then back to a separator or blank inside it.
            qsizetype fits = 1;
            while (fits < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= width)
                ++fits;
            qsizetype cut = fits;
            // The separator stays at the end of the upper line. When none is found, cut remains at
            // fits and the line breaks inside a name.
            for (qsizetype i = fits; i > 0; --i) {
                const QChar c = line.at(i - 1);
                if (c == u'/' || c == u'\\' || c == u' ' || c == QChar(0x3000)) {
                    cut = i;
                    break;
                }
            }
            if (cut < line.size() && line.at(cut - 1).isHighSurrogate())
                --cut; // never between the halves of a character
            // At least one unit is taken each time; a cut of 0 would leave line as it was and the
            // loop would not end.
            out << line.left(std::max<qsizetype>(cut, 1));
            line = line.mid(std::max<qsizetype>(cut, 1));
        }
        out << line;
    }
    return out.join(u'\n');
}

MessageDialog::MessageDialog(QWidget* owner, QStyle::StandardPixmap icon, const QString& title,
                             const QString& text, QDialogButtonBox::StandardButtons buttons,
                             QDialogButtonBox::StandardButton defaultButton)
    : QDialog(owner), m_text(new QLabel(this)), m_buttons(new QDialogButtonBox(buttons, this))
{
    setWindowTitle(title);
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // A screen 1920 wide allows lines of 1280 pixels; the fixed number serves when no screen is
    // known.
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 640;
    m_text->setText(BreakLongLines(text, m_text->fontMetrics(), widest));
    auto* picture = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
    picture->setAlignment(Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("text"));
    // Plain text keeps a "<" in a message or file name from being read as markup.
    m_text->setTextFormat(Qt::PlainText);
    // The breaks are already in the text, and a second wrapping would add others.
    m_text->setWordWrap(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QDialogButtonBox* box = m_buttons;
    // Null when defaultButton is not among the buttons; then none is chosen here.
    if (QPushButton* chosen = box->button(defaultButton)) {
        chosen->setDefault(true);
        chosen->setFocus();
    }
    // Ends exec() with the button's own value, which askYesNo compares with Yes.
    connect(box, &QDialogButtonBox::clicked, this,
            [this, box](QAbstractButton* button) { done(box->standardButton(button)); });
    // A text taller than half the screen scrolls, so that the buttons below it stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_text);
    const QSize needed = m_text->sizeHint();
    const int tallest = screen ? screen->availableGeometry().height() / 2 : 400;
    // Room for the vertical bar is added only when it will appear. Otherwise it would cover the
    // ends of the lines, which cannot be scrolled sideways.
    const int bar =
        needed.height() > tallest ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    scroll->setFixedSize(needed.width() + bar, std::min(needed.height(), tallest));
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(12);
    row->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(box);
    // Ties the dialog to its layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessageDialog::keyPressEvent(QKeyEvent* event)
{
    // The buttons say (Y) and (N): the plain letters answer, as on the system this came from.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    for (const auto& [key, button] : {std::pair{Qt::Key_Y, QDialogButtonBox::Yes},
                                      std::pair{Qt::Key_N, QDialogButtonBox::No}}) {
        // A letter counts only if its button is there: in a warning with just OK, Y falls through
        // to QDialog, as do Enter and Escape.
        if (plain && event->key() == key && m_buttons->button(button)) {
            done(button);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

QString SystemDesktop::BrowseForFolder(QWidget* owner, const QString& prompt,
                                       const QString& initialFolder, int flags)
{
    // The zelm:: is needed, since the member of the same name hides the free function. The state
    // passed lives as long as this object, so the status width lasts between dialogs.
    return zelm::BrowseForFolder(owner, prompt, initialFolder, flags, m_folderBrowser);
}

std::optional<QColor> SystemDesktop::chooseColor(QWidget* owner, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, owner);
    // An invalid colour is how QColorDialog reports a Cancel.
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
    // No is the default, so pressing Enter at once does not agree to anything. Escape ends exec()
    // with 0, which is not Yes and so also counts as No.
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

void SystemDesktop::openDocument(const QString& nativePath, std::function<void(bool opened)> done)
{
    // xdg-open says whether a program took the file; the desktop's own call only whether
    // xdg-open started. A run still going when Zelm ends is left to go on, never killed.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    // Passed as one argument without a shell, so blanks and quotes in the path need no escaping.
    opener->setArguments({nativePath});
    // Handles a run that did start, whether it exited or crashed; only a normal exit with code 0
    // counts as opened.
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, done](int code, QProcess::ExitStatus status) {
                         done(status == QProcess::NormalExit && code == 0);
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, done](QProcess::ProcessError error) {
                         // A process that fails to start never sends finished, so it is answered
                         // here. A crash sends both signals and is left to the handler above,
                         // which keeps done to one call and the deletion to one place.
                         if (error != QProcess::FailedToStart)
                             return;
                         done(false);
                         opener->deleteLater();
                     });
    // Started after both connections, so that an early failure is not missed. The process has no
    // parent and deletes itself from whichever handler answers.
    opener->start();
}

} // namespace zelm
