#pragma once

// The main window on a scripted desktop, with folders of its own in a temporary folder:
// "app" (the program's folder, with "Sample" beside it), "preview" and "Favorites".

#include "FakeDesktop.h"
#include "Fixture.h"
#include "ui/CheckList.h"
#include "ui/MainWindow.h"
#include "ui/TextBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

namespace zelm::test {

struct WindowFixture
{
    QTemporaryDir dir;
    FakeDesktop desktop;
    std::unique_ptr<MainWindow> window;

    QString appFolder() const { return dir.path() + QStringLiteral("/app"); }
    QString sampleFolder() const { return appFolder() + QStringLiteral("/Sample"); }
    QString previewFolder() const { return dir.path() + QStringLiteral("/preview"); }
    /** The sites' icons #ICON# finds, as zelm-check --icons keeps them. */
    QString iconFolder() const { return dir.path() + QStringLiteral("/icons"); }
    QString favourites() const { return dir.path() + QStringLiteral("/Favorites"); }
    /** The user's own templates, as an installed program keeps them; empty: none, the build's
     * behaviour. Set it before open(). */
    QString ownTemplates;

    /** Opens the window and waits until it shows; false when something failed on the way. */
    [[nodiscard]] bool open()
    {
        if (!dir.isValid() || !QDir().mkpath(sampleFolder()) || !QDir().mkpath(favourites()))
            return false;
        window = std::make_unique<MainWindow>(
            desktop,
            AppFolders{appFolder(), previewFolder(), favourites(), ownTemplates, iconFolder()});
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    /** The control; the window itself ends the test, loudly, for a name it does not have. */
    template <typename T = QWidget> T* get(const char* name, int index = -1) const
    {
        return window->require<T>(name, index);
    }

    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    CheckList* lstFilePath() const { return get<CheckList>("lstFilePath"); }
    QListWidget* lstEdit() const { return get<QListWidget>("lstEdit"); }
    QComboBox* cmbMain() const { return get<QComboBox>("cmbMain"); }
    TextBox* txtBody() const { return get<TextBox>("txtBody"); }
    TextBox* txtMain() const { return get<TextBox>("txtMain"); }
    QLineEdit* txtFolder() const { return get<QLineEdit>("txtFolder"); }

    /** Clicks a button as the user does; a hidden or disabled one does not react. */
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    /** Types into a one-line box, replacing its text. */
    void type(const char* name, const QString& text) const
    {
        auto* edit = get<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    /** Chooses a template from the list, as picking it in the drop-down does; false if the
     * list does not hold it. */
    [[nodiscard]] bool chooseTemplate(const QString& name) const
    {
        const int index = cmbMain()->findText(name);
        if (index < 0)
            return false;
        cmbMain()->setCurrentIndex(index);
        Q_EMIT cmbMain()->activated(index);
        return true;
    }

    /** Writes a template file in the Sample folder. */
    [[nodiscard]] bool writeTemplate(const QString& name, const QByteArray& bytes) const
    {
        return writeBytes(sampleFolder(), name, bytes);
    }

    /** Opens the window on the template page with the given template chosen. */
    [[nodiscard]] bool openOnTemplatePage(const QString& name, const QByteArray& bytes)
    {
        if (!writeTemplate(name, bytes) || !open())
            return false;
        addAllFavourites();
        click("cmdNext");
        return chooseTemplate(name);
    }

    /** Opens the window on two favourites, a.url and b.url, listed by 検索. */
    [[nodiscard]] bool openWithTwoFavourites()
    {
        if (!writeBytes(favourites(), "a.url", shortcut("http://a/")) ||
            !writeBytes(favourites(), "b.url", shortcut("http://b/")) || !open())
            return false;
        txtFolder()->setText(favourites());
        click("cmdSearch");
        return lstFilePath()->count() == 2;
    }

    /** Clicks the tick box of the list's row, where the style draws it. */
    void clickTickBox(int row) const
    {
        CheckList* list = lstFilePath();
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(list->model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    /** Lists the favourites folder, ticks every entry and adds them all. */
    void addAllFavourites() const
    {
        txtFolder()->setText(favourites());
        click("cmdSearch");
        click("cmdAll");
        click("cmdAdd");
    }
};

} // namespace zelm::test
