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

    /**
     * As a swatch: what it is for (its caption) and the colour it shows, "#RRGGBB", or none yet;
     * its accessible name says both, 「背景色 #102030」 or 「背景色 未選択」.
     */
    void setSwatch(const QString& caption, const QString& color);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

} // namespace zelm
