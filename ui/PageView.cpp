/*
 * Shows a plain text in a scrolling, read-only view with a caret, a selection and a find bar.
 * setPlainText splits the text into line starts, and the other methods work with positions in the
 * whole text, which lineOf and its neighbours turn into lines and columns. The selection runs
 * between m_anchor and m_caret in either direction and is empty when they are equal. Keys and
 * mouse mostly go through setCursorPosition, which scrolls, repaints and announces the change. The
 * scroll ranges rest on an estimated width until painting has measured the lines, and leave room
 * for the find bar while it shows.
 */
#include "ui/PageView.h"
#include "platform/WindowText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include <algorithm>

namespace zelm {
namespace {

constexpr int kMargin = 4; // pixels between the frame and the text

} // namespace

// The find bar and its message are made once and kept hidden. Keys typed in the bar pass through
// eventFilter first, and any change of its text takes the message away.
PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // With both bars always on, a new scroll range cannot make a bar come or go and so cannot
    // resize the viewport. updateScrollBars relies on this, as it may be called at the end of
    // painting.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(WindowText("検索 (Enter: 次, Shift+Enter: 前, Esc: 閉じる)"));
    m_find->setClearButtonEnabled(true);
    m_find->setAccessibleName(WindowText("ページ内の検索"));
    for (QToolButton* clear : m_find->findChildren<QToolButton*>())
        clear->setAccessibleName(WindowText("検索語を消す"));
    m_find->hide();
    m_find->installEventFilter(this);
    // Said in the bar itself, beside what was typed, for as long as nothing matches it.
    m_notFound = new QLabel(WindowText("見つかりません"), m_find);
    m_notFound->setForegroundRole(QPalette::PlaceholderText);
    m_notFound->hide();
    connect(m_find, &QLineEdit::textChanged, this, [this] { showFound(true); });
    // An empty text counts as one line starting at 0, so lineOf and lineEnd have a line to work
    // with before any text is set.
    m_lineStarts.push_back(0);
}

// Replaces the text and resets what depends on it: line starts, measured widths, caret, selection
// and scroll position. For "ab\r\nc" the first break is at 2, the pair is skipped, and the line
// starts become 0 and 4.
void PageView::setPlainText(const QString& text)
{
    m_text = text;
    m_lineStarts.clear();
    m_longestLine = 0;
    m_widest = 0;
    m_caret = m_anchor = 0;
    m_goalColumn = -1;
    // Lines end at CR LF, CR or LF, as a text editor shows them; the text itself stays whole.
    // The next CR and the next LF are each looked for anew only once the lines passed them.
    const QStringView page(m_text);
    const qsizetype size = page.size();
    const auto next = [&](char16_t c, qsizetype from) {
        const qsizetype at = page.indexOf(QChar(c), from);
        return at < 0 ? size : at;
    };
    qsizetype start = 0;
    qsizetype cr = next(u'\r', 0);
    qsizetype lf = next(u'\n', 0);
    while (std::min(cr, lf) < size) {
        const qsizetype end = std::min(cr, lf);
        m_lineStarts.push_back(start);
        m_longestLine = std::max(m_longestLine, end - start);
        // CR LF counts as one break only when the LF follows at once; otherwise each of them ends
        // a line of its own.
        const bool crLf = end == cr && end + 1 < size && page[end + 1] == u'\n';
        start = end + (crLf ? 2 : 1);
        if (cr < start)
            cr = next(u'\r', start);
        if (lf < start)
            lf = next(u'\n', start);
    }
    // The rest after the last break is a line too, even when empty: a text ending in a break has
    // an empty last line, and an empty text has one line.
    m_lineStarts.push_back(start);
    m_longestLine = std::max(m_longestLine, size - start);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, m_text);
        QAccessible::updateAccessibility(&changed);
    }
}

// The line without its break. It is a view into m_text, so it must not be kept beyond the next
// setPlainText.
QStringView PageView::line(int index) const
{
    const qsizetype start = lineStart(index);
    return QStringView(m_text).sliced(start, lineEnd(index) - start);
}

// Steps back from the start of the next line over the break, one or two characters long. An empty
// line ends where it starts.
qsizetype PageView::lineEnd(int index) const
{
    const qsizetype start = lineStart(index);
    qsizetype end = nextLineStart(index);
    while (end > start && (m_text.at(end - 1) == u'\n' || m_text.at(end - 1) == u'\r'))
        --end;
    return end;
}

// For the last line this is the end of the text. The range from a line's start to here includes
// its break, which is what selecting a whole line needs.
qsizetype PageView::nextLineStart(int index) const
{
    return size_t(index) + 1 < m_lineStarts.size() ? m_lineStarts[size_t(index) + 1]
                                                   : m_text.size();
}

int PageView::lineOf(qsizetype position) const
{
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return int(std::max<std::ptrdiff_t>(0, (it - m_lineStarts.begin()) - 1));
}

// One character back or on, a surrogate pair being one; a line break is one step too.
qsizetype PageView::before(qsizetype position) const
{
    const int index = lineOf(position);
    // From the start of a line the step goes to the end of the previous one, over both characters
    // of a CR LF; at the start of the text it stays at 0.
    if (position <= lineStart(index))
        return index > 0 ? lineEnd(index - 1) : 0;
    qsizetype back = position - 1;
    if (back > lineStart(index) && m_text.at(back).isLowSurrogate() &&
        m_text.at(back - 1).isHighSurrogate())
        --back;
    return back;
}

qsizetype PageView::after(qsizetype position) const
{
    const int index = lineOf(position);
    // At the end of a line, or between its CR and LF, the step goes to the next line's start. At
    // the end of the text the position comes back unchanged.
    if (position >= lineEnd(index))
        return index + 1 < lineCount() ? lineStart(index + 1) : position;
    qsizetype on = position + 1;
    if (on < lineEnd(index) && m_text.at(on - 1).isHighSurrogate() &&
        m_text.at(on).isLowSurrogate())
        ++on;
    return on;
}

// The place column characters into the line, within it and not inside a surrogate pair.
qsizetype PageView::atColumn(int index, qsizetype column) const
{
    // A column beyond a short line gives the line's end, and a negative one its start.
    qsizetype position =
        std::min(lineStart(index) + std::max<qsizetype>(0, column), lineEnd(index));
    if (position > lineStart(index) && position < lineEnd(index) &&
        m_text.at(position).isLowSurrogate())
        --position;
    return position;
}

// The width in pixels from the start of the line to the position, without margin or scrolling. It
// is measured on the whole piece, as paintEvent does, so caret and text agree.
int PageView::advanceTo(qsizetype position) const
{
    const int index = lineOf(position);
    const QStringView text =
        QStringView(m_text).sliced(lineStart(index), position - lineStart(index));
    return fontMetrics().horizontalAdvance(text.toString());
}

// The same place in viewport coordinates, which can lie outside the viewport when the text is
// scrolled.
int PageView::xOf(qsizetype position) const
{
    return kMargin - horizontalScrollBar()->value() + advanceTo(position);
}

// The middle of the character at the position, in viewport coordinates: one drawn from 10 to 18
// gives 14. At the end of a line, where no character follows, the point lies one pixel right of
// the end.
QPoint PageView::pointOf(qsizetype position) const
{
    const int index = lineOf(position);
    const int lineHeight = fontMetrics().lineSpacing();
    const int y = kMargin + (index - verticalScrollBar()->value()) * lineHeight + lineHeight / 2;
    const qsizetype next = std::min(after(position), lineEnd(index));
    return {(xOf(position) + (next > position ? xOf(next) : xOf(position) + 2)) / 2, y};
}

// Turns a viewport point into the nearest text position. Points above or below the viewport give
// lines outside the visible ones, held within the text, so a drag beyond the edge makes the view
// scroll.
qsizetype PageView::positionAt(QPoint point) const
{
    const int lineHeight = fontMetrics().lineSpacing();
    const int row = (point.y() - kMargin) / lineHeight + verticalScrollBar()->value();
    if (point.y() < kMargin && verticalScrollBar()->value() == 0)
        return 0;
    const int index = std::clamp(row, 0, lineCount() - 1);
    // The place whose left edge lies nearest: a binary search over the line's advances.
    const QString text = line(index).toString();
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    const QFontMetrics metrics = fontMetrics();
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Rounded up on purpose: with low 3 and high 4 the middle must be 4, since rounding down
        // would give 3 again and the loop would not end.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= x)
            low = middle;
        else
            high = middle - 1;
    }
    // low is now the last place whose edge is not right of the point; the next one wins if it is
    // nearer. With edges at 20 and 30, a point at 26 goes to 30.
    if (low < text.size()) {
        const int left = metrics.horizontalAdvance(text.left(low));
        const int right = metrics.horizontalAdvance(text.left(low + 1));
        if (x - left > right - x)
            ++low;
    }
    return atColumn(index, low);
}

// With keepAnchor the selection stretches from the old anchor to the new caret; without it the
// selection collapses. Callers that select a range set m_anchor first and then pass true.
void PageView::setCursorPosition(qsizetype position, bool keepAnchor)
{
    m_caret = std::clamp<qsizetype>(position, 0, m_text.size());
    if (!keepAnchor)
        m_anchor = m_caret;
    ensureCaretVisible();
    viewport()->update();
    selectionMoved();
}

void PageView::selectionMoved()
{
    // What is selected is the primary selection, as in every text view on X11: a middle click
    // elsewhere pastes it.
    QClipboard* clipboard = QApplication::clipboard();
    // An empty selection is not handed over, so a plain click leaves the earlier primary selection
    // in place.
    if (m_caret != m_anchor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent caret(this, int(m_caret));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, int(std::min(m_caret, m_anchor)),
                                            int(std::max(m_caret, m_anchor)));
    QAccessible::updateAccessibility(&selection);
}

// Works whichever way the selection was made; equal ends give an empty string. Line breaks come
// out as they stand in the text.
QString PageView::selectedText() const
{
    const qsizetype from = std::min(m_caret, m_anchor);
    return m_text.mid(from, std::max(m_caret, m_anchor) - from);
}

// An empty text never counts as all selected, although both ends are then at 0 and at its size.
bool PageView::isAllSelected() const
{
    return !m_text.isEmpty() && std::min(m_caret, m_anchor) == 0 &&
           std::max(m_caret, m_anchor) == m_text.size();
}

// Sets both ends directly instead of calling setCursorPosition, so the view stays where it is and
// does not jump to the end of the text.
void PageView::selectAll()
{
    m_anchor = 0;
    m_caret = m_text.size();
    viewport()->update();
    selectionMoved();
}

// Without a selection the clipboard keeps what it has.
void PageView::copy() const
{
    if (m_caret != m_anchor)
        QApplication::clipboard()->setText(selectedText());
}

// Counts whole lines: 308 pixels with lines of 15 give (308 - 8) / 15 = 20. At least one is
// returned, so that paging moves on even in a very low view.
int PageView::visibleLines() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / fontMetrics().lineSpacing());
}

// Must be called when the text, the viewport's size, the widest measured line or the find bar's
// visibility changes. With 100 lines of which 20 fit, the vertical maximum is 80, which puts the
// last line at the bottom.
void PageView::updateScrollBars()
{
    // While the find bar shows, the last lines can still be scrolled up clear of it.
    const int shown = linesClearOfTheFindBar();
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // Until a line is painted its width is estimated from its length.
    const int estimate =
        int(std::min<qsizetype>(m_longestLine, 100000)) * fontMetrics().averageCharWidth();
    const int width = std::max(m_widest, estimate) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 2);
}

void PageView::ensureCaretVisible()
{
    ensureVisible(m_caret, m_caret);
}

// Draws just the lines in view, so the cost does not grow with the number of lines. While drawing
// it also measures each line and widens the horizontal range if one exceeds the widest seen so
// far.
void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const int first = verticalScrollBar()->value();
    // Rounded up with room to spare, so that a line cut off at the bottom edge is drawn too.
    const int shown = viewport()->height() / lineHeight + 2;
    const int x = kMargin - horizontalScrollBar()->value();
    const QPalette& colors = palette();
    const qsizetype selectionStart = std::min(m_caret, m_anchor);
    const qsizetype selectionEnd = std::max(m_caret, m_anchor);
    bool wider = false;
    for (int i = first; i < lineCount() && i < first + shown; ++i) {
        const QString text = line(i).toString();
        const int y = kMargin + (i - first) * lineHeight;
        const int width = metrics.horizontalAdvance(text);
        painter.setPen(colors.color(QPalette::Text));
        painter.drawText(x, y + metrics.ascent(), text);
        // The selected part again, on the highlight; a selected line break shows as a little
        // room after the line.
        const qsizetype from = std::max(selectionStart, lineStart(i));
        // Reaches up to the next line's start, so that a selected break counts as part of this
        // line and an empty line within the selection gets a band as well.
        const qsizetype to = std::min(selectionEnd, nextLineStart(i));
        if (from < to) {
            const int left = x + metrics.horizontalAdvance(text.left(from - lineStart(i)));
            const qsizetype shownTo = std::min(to, lineEnd(i));
            int right = x + metrics.horizontalAdvance(text.left(shownTo - lineStart(i)));
            if (to > lineEnd(i))
                right += metrics.averageCharWidth();
            const QRect band(left, y, std::max(1, right - left), lineHeight);
            painter.fillRect(band, colors.color(QPalette::Highlight));
            painter.save();
            // The clip confines the second drawing to the band. The whole line is drawn again from
            // the same x, so its characters fall exactly on the first drawing.
            painter.setClipRect(band);
            painter.setPen(colors.color(QPalette::HighlightedText));
            painter.drawText(x, y + metrics.ascent(), text);
            painter.restore();
        }
        if (hasFocus() && lineOf(m_caret) == i) {
            const int caretX = x + metrics.horizontalAdvance(text.left(m_caret - lineStart(i)));
            painter.fillRect(QRect(caretX, y, 1, lineHeight), colors.color(QPalette::Text));
        }
        if (width > m_widest) {
            m_widest = width;
            wider = true;
        }
    }
    if (hasFocus()) {
        // The focus mark: a frame in the highlight colour round the text.
        painter.setPen(QPen(colors.color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
    // Done once after the loop, not for each wider line. m_widest only grows until the next
    // setPlainText, so the ranges settle.
    if (wider)
        updateScrollBars();
}

// The ranges depend on the viewport's width and height, and the bar sits in its lower right
// corner, so both are worked out anew.
void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeFindBar();
}

// The bar is a child of this widget, not of the viewport, so it is placed by the viewport's
// geometry and does not scroll with the text. It is at most 420 pixels wide: a viewport of 300
// gives a bar of 292, with 4 pixels free on either side. The message is placed in the bar's own
// coordinates.
void PageView::placeFindBar()
{
    const QRect area = viewport()->geometry();
    const int width = std::min(area.width() - 8, 420);
    const int height = m_find->sizeHint().height();
    m_find->setGeometry(area.right() - width - 4, area.bottom() - height - 4, width, height);
    const QSize said = m_notFound->sizeHint();
    const int clear = height; // the clear button's room at the right end
    m_notFound->setGeometry(width - clear - said.width() - 4, (height - said.height()) / 2,
                            said.width(), said.height());
}

// Asks whether the message would show if the bar did, so the answer also holds while the bar
// itself is hidden.
bool PageView::findFailed() const
{
    return m_notFound->isVisibleTo(m_find);
}

void PageView::showFound(bool found)
{
    if (m_notFound->isHidden() == found)
        return; // told once, not at each key

    m_notFound->setVisible(!found);
    // The right margin keeps the typed text from running under the message, and goes again once
    // the message does.
    m_find->setTextMargins(0, 0, found ? 0 : m_notFound->width() + 8, 0);
    // Said, not only shown: the box's description changes, and the words go out as an alert.
    m_find->setAccessibleDescription(found ? QString() : m_notFound->text());
    if (!found) {
        QAccessibleEvent alert(m_notFound, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// The strip from the bar's top to the viewport's bottom is rounded up to whole lines. A bar 24
// high with the gap below covers 29 pixels, or 2 lines of 15, so 18 of 20 visible lines stay
// clear.
int PageView::linesClearOfTheFindBar() const
{
    const int shown = visibleLines();
    if (!m_find->isVisible())
        return shown;
    const int covered = (viewport()->geometry().bottom() - m_find->geometry().top() + 1 +
                         fontMetrics().lineSpacing() - 1) /
                        fontMetrics().lineSpacing();
    return std::max(1, shown - covered);
}

void PageView::ensureVisible(qsizetype from, qsizetype to)
{
    const int index = lineOf(from);
    QScrollBar* vertical = verticalScrollBar();
    const int shown = linesClearOfTheFindBar();
    if (index < vertical->value())
        vertical->setValue(index);
    else if (index >= vertical->value() + shown)
        vertical->setValue(index - shown + 1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int start = advanceTo(from);
    const int end = lineOf(to) == index ? advanceTo(to) : start;
    const int width = viewport()->width() - 2 * kMargin;
    // The range may still rest on an estimate that is too small for this line, and setValue would
    // stop at the old maximum, so it is raised first.
    if (end > horizontal->maximum() + width)
        horizontal->setMaximum(end - width + kMargin);
    // The whole match, its first character too; a match wider than the view shows its start.
    if (start < horizontal->value())
        horizontal->setValue(std::max(0, start - width / 4));
    else if (end > horizontal->value() + width)
        horizontal->setValue(std::min(start, end - width + width / 4));
}

// The bar must be placed and shown before updateScrollBars, which reads its position and
// visibility. Its old text is selected, so typing replaces it and Enter searches for it again.
void PageView::openFind()
{
    placeFindBar();
    m_find->show();
    updateScrollBars();
    m_find->raise();
    m_find->setFocus();
    m_find->selectAll();
}

// Selects the next or previous match, ignoring case, and goes round at the end of the text. An
// empty search leaves selection and message as they are; a failed one keeps the selection and
// shows the message.
bool PageView::find(const QString& text, bool forward)
{
    if (text.isEmpty() || m_text.isEmpty())
        return false;
    const qsizetype selectionStart = std::min(m_caret, m_anchor);
    const qsizetype selectionEnd = std::max(m_caret, m_anchor);
    qsizetype at = -1;
    if (forward) {
        at = m_text.indexOf(text, selectionEnd, Qt::CaseInsensitive);
        if (at < 0)
            at = m_text.indexOf(text, 0, Qt::CaseInsensitive); // round from the start
    } else {
        // The last match that ends where the selection starts or before, as a forward search
        // takes the first that starts where it ends: one overlapping the selection would only
        // find the selection again.
        const qsizetype from = selectionStart - text.size();
        at = from >= 0 ? m_text.lastIndexOf(text, from, Qt::CaseInsensitive) : -1;
        if (at < 0)
            at = m_text.lastIndexOf(text, -1, Qt::CaseInsensitive); // round from the end
    }
    if (at < 0) {
        showFound(false);
        return false;
    }
    showFound(true);
    m_anchor = at;
    m_caret = at + text.size();
    // Passes both ends of the match, as showing the caret alone could leave its beginning out of
    // view.
    ensureVisible(m_anchor, m_caret);
    viewport()->update();
    selectionMoved();
    return true;
}

// Takes these keys before the edit field sees them. Enter searches without moving the focus, so
// pressing it again goes on to the next match.
bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // The focus first: hidden while it holds it, the bar would pass it to the next
            // control in the chain, and a screen reader would name that one first.
            setFocus(Qt::OtherFocusReason);
            m_find->hide();
            // Comes after hide, since the room kept for the bar is given up only when it is no
            // longer visible.
            updateScrollBars();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_F3) {
            find(m_find->text(), !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Handles the commands first and then the caret moves. Each move works out a target and ends in
// setCursorPosition, where Shift keeps the anchor and so extends the selection.
void PageView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        openFind();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        find(m_find->text(), !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const qsizetype selectionStart = std::min(m_caret, m_anchor);
    const qsizetype selectionEnd = std::max(m_caret, m_anchor);
    const int index = lineOf(m_caret);
    // The column Up and Down aim for: from column 40 through a line of 5 characters, the caret
    // stands at 5 there and returns to 40 on the next long line.
    const auto column = [&] {
        return m_goalColumn >= 0 ? m_goalColumn : m_caret - lineStart(index);
    };
    qsizetype target = m_caret;
    qsizetype goal = -1; // kept for the next Up or Down
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift, Left and Right first collapse a selection to its start or end and move no
        // further.
        target = !extend && selectionStart != selectionEnd ? selectionStart : before(m_caret);
        break;
    case Qt::Key_Right:
        target = !extend && selectionStart != selectionEnd ? selectionEnd : after(m_caret);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = event->key() == Qt::Key_Up       ? -1
                         : event->key() == Qt::Key_Down   ? 1
                         : event->key() == Qt::Key_PageUp ? -visibleLines()
                                                          : visibleLines();
        goal = column();
        const int to = std::clamp(index + step, 0, lineCount() - 1);
        // On the first or last line the caret goes to the line's start or end, but the goal stays:
        // Up from column 7 of the first line goes to 0, and Down then goes to column 7 of the
        // second.
        if (to == index && step < 0)
            target = lineStart(index);
        else if (to == index && step > 0)
            target = lineEnd(index);
        else
            target = atColumn(to, goal);
        // The view moves by the same number of lines as the caret, so the caret keeps its row on
        // the screen except near the ends of the text.
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
        break;
    }
    case Qt::Key_Home:
        target = control ? 0 : lineStart(index);
        break;
    case Qt::Key_End:
        target = control ? m_text.size() : lineEnd(index);
        break;
    default:
        // Returns before the goal column is reset, so pressing Shift by itself between two Down
        // keys does not lose it.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // For moves other than up and down, goal is still -1 here, so the next Up or Down starts from
    // the caret's actual column.
    m_goalColumn = goal;
    setCursorPosition(target, extend);
}

// Qt reports a third click as a plain press, so it is recognised by its time and distance from the
// last double click. A triple click selects the line with its break; a single one sets the caret,
// or extends the selection with Shift.
void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const qsizetype at = positionAt(event->position().toPoint());
    m_goalColumn = -1;
    const bool tripleClick = m_sinceDoubleClick.isValid() &&
                             m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
                             (event->position().toPoint() - m_doubleClickAt).manhattanLength() <
                                 QApplication::startDragDistance() * 2;
    // Cleared at each left press, so that a fourth quick click counts as a single one again.
    m_sinceDoubleClick.invalidate();
    if (tripleClick) {
        const int index = lineOf(at);
        m_unit = Unit::Line;
        m_unitStart = lineStart(index);
        m_unitEnd = nextLineStart(index);
        m_anchor = m_unitStart;
        setCursorPosition(m_unitEnd, true);
        return;
    }
    m_unit = Unit::Character;
    setCursorPosition(at, event->modifiers() & Qt::ShiftModifier);
}

// Selects the word under the pointer and keeps its ends in m_unitStart and m_unitEnd for a drag
// that follows. On an empty line both ends are the line's start and nothing is selected.
void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position().toPoint());
    const int index = lineOf(at);
    const QString text = line(index).toString();
    const qsizetype column = at - lineStart(index);
    // The word the click is on: from the boundary before it to the one after.
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::min<qsizetype>(column, text.size()));
    qsizetype start = words.isAtBoundary() ? column : words.toPreviousBoundary();
    // Set again because the search for the previous boundary may have moved the finder.
    words.setPosition(std::min<qsizetype>(column, text.size()));
    qsizetype end = words.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = text.size();
    if (end == start && end < text.size())
        ++end;
    // Japanese has no blanks between words: a run of one script (kanji, hiragana, katakana)
    // counts as the word.
    const auto script = [&](qsizetype i) { return text.at(i).script(); };
    const auto grouped = [&](qsizetype i) {
        const QChar::Script s = script(i);
        return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana;
    };
    // Applies where the finder gives a single character. In 検索する, a hit on 索 grows back to 検 and
    // stops before す, which is of another script, so 検索 is selected.
    if (end - start == 1 && grouped(start)) {
        const QChar::Script run = script(start);
        while (start > 0 && script(start - 1) == run)
            --start;
        while (end < text.size() && script(end) == run)
            ++end;
    }
    m_unit = Unit::Word;
    m_unitStart = lineStart(index) + start;
    m_unitEnd = lineStart(index) + end;
    m_anchor = m_unitStart;
    setCursorPosition(m_unitEnd, true);
    // Starts the time within which another press nearby counts as a triple click.
    m_sinceDoubleClick.start();
    m_doubleClickAt = event->position().toPoint();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const qsizetype at = positionAt(event->position().toPoint());
    if (m_unit == Unit::Character) {
        setCursorPosition(at, true);
        return;
    }
    // A drag begun on a word or a line goes on by words or lines, the first one kept whole.
    qsizetype from = m_unitStart;
    qsizetype to = m_unitEnd;
    const int index = lineOf(at);
    // Before the first unit the anchor changes to its far end, so that it stays selected. With a
    // word at 10 to 14, a drag to 6 selects 6 to 14, a drag to 20 selects 10 to 20, and a drag
    // within it leaves 10 to 14.
    if (at < m_unitStart) {
        from = m_unit == Unit::Line ? lineStart(index) : at;
        to = m_unitEnd;
        m_anchor = to;
        setCursorPosition(from, true);
        return;
    }
    if (at > m_unitEnd)
        to = m_unit == Unit::Line ? nextLineStart(index) : at;
    m_anchor = from;
    setCursorPosition(to, true);
}

// The caret and the frame are drawn only with the focus, so gaining it needs a repaint, as losing
// it does below.
void PageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void PageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// exec returns when the menu is closed, so the menu can live on the stack. Copying is offered only
// when something is selected.
void PageView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(WindowText("コピー(&C)"), this, [this] { copy(); });
    copyAction->setEnabled(m_caret != m_anchor);
    menu.addAction(WindowText("すべて選択(&A)"), this, [this] { selectAll(); });
    menu.addAction(WindowText("検索(&F)"), this, [this] { openFind(); });
    menu.exec(event->globalPos());
}

} // namespace zelm
