#include "ui/MainWindow.h"

#include "pagegen/LinkPageBuilder.h"
#include "platform/Desktop.h"
#include "ui/CheckList.h"
#include "ui/ClickLabel.h"
#include "ui/TextBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace zelm {
namespace {

QString controlKey(const QString& name, int index)
{
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

const ControlSpec& specOf(const char* name, int index)
{
    const auto found = std::find_if(kControls.begin(), kControls.end(), [&](const ControlSpec& s) {
        return qstrcmp(s.name, name) == 0 && s.index == index;
    });
    Q_ASSERT(found != kControls.end());
    return *found;
}

QString captionOf(const char* name)
{
    return QString::fromUtf8(specOf(name, -1).caption);
}

// What the Create command reads, taken from the controls at the moment it is asked for.
class WindowPageSource final : public LinkPageSource
{
public:
    WindowPageSource(QLineEdit* title, TextBox* body, TextBox* main, QLineEdit* folder,
                     QListWidget* entries)
        : m_title(title), m_body(body), m_main(main), m_folder(folder), m_entries(entries)
    {}

    QString title() const override { return m_title->text(); }
    QString headPart() const override { return m_body->text(); }
    void setHeadPart(const QString& text) override { m_body->setText(text); }
    QString entryPattern() const override { return m_main->text(); }
    void setEntryPattern(const QString& text) override { m_main->setText(text); }
    QString favouritesFolder() const override { return m_folder->text(); }
    int entryCount() const override { return m_entries->count(); }
    std::optional<ListedEntry> entryAt(int i) const override
    {
        const QListWidgetItem* item = m_entries->item(i);
        if (!item)
            return std::nullopt;
        return ListedEntry{item->text(), item->data(kNativePathRole).toByteArray()};
    }

private:
    QLineEdit* m_title;
    TextBox* m_body;
    TextBox* m_main;
    QLineEdit* m_folder;
    QListWidget* m_entries;
};

} // namespace

MainWindow::MainWindow(Desktop& desktop, AppFolders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_desktop(desktop), m_folders(std::move(folders)), cdlMain(desktop)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zelm"));
    setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
    QFont windowFont = font();
    windowFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                            QStringLiteral("Noto Sans CJK JP")});
    windowFont.setPointSize(9);
    setFont(windowFont);

    createControls();
    connectCommands();
    Form_Load();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::control(const QString& name, int index) const
{
    return m_controls.value(controlKey(name, index));
}

QWidget* MainWindow::createControl(const ControlSpec& spec)
{
    const QString caption = QString::fromUtf8(spec.caption);
    QWidget* widget = nullptr;
    switch (spec.kind) {
    case ControlKind::Label:
    case ControlKind::Swatch: {
        auto* label = new ClickLabel(caption, this);
        // Captions start at the top-left corner, as the design's labels draw them.
        label->setAlignment((spec.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAutoFillBackground(true);
        if (spec.kind == ControlKind::Swatch)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        widget = label;
        break;
    }
    case ControlKind::Button:
        widget = new QPushButton(caption, this);
        break;
    case ControlKind::LineEdit:
        widget = new QLineEdit(caption, this);
        break;
    case ControlKind::TextBox:
        widget = new TextBox(this);
        break;
    case ControlKind::List:
        widget = new QListWidget(this);
        break;
    case ControlKind::CheckList:
        widget = new CheckList(this);
        break;
    case ControlKind::Combo: {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr); // typing must change nothing but the edit field
        widget = combo;
        break;
    }
    case ControlKind::RichText: {
        // Read-only: typing here would suggest that edits reach the saved file.
        auto* text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setTabChangesFocus(true);
        widget = text;
        break;
    }
    }
    const QString key = controlKey(QString::fromLatin1(spec.name), spec.index);
    widget->setObjectName(key);
    if (spec.index >= 0)
        widget->setProperty("index", spec.index);
    widget->setGeometry(TwipsToPixels(spec.left), TwipsToPixels(spec.top),
                        TwipsToPixels(spec.width), TwipsToPixels(spec.height));
    m_controls.insert(key, widget);
    return widget;
}

void MainWindow::createControls()
{
    // Later siblings are drawn over earlier ones: the labels first, bottommost first, then
    // every other control above them all.
    for (auto it = kLabelStacking.rbegin(); it != kLabelStacking.rend(); ++it)
        createControl(specOf(it->name, it->index));
    std::vector<const ControlSpec*> focusable;
    for (const ControlSpec& spec : kControls) {
        if (spec.kind == ControlKind::Label || spec.kind == ControlKind::Swatch)
            continue;
        createControl(spec);
        focusable.push_back(&spec);
    }
    std::sort(focusable.begin(), focusable.end(),
              [](const ControlSpec* a, const ControlSpec* b) { return a->tab < b->tab; });
    for (size_t i = 1; i < focusable.size(); ++i) {
        QWidget::setTabOrder(control(QString::fromLatin1(focusable[i - 1]->name)),
                             control(QString::fromLatin1(focusable[i]->name)));
    }

    const auto find = [this](auto*& member, const char* name, int index = -1) {
        member = qobject_cast<std::remove_reference_t<decltype(member)>>(
            control(QString::fromLatin1(name), index));
        Q_ASSERT(member);
    };
    find(txtFolder, "txtFolder");
    find(cmdFolder, "cmdFolder");
    find(lstFilePath, "lstFilePath");
    find(cmdSearch, "cmdSearch");
    find(cmdAll, "cmdAll");
    find(cmdNot, "cmdNot");
    find(txtSearch, "txtSearch");
    find(cmdSelect, "cmdSelect");
    find(lstEdit, "lstEdit");
    find(cmdAdd, "cmdAdd");
    find(cmdDel, "cmdDel");
    find(cmdNext, "cmdNext");
    find(Label1, "Label1");
    find(Label2, "Label2");
    find(txtTitle, "txtTitle");
    find(cmbMain, "cmbMain");
    find(cmdSave, "cmdSave");
    find(txtBody, "txtBody");
    find(txtMain, "txtMain");
    find(cmdSample, "cmdSample");
    find(cmdExe, "cmdExe");
    find(cmdBack, "cmdBack");
    find(txtRes, "txtRes");
    find(cmdBack2, "cmdBack2");
    find(cmdSaveFile, "cmdSaveFile");
    find(cmdOK, "cmdOK");
    for (int i = 0; i < int(lblSec.size()); ++i)
        find(lblSec[i], "lblSec", i);
    for (int i = 0; i < int(Label8.size()); ++i)
        find(Label8[i], "Label8", i);
    for (int i = 0; i < int(lblColor.size()); ++i)
        find(lblColor[i], "lblColor", i);
    for (int i = 0; i < int(lblFirst.size()); ++i)
        find(lblFirst[i], "lblFirst", i);
}

void MainWindow::connectCommands()
{
    connect(cmdNext, &QPushButton::clicked, this, &MainWindow::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &MainWindow::cmdBack_Click);
    connect(cmdBack2, &QPushButton::clicked, this, &MainWindow::cmdBack2_Click);
    connect(cmdExe, &QPushButton::clicked, this, &MainWindow::cmdExe_Click);
    connect(cmdOK, &QPushButton::clicked, this, &MainWindow::EndProgram);

    connect(cmdFolder, &QPushButton::clicked, this, &MainWindow::cmdFolder_Click);
    connect(txtFolder, &QLineEdit::textChanged, this, &MainWindow::txtFolder_Change);
    connect(cmdSearch, &QPushButton::clicked, this, &MainWindow::cmdSearch_Click);
    connect(cmdAll, &QPushButton::clicked, this, &MainWindow::cmdAll_Click);
    connect(cmdNot, &QPushButton::clicked, this, &MainWindow::cmdNot_Click);
    connect(txtSearch, &QLineEdit::textChanged, this, &MainWindow::txtSearch_Change);
    connect(cmdSelect, &QPushButton::clicked, this, &MainWindow::cmdSelect_Click);
    connect(lstFilePath, &CheckList::Click, this, &MainWindow::lstFilePath_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &MainWindow::cmdAdd_Click);
    connect(cmdDel, &QPushButton::clicked, this, &MainWindow::cmdDel_Click);

    connect(cmbMain, &QComboBox::activated, this, &MainWindow::cmbMain_Click);
    connect(cmbMain->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::cmbMain_Change);
    connect(cmdSave, &QPushButton::clicked, this, &MainWindow::cmdSave_Click);
    for (int i = 0; i < int(lblColor.size()); ++i)
        connect(lblColor[i], &ClickLabel::clicked, this, [this, i] { lblColor_Click(i); });
    connect(cmdSample, &QPushButton::clicked, this, &MainWindow::cmdSample_Click);

    connect(cmdSaveFile, &QPushButton::clicked, this, &MainWindow::cmdSaveFile_Click);
}

void MainWindow::Form_Load()
{
    for (QPushButton* button : {cmdSearch, cmdAdd, cmdAll, cmdNot, cmdDel, cmdSelect, cmdNext,
                                cmdExe, cmdSample, cmdSave})
        button->setEnabled(false);
    Label1->setText(captionOf("Label1"));
    Label2->setText(captionOf("Label2"));
    ShowPage(Page::Selection);
    lstFilePath->setFocus();
}

void MainWindow::ShowPage(Page page)
{
    for (const ControlSpec& spec : kControls) {
        const bool visible = spec.page == page || spec.page == Page::Every;
        control(QString::fromLatin1(spec.name), spec.index)->setVisible(visible);
    }
}

void MainWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void MainWindow::warn(const QString& text)
{
    m_desktop.warn(this, QStringLiteral("Zelm"), text);
}

void MainWindow::EndProgram()
{
    m_ending = true;
    hide();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    EndProgram();
}

void MainWindow::cmdNext_Click()
{
    ListTemplates();
    ShowPage(Page::Template);
}

void MainWindow::cmdBack_Click()
{
    ShowPage(Page::Selection);
    Label1->setText(captionOf("Label1"));
    Label2->setText(captionOf("Label2"));
}

void MainWindow::cmdBack2_Click()
{
    ShowPage(Page::Template);
    cmdExe->setEnabled(true);
}

void MainWindow::cmdExe_Click()
{
    cmdExe->setEnabled(false);
    WindowPageSource source(txtTitle, txtBody, txtMain, txtFolder, lstEdit);
    // Once the program is ending, no further event may run; the rest is built without pauses.
    m_state.PageText = BuildLinkPage(source, m_state.colors, m_state.entry, [this] {
        if (!m_ending)
            QCoreApplication::processEvents();
    });
    if (m_ending)
        return;
    txtRes->setPlainText(m_state.PageText);
    ShowPage(Page::Result);
}

} // namespace zelm
