#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

namespace zelm {

/**
 * The result box: shows a page's text, read-only, with both scroll bars, and gives it back
 * exactly. It lays out only the lines in view, so a page of tens of thousands of lines is put
 * in at copying speed. Ctrl+A selects the whole text and Ctrl+C copies it, also from the
 * context menu.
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
    bool isAllSelected() const { return m_allSelected; }
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateScrollBars();

    QString m_text;
    std::vector<qsizetype> m_lineStarts; // where each shown line starts in m_text
    qsizetype m_longestLine = 0;         // in characters
    int m_widest = 0;                    // in pixels, of the lines painted so far
    bool m_allSelected = false;
};

} // namespace zelm
