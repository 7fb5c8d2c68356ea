/*
 * Lists the templates, loads the chosen one into the edit boxes, saves and previews what they
 * hold, and builds the link page from them. The window's state ties the steps together: it carries
 * the template folder, the colours and the finished page text from one command to the next.
 * ListTemplates has to run before a shipped template is chosen, because loading reads the folder
 * it stores. While the page is built, events keep running, so WindowPageSource reads the controls
 * at each call and counts changes to the folder and the list.
 */
#include "ui/TemplatePage.h"

#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/Preview.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "platform/WindowText.h"
#include "platform/gui/Desktop.h"
#include "templates/ColorChoice.h"
#include "templates/TemplateFile.h"
#include "templates/TemplateText.h"
#include "ui/ClickLabel.h"
#include "ui/ListTargets.h"
#include "ui/MainWindow.h"
#include "ui/PageView.h"
#include "ui/ResultPage.h"
#include "ui/TextBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace zelm {
namespace {

// What the Create command reads, taken from the controls at the moment it is asked for.
class WindowPageSource final : public LinkPageSource
{
public:
    WindowPageSource(const MainWindow& window, QLineEdit* title, TextBox* body, TextBox* main,
                     QLineEdit* folder, QListWidget* entries)
        : m_window(window), m_title(title), m_body(body), m_main(main), m_folder(folder),
          m_entries(entries)
    {
        // Any change to the folder or the list during a pause moves the count on.
        const auto changed = [this] { ++m_changes; };
        const QAbstractItemModel* model = m_entries->model();
        // These connections have no context object, so Qt calls the handlers until they are
        // disconnected or the sender is gone; the handles are kept for the destructor.
        m_watches = {
            QObject::connect(m_folder, &QLineEdit::textChanged, changed),
            QObject::connect(model, &QAbstractItemModel::dataChanged, changed),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, changed),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, changed),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, changed),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, changed),
            QObject::connect(model, &QAbstractItemModel::modelReset, changed),
        };
    }
    // A copy would hold the same connection handles, and its destructor would cut the watches that
    // the original still counts with.
    WindowPageSource(const WindowPageSource&) = delete;
    WindowPageSource& operator=(const WindowPageSource&) = delete;
    ~WindowPageSource() override
    {
        // The controls outlive this object, which sits on cmdExe_Click's stack; a watch left
        // behind would write to a dead counter at the next change.
        for (const QMetaObject::Connection& watch : m_watches)
            QObject::disconnect(watch);
    }

    QString title() const override { return m_title->text(); }
    QString headPart() const override { return m_body->text(); }
    void setHeadPart(const QString& text) override { m_body->setText(text); }
    QString entryPattern() const override { return m_main->text(); }
    void setEntryPattern(const QString& text) override { m_main->setText(text); }
    QString favouritesFolder() const override { return m_folder->text(); }
    int entryCount() const override { return m_entries->count(); }
    std::optional<ListedEntry> entryAt(int i) const override
    {
        // The list may have shrunk during a pause; item() gives null for a row past the end, and
        // the builder gets no entry.
        const QListWidgetItem* item = m_entries->item(i);
        if (!item)
            return std::nullopt;
        return ListedEntry{item->text(), item->data(kNativePathRole).toByteArray()};
    }
    // Only a difference between two readings counts, not its size: adding three ticked entries on
    // the selection page inserts three rows and raises it by three.
    std::optional<quint64> changes() const override { return m_changes; }
    // 終了 or the close box during a pause: the rest of the page is not built.
    bool stopped() const override { return m_window.isEnding(); }
    QString iconFolder() const override { return m_window.folders().icons; }

private:
    const MainWindow& m_window;
    QLineEdit* m_title;
    TextBox* m_body;
    TextBox* m_main;
    QLineEdit* m_folder;
    QListWidget* m_entries;
    quint64 m_changes = 0;
    std::vector<QMetaObject::Connection> m_watches;
};

} // namespace

TemplatePage::TemplatePage(MainWindow& window)
    : m_window(window), txtTitle(window.require<QLineEdit>("txtTitle")),
      cmbMain(window.require<QComboBox>("cmbMain")),
      cmdSave(window.require<QPushButton>("cmdSave")), txtBody(window.require<TextBox>("txtBody")),
      txtMain(window.require<TextBox>("txtMain")),
      cmdSample(window.require<QPushButton>("cmdSample")),
      cmdExe(window.require<QPushButton>("cmdExe"))
{
    for (int i = 0; i < int(lblColor.size()); ++i)
        lblColor[i] = window.require<ClickLabel>("lblColor", i);

    // activated comes only from the user's own choice, so filling the list or setting its index in
    // ListTemplates loads no template.
    QObject::connect(cmbMain, &QComboBox::activated, &window,
                     [this](int index) { cmbMain_Click(index); });
    // textEdited is likewise silent when code sets the text, so 保存 is enabled here by typing, not
    // by choosing an item. The combo box must be editable, or lineEdit() is null.
    QObject::connect(cmbMain->lineEdit(), &QLineEdit::textEdited, &window,
                     [this] { cmbMain_Change(); });
    QObject::connect(cmdSave, &QPushButton::clicked, &window, [this] { cmdSave_Click(); });
    for (int i = 0; i < int(lblColor.size()); ++i)
        QObject::connect(lblColor[i], &ClickLabel::clicked, &window,
                         [this, i] { lblColor_Click(i); });
    QObject::connect(cmdSample, &QPushButton::clicked, &window, [this] { cmdSample_Click(); });
    QObject::connect(cmdExe, &QPushButton::clicked, &window, [this] { cmdExe_Click(); });
}

void TemplatePage::ListTemplates()
{
    ZelmState& state = m_window.state();
    state.SampleFolder = NativePath(m_window.folders().application + QStringLiteral("\\Sample"));
    state.RootLength = RootLengthOf(state.SampleFolder);
    ComboListTarget target(*cmbMain);
    const auto walking = [this](const QString& walked) { m_window.showWalking(walked); };
    const ListingResult result =
        ListTemplateFiles(target, state.SampleFolder, state.RootLength, walking);
    // Runs even when the shipped folder could not be listed, so the user's own templates can still
    // be offered before the warning.
    addOwnTemplates(walking);
    // A list made anew has nothing chosen: Qt would show its first item, a template the user
    // never picked, and a 保存 would then overwrite it.
    cmbMain->setCurrentIndex(-1);
    cmbMain->clearEditText();
    if (!result.ok()) {
        m_window.warn(WindowText("テンプレートのフォルダ「%1」を一覧できませんでした。\n%2")
                          .arg(result.path(), WindowReasonText(result.failure())));
    }
}

// Row i is the next free place after the own entries already put in, and the shipped ones stay
// behind it. With A, B, C shipped and B, D of the user's own, B is removed and put at 0, giving B,
// A, C; then D goes in at 1, giving B, D, A, C.
void TemplatePage::addOwnTemplates(const WalkReport& walking)
{
    const QString own = m_window.folders().ownTemplates;
    if (own.isEmpty() || !QFileInfo(own).isDir())
        return;
    ItemList mine;
    // Listed into a separate list first, so a failed listing leaves the combo box as it was.
    if (!ListTemplateFiles(mine, own, RootLengthOf(own), walking))
        return;
    // The user's own come first; a shipped one of the same name gives way to them.
    for (qsizetype i = 0; i < mine.entries.size(); ++i) {
        const ListedEntry& entry = mine.entries.at(i);
        const int shipped = cmbMain->findText(entry.path, Qt::MatchExactly);
        if (shipped >= 0)
            cmbMain->removeItem(shipped);
        cmbMain->insertItem(int(i), entry.path, entry.nativePath);
        // Marks the entry as the user's own; cmbMain_Click takes an entry without this folder from
        // SampleFolder.
        cmbMain->setItemData(int(i), own, kTemplateFolderRole);
    }
}

void TemplatePage::cmbMain_Click(int index)
{
    // Emptied before loading, so that a template that cannot be read does not leave the previous
    // one's text under the new name.
    txtTitle->clear();
    txtBody->setText(QString());
    txtMain->setText(QString());
    cmdExe->setEnabled(true);
    cmdSample->setEnabled(true);
    const QString ownFolder = cmbMain->itemData(index, kTemplateFolderRole).toString();
    const QString sampleFolder = ownFolder.isEmpty() ? m_window.state().SampleFolder : ownFolder;
    // This form is only for the warning; the file is opened by nativePath, built from the name's
    // stored bytes.
    const QString path = NativePath(sampleFolder + QLatin1Char('\\') + cmbMain->itemText(index));
    const QByteArray nativePath =
        EntryFilePath(sampleFolder, {cmbMain->itemText(index),
                                     cmbMain->itemData(index, kNativePathRole).toByteArray()});
    const Result<TemplateParts> parts = LoadTemplate(nativePath);
    if (!parts) {
        m_window.warn(WindowText("テンプレート「%1」を読み込めませんでした。\n%2")
                          .arg(path, WindowReasonText(parts.failure())));
        return;
    }
    txtTitle->setText(parts->title);
    txtBody->setText(parts->body);
    txtMain->setText(parts->main);
}

void TemplatePage::cmbMain_Change()
{
    cmdSave->setEnabled(true);
}

void TemplatePage::cmdSave_Click()
{
    cmdSample->setEnabled(true);
    cmdExe->setEnabled(true);
    // The name is the text in the box, so typing a new one saves under that name and leaves the
    // loaded template's file alone.
    const QString name = cmbMain->currentText();
    if (name.trimmed().isEmpty()) {
        m_window.warn(WindowText("テンプレートの名前を入力してください。"));
        return;
    }
    if (const Result<> taken = CheckTemplateName(name); !taken) {
        m_window.warn(
            WindowText("テンプレート「%1」は保存できません。\n%2").arg(name, taken.reason()));
        return;
    }
    const QString text = ComposeTemplate({txtTitle->text(), txtBody->text(), txtMain->text()});
    const QString own = m_window.folders().ownTemplates;
    if (!own.isEmpty()) {
        if (const Result<> made = MakeFolderPath(QFile::encodeName(own)); !made) {
            m_window.warn(WindowText("テンプレートのフォルダ「%1」を作れませんでした。\n%2")
                              .arg(own, WindowReasonText(made.failure())));
            return;
        }
    }
    // With an own folder set, an edited shipped template is written there and the shipped file
    // stays as it is; addOwnTemplates then prefers the new one at the next listing. Without one,
    // it goes into the Sample folder that ListTemplates reads.
    const QString path =
        own.isEmpty()
            ? NativePath(m_window.folders().application + QStringLiteral("\\Sample\\") + name)
            : NativePath(own + QLatin1Char('\\') + name);
    const Result<> written = WriteTextFile(path, text);
    if (!written.ok()) {
        m_window.warn(WindowText("テンプレート「%1」を保存できませんでした。\n%2")
                          .arg(path, WindowReasonText(written.failure())));
    }
}

void TemplatePage::lblColor_Click(int index)
{
    CommonDialog& cdlMain = m_window.dialog();
    cdlMain.ShowColor(&m_window);
    const int color = cdlMain.Color;
    ClickLabel* swatch = lblColor[index];
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, DialogColor(color));
    swatch->setPalette(palette);
    swatch->setSwatch({}, ColorString(color));
    // The label's index also picks the member of ColorSet, so lblColor and kColorSlots must keep
    // the same order.
    m_window.state().colors.*kColorSlots[index].value = ColorString(color);
}

void TemplatePage::cmdSample_Click()
{
    const ColorSet& colors = m_window.state().colors;
    // The tags are replaced in the boxes themselves, so a 保存 or 作成 after a preview works with the
    // colours filled in here.
    txtBody->setText(ReplaceColorTags(txtBody->text(), colors));
    txtMain->setText(ReplaceColorTags(txtMain->text(), colors));
    const QString page = ComposePreviewPage(txtTitle->text(), txtBody->text(), txtMain->text());
    const Result<QString> preview = WritePreview(m_window.folders().preview, page);
    if (!preview) {
        m_window.warn(WindowText("プレビュー「%1」を書き込めませんでした。\n%2")
                          .arg(preview.path(), WindowReasonText(preview.failure())));
        return;
    }
    QCoreApplication::processEvents();
    m_window.openInBrowser(*preview);
}

void TemplatePage::cmdExe_Click()
{
    // Disabled before the build, because the build runs the event loop and another click there
    // would start a second build inside this one. Choosing a template or pressing 保存 enables it
    // again.
    cmdExe->setEnabled(false);
    WindowPageSource source(m_window, txtTitle, txtBody, txtMain,
                            m_window.require<QLineEdit>("txtFolder"),
                            m_window.require<QListWidget>("lstEdit"));
    ZelmState& state = m_window.state();
    state.PageText =
        BuildLinkPage(source, state.colors, state.entry, [] { QCoreApplication::processEvents(); });
    // The build may have stopped early because the window is closing, so its text is not shown.
    if (m_window.isEnding())
        return;
    // The result page saves from state.PageText, so showing that same string keeps the view and
    // the saved file alike.
    m_window.resultPage().showPage(state.PageText);
    m_window.ShowPage(Page::Result);
    // The page, not 「終了」, takes the focus: one more Enter must not end the program.
    m_window.require<PageView>("txtRes")->setFocus();
}

} // namespace zelm
