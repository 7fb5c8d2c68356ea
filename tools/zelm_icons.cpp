// Writes the window icon (a 32 x 32 picture of pixels) as the PNG files of the desktop's icon
// theme: zelm_icons ICON.xpm OUTDIR SIZE... gives OUTDIR/SIZExSIZE/apps/zelm.png. Larger sizes
// keep the pixels square, the small one is smoothed down.

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: zelm_icons ICON.xpm OUTDIR SIZE...\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "zelm_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const Qt::TransformationMode mode =
            size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/zelm.png"))) {
            std::fprintf(stderr, "zelm_icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
