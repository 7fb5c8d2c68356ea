#pragma once

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace zelm {

/** Top-left corner, in twips, that centres a window of windowTwips on a screen of screenTwips. */
QPointF CentredPositionTwips(const QSizeF& screenTwips, const QSizeF& windowTwips);

/** The splash picture: the initial in a framed square and the short name, cyan on white. */
QPixmap SplashPicture();

/**
 * The start-up window: the picture for about two seconds, then the version and credit lines
 * for about two more, then it hides itself and hands over to the main window.
 */
class SplashWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashWindow)

public:
    explicit SplashWindow(std::function<void()> handOver, QWidget* parent = nullptr);

    /** One step of the sequence; the timer calls it every second, tests call it directly. */
    void tmrMain_Timer();
    QTimer* timer() const { return tmrMain; }

private:
    void Form_Load();

    std::function<void()> m_handOver;
    qint16 m_ticks = 0;
    QTimer* tmrMain = nullptr;
    QLabel* pctMain = nullptr;
    QLabel* lblZelm = nullptr;
    QLabel* lblKEM = nullptr;
};

} // namespace zelm
