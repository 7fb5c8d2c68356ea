#include "app/SplashWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zelm {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kWidthTwips = 2115;
constexpr int kHeightTwips = 555;
const QColor kCyan(0, 255, 255);

QRect pixelRect(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

QFont gothic(qreal points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The design's gothic font fits its lines; a fallback font with taller lines is made smaller
// until it fits, rather than being cut off at the bottom. The factor it takes, 1 when it fits.
qreal fittingScale(QFont font, int height)
{
    const qreal design = font.pointSizeF();
    while (QFontMetrics(font).height() > height && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font.pointSizeF() / design;
}

QFont scaled(QFont font, qreal factor)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

QLabel* textLine(QWidget* parent, const QString& text, const QFont& font, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, kCyan);
    label->setPalette(palette);
    label->setGeometry(geometry);
    return label;
}

} // namespace

QPointF CentredPositionTwips(const QSizeF& screenTwips, const QSizeF& windowTwips)
{
    // Halves in single precision, so a position may fall on half a twip.
    const float top = (float(screenTwips.height()) - float(windowTwips.height())) / 2.0f;
    const float left = (float(screenTwips.width()) - float(windowTwips.width())) / 2.0f;
    return {left, top};
}

QPixmap SplashPicture()
{
    QPixmap picture(140, 35);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect square(3, 4, 27, 27);
    painter.fillRect(square, QColor(255, 248, 255));
    painter.setPen(QPen(QColor(0, 248, 255), 2));
    painter.drawRect(square.adjusted(1, 1, -1, -1));
    QFont initial = gothic(14, true);
    initial.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    painter.setFont(initial);
    painter.setPen(kCyan);
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("Z"));
    QFont name = initial;
    name.setPixelSize(28);
    name.setWeight(QFont::Black);
    painter.setFont(name);
    painter.drawText(QRect(36, 0, 104, 35), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Zelm"));
    return picture;
}

SplashWindow::SplashWindow(std::function<void()> handOver, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_handOver(std::move(handOver))
{
    setObjectName(QStringLiteral("frmSub"));
    // Never shown on X11; a Wayland compositor or a task switcher shows it, so it names the
    // program rather than the form it was drawn as.
    setWindowTitle(QStringLiteral("Zelm"));
    setFixedSize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
    setFont(gothic(9, true));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The timer runs from the window's creation, just before its Load event.
    tmrMain = new QTimer(this);
    tmrMain->setObjectName(QStringLiteral("tmrMain"));
    tmrMain->setInterval(1000);
    connect(tmrMain, &QTimer::timeout, this, &SplashWindow::tmrMain_Timer);
    tmrMain->start();

    // The two text lines lie beneath the picture box. Both shrink by the factor the tighter one
    // needs, so the title stays the larger of the two.
    const QFont titleFont = gothic(9.75, true);
    const QFont creditFont = font();
    const QRect titleLine = pixelRect(120, 60, 1935, 195);
    const QRect creditLine = pixelRect(120, 240, 1935, 240);
    const qreal factor = std::min(fittingScale(titleFont, titleLine.height()),
                                  fittingScale(creditFont, creditLine.height()));
    lblZelm = textLine(this, QStringLiteral("Zelm Ver" ZELM_VERSION), scaled(titleFont, factor),
                       titleLine);
    lblZelm->setObjectName(QStringLiteral("lblZelm"));
    lblKEM =
        textLine(this, QStringLiteral("Programed by KEM"), scaled(creditFont, factor), creditLine);
    lblKEM->setObjectName(QStringLiteral("lblKEM"));
    pctMain = new QLabel(this);
    pctMain->setObjectName(QStringLiteral("pctMain"));
    pctMain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pctMain->setAutoFillBackground(true);
    pctMain->setGeometry(pixelRect(0, 0, 2175, 615));
    pctMain->setPixmap(SplashPicture());

    Form_Load();
}

void SplashWindow::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize pixels = screen->geometry().size();
        const QPointF at = CentredPositionTwips(
            QSizeF(pixels.width() * kTwipsPerPixel, pixels.height() * kTwipsPerPixel),
            QSizeF(kWidthTwips, kHeightTwips));
        // The window system places windows on whole pixels: a half twip's pixel is dropped.
        move(int(std::floor(at.x() / kTwipsPerPixel)), int(std::floor(at.y() / kTwipsPerPixel)));
    }
    lblZelm->hide();
    lblKEM->hide();
}

void SplashWindow::tmrMain_Timer()
{
    if (m_ticks == 1) {
        pctMain->hide();
        lblZelm->show();
        lblKEM->show();
    } else if (m_ticks == 3) {
        // Stopped here, the counter can never overflow however long the program runs.
        tmrMain->stop();
        hide();
        if (m_handOver)
            m_handOver();
    }
    if (m_ticks < 4)
        ++m_ticks;
}

} // namespace zelm
