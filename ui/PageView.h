#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;

namespace zelm {

/**
 * The result box: shows a page's text, read-only, with both scroll bars, and gives it back
 * exactly. It lays out only the lines in view, so a page of tens of thousands of lines is put
 * in at copying speed. It is a text view as people know one: a caret and a focus mark,
 * selection by mouse (drag, double-click for a word, triple-click for a line) and by keyboard
 * (Shift with the arrows, Home, End, PgUp, PgDn, Ctrl+Home, Ctrl+End), Ctrl+A and Ctrl+C (the
 * selection exactly, its CR LF kept), and Ctrl+F for a find bar (Enter finds the next, Shift+
 * Enter the one before, F3 and Shift+F3 too, wrapping at the ends; Esc closes it).
 */
class PageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    const QString& toPlainText() const { return m_text; }
    int lineCount() const { return int(m_lineStarts.size()); }
    /** The line as shown, without its line end. */
    QStringView line(int index) const;

    /** Where the caret is, and where the selection began: places in the text. */
    qsizetype cursorPosition() const { return m_caret; }
    qsizetype anchorPosition() const { return m_anchor; }
    /** Moves the caret to position; with keepAnchor the selection grows or shrinks to it. */
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    QString selectedText() const;
    bool isAllSelected() const;
    void selectAll();
    /** The selection onto the clipboard; an empty selection leaves the clipboard alone. */
    void copy() const;
    /** The middle of the character at position in the viewport, as a mouse would point at it. */
    QPoint pointOf(qsizetype position) const;
    /** The place a point of the viewport stands for. */
    qsizetype positionAt(QPoint point) const;

    /** Shows the find bar and puts the focus into it. */
    void openFind();
    QLineEdit* findField() const { return m_find; }
    /** True while the find bar says that nothing matches what it holds. */
    bool findFailed() const;
    /** Selects the next place of text after the selection (or before it), wrapping; false when
     * the text holds it nowhere. Letters in either case match. */
    bool find(const QString& text, bool forward = true);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionMoved(); // tells the primary selection and assistive technology
    void updateScrollBars();
    void ensureCaretVisible();
    /** Scrolls so that the text from from to to shows whole, clear of the find bar. */
    void ensureVisible(qsizetype from, qsizetype to);
    int linesClearOfTheFindBar() const;
    void showFound(bool found);
    void placeFindBar();
    int lineOf(qsizetype position) const;
    qsizetype lineStart(int index) const { return m_lineStarts[size_t(index)]; }
    qsizetype lineEnd(int index) const;
    qsizetype nextLineStart(int index) const;
    qsizetype before(qsizetype position) const;
    qsizetype after(qsizetype position) const;
    qsizetype atColumn(int index, qsizetype column) const;
    int advanceTo(qsizetype position) const; // pixels from its line's start
    int xOf(qsizetype position) const;       // in the viewport
    int visibleLines() const;

    QString m_text;
    std::vector<qsizetype> m_lineStarts; // where each shown line starts in m_text
    qsizetype m_longestLine = 0;         // in characters
    int m_widest = 0;                    // in pixels, of the lines painted so far
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qsizetype m_goalColumn = -1; // kept while Up and Down move through shorter lines
    enum class Unit
    {
        Character,
        Word,
        Line,
    } m_unit = Unit::Character; // what a drag selects by
    qsizetype m_unitStart = 0;  // the word or line the drag began on
    qsizetype m_unitEnd = 0;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
    QLineEdit* m_find = nullptr;
    QLabel* m_notFound = nullptr; // 「見つかりません」, in the find bar
};

} // namespace zelm
