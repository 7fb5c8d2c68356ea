#pragma once

#include <QLabel>

namespace zelm {

/** A label that reports a click, as the colour swatches need. */
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace zelm
