#include "ui/PageView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace zelm {
namespace {

constexpr int kMargin = 4; // pixels between the frame and the text

} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void PageView::setPlainText(const QString& text)
{
    m_text = text;
    m_lineStarts.clear();
    m_longestLine = 0;
    m_widest = 0;
    m_allSelected = false;
    // Lines end at CR LF, CR or LF, as a text editor shows them; the text itself stays whole.
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        m_lineStarts.push_back(start);
        m_longestLine = std::max(m_longestLine, i - start);
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_lineStarts.push_back(start);
    m_longestLine = std::max(m_longestLine, size - start);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

QStringView PageView::line(int index) const
{
    const qsizetype start = m_lineStarts.at(size_t(index));
    qsizetype end =
        size_t(index) + 1 < m_lineStarts.size() ? m_lineStarts[size_t(index) + 1] : m_text.size();
    while (end > start && (m_text.at(end - 1) == u'\n' || m_text.at(end - 1) == u'\r'))
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

void PageView::selectAll()
{
    m_allSelected = true;
    viewport()->update();
}

void PageView::copy() const
{
    if (m_allSelected)
        QApplication::clipboard()->setText(m_text);
}

void PageView::updateScrollBars()
{
    const int lineHeight = fontMetrics().lineSpacing();
    const int visibleLines = std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight);
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visibleLines));
    verticalScrollBar()->setPageStep(visibleLines);
    verticalScrollBar()->setSingleStep(1);
    // Until a line is painted its width is estimated from its length.
    const int estimate =
        int(std::min<qsizetype>(m_longestLine, 100000)) * fontMetrics().averageCharWidth();
    const int width = std::max(m_widest, estimate) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 2);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const int first = verticalScrollBar()->value();
    const int shown = viewport()->height() / lineHeight + 2;
    const int x = kMargin - horizontalScrollBar()->value();
    const QPalette& colors = palette();
    painter.setPen(colors.color(m_allSelected ? QPalette::HighlightedText : QPalette::Text));
    bool wider = false;
    for (int i = first; i < lineCount() && i < first + shown; ++i) {
        const QString text = line(i).toString();
        const int y = kMargin + (i - first) * lineHeight;
        const int width = metrics.horizontalAdvance(text);
        if (m_allSelected)
            painter.fillRect(QRect(x, y, std::max(width, 4), lineHeight),
                             colors.color(QPalette::Highlight));
        painter.drawText(x, y + metrics.ascent(), text);
        if (width > m_widest) {
            m_widest = width;
            wider = true;
        }
    }
    if (wider)
        updateScrollBars();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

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
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        vertical->setValue(0);
        horizontal->setValue(0);
        break;
    case Qt::Key_End:
        vertical->setValue(vertical->maximum());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    viewport()->update();
}

void PageView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("コピー(&C)"), this, [this] { copy(); });
    copyAction->setEnabled(m_allSelected);
    menu.addAction(QStringLiteral("すべて選択(&A)"), this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

} // namespace zelm
