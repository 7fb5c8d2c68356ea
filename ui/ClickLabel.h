#pragma once

#include <QLabel>

namespace zelm {

/**
 * A label that reports a click, as the colour swatches need. One that takes the focus (a
 * swatch) reports Space and Enter as a click too, and shows the focus.
 */
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zelm
