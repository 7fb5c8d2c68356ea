/*
 * Adapts two of the window's widgets to Qt's accessibility. InstallAccessibility registers a
 * factory, which Qt calls with a class name and an object when an interface is wanted, and the
 * factory picks the matching adapter or declines. The adapters keep no state of their own: each
 * question is answered from the live widget, and changes go back through the widget's own cursor
 * calls or its clicked signal.
 */
#include "ui/Accessibility.h"

#include "ui/ClickLabel.h"
#include "ui/PageView.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

namespace zelm {
namespace {

// The result box as a screen reader reads a text: all of it, its caret and its selection, a
// line at a time if it likes.
class PageViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PageViewAccessible(PageView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {}

    // The cast to the text base has to come before the conversion to void*. The two base classes
    // lie at different addresses in the object, and the caller takes the pointer for a
    // QAccessibleTextInterface.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The role given in the constructor is that of an editable text; this flag tells the
        // reader that typing is not possible.
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // At most one selection exists, at index 0; for any other index, or with nothing selected,
    // both ends are 0. The ends are put in order because the cursor may stand before the anchor:
    // anchor 9 and cursor 4 give 4 to 9.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *start = int(std::min(view()->cursorPosition(), view()->anchorPosition()));
        *end = int(std::max(view()->cursorPosition(), view()->anchorPosition()));
    }
    int selectionCount() const override
    {
        return view()->cursorPosition() != view()->anchorPosition() ? 1 : 0;
    }
    // There is room for one selection only, so adding one replaces the present one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { view()->setCursorPosition(view()->cursorPosition()); }
    // The first call puts cursor and anchor at the start; the second moves the cursor alone, which
    // leaves the range between them selected. Swapping the calls would lose the selection.
    void setSelection(int, int start, int end) override
    {
        view()->setCursorPosition(start);
        view()->setCursorPosition(end, true);
    }

    int cursorPosition() const override { return int(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setCursorPosition(position); }

    // Offsets from outside are brought into range first. In a text of 10 characters, 8 to 20 gives
    // the last two, and 8 to 3 gives an empty string, since the end is never taken below the
    // start.
    QString text(int start, int end) const override
    {
        const QString& all = view()->toPlainText();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->toPlainText().size()); }

    // Builds the rectangle around the character's middle point: a middle of (50, 30), width 8 and
    // height 16 give a top left corner of (46, 22). It is then moved to screen coordinates, which
    // Qt expects here. The position after the last character has no glyph to measure, so it gets a
    // width of 1.
    QRect characterRect(int offset) const override
    {
        const QPoint middle = view()->pointOf(offset);
        const QFontMetrics metrics(view()->font());
        const QString& all = view()->toPlainText();
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        const QRect inViewport(middle.x() - width / 2, middle.y() - metrics.height() / 2, width,
                               metrics.height());
        return QRect(view()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    // Works by selecting the range, so an earlier selection is replaced.
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    // No formatting is reported: the whole text counts as one run, whatever the offset.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        Q_UNUSED(offset);
        return {};
    }

private:
    // The constructor accepts nothing but a PageView, so the static cast holds.
    PageView* view() const { return static_cast<PageView*>(widget()); }
};

// A swatch that takes the focus is a button to the screen reader: pressing it opens the colour
// dialog, as a click does.
class SwatchAccessible final : public QAccessibleWidget
{
public:
    explicit SwatchAccessible(ClickLabel* swatch) : QAccessibleWidget(swatch, QAccessible::Button)
    {}

    // The press action comes first, ahead of those the base class offers, such as taking the
    // focus.
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Q_EMIT static_cast<ClickLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt tries the object's own class name and then those of its base classes. A null result lets it
// go on to its built-in interfaces, so a label that cannot take the focus is still presented as an
// ordinary label. The focus policy is read when the interface is made, so it must be set by then.
QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("zelm::PageView"))
        return new PageViewAccessible(static_cast<PageView*>(object));
    if (className == QLatin1String("zelm::ClickLabel")) {
        auto* label = static_cast<ClickLabel*>(object);
        if (label->focusPolicy() != Qt::NoFocus)
            return new SwatchAccessible(label);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // A static local is initialised once, so calling this again does not register the factory
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zelm
