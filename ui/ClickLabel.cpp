/*
 * Turns mouse releases and key presses on a label into clicked(), draws the focus frame over the
 * label's own painting, and builds the name a screen reader speaks for a swatch.
 */
#include "ui/ClickLabel.h"
#include "platform/WindowText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace zelm {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label is no click, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter;
    if (press && focusPolicy() != Qt::NoFocus && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void ClickLabel::setSwatch(const QString& caption, const QString& color)
{
    // An empty caption keeps the earlier one, so a new colour can be set alone: after 背景色, a call
    // with "" and #102030 gives 「背景色 #102030」.
    if (!caption.isEmpty())
        m_caption = caption;
    setAccessibleName(m_caption + u' ' + (color.isEmpty() ? WindowText("未選択") : color));
}

} // namespace zelm
