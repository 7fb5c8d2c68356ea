/*
 * Builds the main window from the control table and moves the user between its pages. The
 * constructor creates the controls, hands the window to the page objects, connects the page-change
 * buttons and then runs Form_Load, in that order, because each step looks up what an earlier one
 * made. m_controls maps a key made of name and index to its widget, and the other lookups go
 * through it. Pages are not separate widgets: ShowPage shows and hides siblings by the page noted
 * in their table row. Leaving by the button or by closing the window ends in EndProgram, which
 * sets the flag that pending work checks.
 */
#include "ui/MainWindow.h"

#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"
#include "ui/Accessibility.h"
#include "ui/CheckList.h"
#include "ui/ChoiceBox.h"
#include "ui/ClickLabel.h"
#include "ui/PageView.h"
#include "ui/ResultPage.h"
#include "ui/SelectionPage.h"
#include "ui/TemplatePage.h"
#include "ui/TextBox.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace zelm {
namespace {

// A plain control keeps its bare name, while member 2 of an array "X" gets the key "X_2". A plain
// control named "X_2" would therefore take the same key and replace that member in m_controls.
QString controlKey(const QString& name, int index)
{
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

// Finds the table row by a linear search on both name and index, so a plain control has to be
// asked for with -1. A missing row ends the program, which is why callers use the reference
// unchecked.
const ControlSpec& specOf(const char* name, int index)
{
    const auto found = std::find_if(kControls.begin(), kControls.end(), [&](const ControlSpec& s) {
        return qstrcmp(s.name, name) == 0 && s.index == index;
    });
    if (found == kControls.end())
        qFatal("the control table has no control %s(%d)", name, index);
    return *found;
}

// Reads the caption from the table, not from the widget, so it gives the starting text even after
// the label has been changed. It serves plain controls only, as the index is fixed at -1.
QString captionOf(const char* name)
{
    return WindowText(specOf(name, -1).caption);
}

} // namespace

// The window flags leave out the minimise and maximise buttons. The page objects receive this
// window when its controls already exist, and the commands are connected once the pages are there,
// since cmdNext_Click uses m_templatePage.
MainWindow::MainWindow(Desktop& desktop, AppFolders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_desktop(desktop), m_folders(std::move(folders)), cdlMain(desktop)
{
    InstallAccessibility();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zelm"));
    // 6840 by 6675 twips at 15 twips a pixel give a window of 456 by 445 pixels.
    setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
    QFont windowFont = font();
    windowFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                            QStringLiteral("Noto Sans CJK JP")});
    windowFont.setPointSize(9);
    setFont(windowFont);

    createControls();
    m_selectionPage = std::make_unique<SelectionPage>(*this);
    m_templatePage = std::make_unique<TemplatePage>(*this);
    m_resultPage = std::make_unique<ResultPage>(*this);
    connectCommands();
    Form_Load();
}

// Defined here, where the page classes are complete types: the header only declares them, and the
// unique_ptr members need the full definitions to delete them.
MainWindow::~MainWindow() = default;

// Reached from require when the name is unknown or the cast to the wanted kind fails. qFatal does
// not return, so require never hands out null.
void MainWindow::missingControl(const char* name, int index)
{
    qFatal("the main window has no control %s(%d) of the kind asked for", name, index);
}

// QHash::value gives a null pointer for an unknown key and adds nothing to the table, so callers
// that cannot be sure of the name must check the result.
QWidget* MainWindow::control(const QString& name, int index) const
{
    return m_controls.value(controlKey(name, index));
}

// Makes one widget from its row, places it and records it under its key. Qt draws siblings in the
// order of their creation, so the order of the calls to this method decides what lies on top.
QWidget* MainWindow::createControl(const ControlSpec& spec)
{
    const QString caption = WindowText(spec.caption);
    QWidget* widget = nullptr;
    switch (spec.kind) {
    case ControlKind::Label:
    case ControlKind::Swatch: {
        auto* label = new ClickLabel(caption, this);
        // Captions start at the top-left corner, as the design's labels draw them.
        label->setAlignment((spec.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAutoFillBackground(true);
        if (spec.kind == ControlKind::Swatch) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setFocusPolicy(Qt::StrongFocus); // a colour is chosen by the keyboard too
        }
        widget = label;
        break;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, this);
        // Enter on a focused button presses it, as on Windows; there is no default button.
        button->setAutoDefault(true);
        widget = button;
        break;
    }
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
        auto* combo = new ChoiceBox(this);
        // The box must become editable before the completer is removed, because the completer
        // belongs to the edit field that this call creates. With NoInsert, pressing Enter does not
        // add the typed text to the list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr); // typing must change nothing but the edit field
        widget = combo;
        break;
    }
    case ControlKind::RichText:
        // Read-only: typing here would suggest that edits reach the saved file.
        widget = new PageView(this);
        break;
    }
    const QString key = controlKey(QString::fromLatin1(spec.name), spec.index);
    widget->setObjectName(key);
    // Members of a control array carry their number as a property; plain controls do not have it.
    if (spec.index >= 0)
        widget->setProperty("index", spec.index);
    widget->setGeometry(TwipsToPixels(spec.left), TwipsToPixels(spec.top),
                        TwipsToPixels(spec.width), TwipsToPixels(spec.height));
    // The window owns the widget as its Qt parent; the hash holds a plain pointer and deletes
    // nothing.
    m_controls.insert(key, widget);
    return widget;
}

// Each label and swatch is created from kLabelStacking alone, so one that stands in kControls but
// not there would have no widget, and ShowPage, which uses the pointers unchecked, would fail on
// it.
void MainWindow::createControls()
{
    // Later siblings are drawn over earlier ones: the labels first, bottommost first, then
    // every other control above them all.
    for (auto it = kLabelStacking.rbegin(); it != kLabelStacking.rend(); ++it)
        createControl(specOf(it->name, it->index));
    std::vector<const ControlSpec*> focusable;
    for (const ControlSpec& spec : kControls) {
        if (spec.kind == ControlKind::Label)
            continue;
        if (spec.kind != ControlKind::Swatch) // the swatches came with the labels
            createControl(spec);
        focusable.push_back(&spec);
    }
    // The swatches share a tab number: they follow one another in the order of the table.
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](const ControlSpec* a, const ControlSpec* b) { return a->tab < b->tab; });
    const auto widgetOf = [this](const ControlSpec* spec) {
        return control(QString::fromLatin1(spec->name), spec->index);
    };
    // Each call puts one control straight after the one before it, so the pairs have to be linked
    // from first to last to form the whole chain.
    for (size_t i = 1; i < focusable.size(); ++i)
        QWidget::setTabOrder(widgetOf(focusable[i - 1]), widgetOf(focusable[i]));
    nameForAssistiveTechnology();

    cmdNext = require<QPushButton>("cmdNext");
    cmdBack = require<QPushButton>("cmdBack");
    cmdBack2 = require<QPushButton>("cmdBack2");
    cmdExe = require<QPushButton>("cmdExe");
    cmdOK = require<QPushButton>("cmdOK");
    Label1 = require<ClickLabel>("Label1");
    Label2 = require<ClickLabel>("Label2");
}

// Takes the name from the caption of the label beside a control where the entry has one, else from
// the entry's own text. The caption comes from the table, so later changes to the label do not
// alter the name.
void MainWindow::nameForAssistiveTechnology()
{
    for (const AccessibleName& entry : kAccessibleNames) {
        QWidget* widget = control(QString::fromLatin1(entry.control.name), entry.control.index);
        auto* label = entry.label.name
                          ? qobject_cast<QLabel*>(
                                control(QString::fromLatin1(entry.label.name), entry.label.index))
                          : nullptr;
        // An entry whose label is not found or is no QLabel also falls through to its own text.
        if (label) {
            const QString caption = WindowText(specOf(entry.label.name, entry.label.index).caption);
            if (auto* swatch = qobject_cast<ClickLabel*>(widget))
                swatch->setSwatch(caption, {});
            else
                widget->setAccessibleName(caption);
            label->setBuddy(widget);
        } else {
            widget->setAccessibleName(WindowText(entry.text));
        }
        if (entry.description) {
            widget->setAccessibleDescription(QString::fromUtf8(entry.description));
            widget->setToolTip(QString::fromUtf8(entry.description));
        }
    }
    // The template box's field takes the focus, and its list opens: each says what it is.
    auto* templates = require<QComboBox>("cmbMain");
    // Both names are copied from the box, so this has to come after the loop that names the
    // controls.
    if (templates->lineEdit())
        templates->lineEdit()->setAccessibleName(templates->accessibleName());
    templates->view()->setAccessibleName(templates->accessibleName() + WindowText("の一覧"));
}

// Covers the moves between pages and the end of the program. cmdExe is kept as a member for
// cmdBack2_Click and gets no connection here.
void MainWindow::connectCommands()
{
    connect(cmdNext, &QPushButton::clicked, this, &MainWindow::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &MainWindow::cmdBack_Click);
    connect(cmdBack2, &QPushButton::clicked, this, &MainWindow::cmdBack2_Click);
    connect(cmdOK, &QPushButton::clicked, this, &MainWindow::EndProgram);
}

// Puts the window into its starting state: the commands that need something to work on are
// disabled, and the first page is shown. A misspelt name in the list ends the program at start-up
// through require.
void MainWindow::Form_Load()
{
    for (const char* name : {"cmdSearch", "cmdAdd", "cmdAll", "cmdNot", "cmdDel", "cmdSelect",
                             "cmdNext", "cmdExe", "cmdSample", "cmdSave"})
        require<QPushButton>(name)->setEnabled(false);
    Label1->setText(captionOf("Label1"));
    Label2->setText(captionOf("Label2"));
    ShowPage(Page::Selection);
}

// Works in three steps: show the new page's controls, move the focus, hide the rest. Controls
// marked Page::Every are shown each time and hidden by none of the steps.
void MainWindow::ShowPage(Page page)
{
    // The page's first control takes the focus before the old page's controls go, so that the
    // focus never passes through what is left, 終了 on every page.
    const auto first = std::find_if(kPageFocus.begin(), kPageFocus.end(),
                                    [page](const PageFocus& f) { return f.page == page; });
    // Looked up with index -1, so a page's first control cannot be a member of a control array. A
    // page without an entry leaves the focus alone.
    QWidget* focus = first == kPageFocus.end() ? nullptr : control(first->control, -1);
    for (const ControlSpec& spec : kControls) {
        if (spec.page == page || spec.page == Page::Every)
            control(QString::fromLatin1(spec.name), spec.index)->setVisible(true);
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    for (const ControlSpec& spec : kControls) {
        if (spec.page != page && spec.page != Page::Every)
            control(QString::fromLatin1(spec.name), spec.index)->setVisible(false);
    }
}

void MainWindow::showWalking(const QString& folder)
{
    setWindowTitle(QStringLiteral("Zelmora ") + folder);
}

void MainWindow::warn(const QString& text)
{
    m_desktop.warn(this, QStringLiteral("Zelm"), text);
}

void MainWindow::openInBrowser(const QString& path)
{
    const QPointer<MainWindow> self(this); // the answer may come after the window is gone
    m_desktop.openDocument(path, [self, path](bool opened) {
        if (!opened && self && !self->isEnding())
            self->warn(WindowText("「%1」を開けるブラウザーがありませんでした。\n"
                                  "ファイルを手で開いてください。")
                           .arg(path));
    });
}

// The flag is set before the window goes, so work still under way that asks isEnding sees it, and
// a late answer in openInBrowser raises no warning.
void MainWindow::EndProgram()
{
    m_ending = true;
    hide();
    QCoreApplication::quit();
}

// Closing the window ends the program just as cmdOK does.
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    EndProgram();
}

// ListTemplates runs before the page changes and again on each visit, so going back and forward
// lists the templates anew.
void MainWindow::cmdNext_Click()
{
    m_templatePage->ListTemplates();
    ShowPage(Page::Template);
}

// Both labels get their table captions back, whatever text they held on the page just left.
void MainWindow::cmdBack_Click()
{
    ShowPage(Page::Selection);
    Label1->setText(captionOf("Label1"));
    Label2->setText(captionOf("Label2"));
}

// Returns from the result to the template page and enables cmdExe whatever its state, so the
// command can be run again with another choice.
void MainWindow::cmdBack2_Click()
{
    ShowPage(Page::Template);
    cmdExe->setEnabled(true);
}

} // namespace zelm
