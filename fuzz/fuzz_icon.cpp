// libFuzzer target: any bytes as a site's answer to an icon fetch. As an icon, they give
// either nothing or the two sizes redrawn as PNG, each of which reads back at its size; as a
// page, the icon link found in them is an http or https address with a host.

#include "Check.h"
#include "linkcheck/IconFetcher.h"
#include "pagegen/SiteIcon.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

using namespace zelm;
using zelm::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The picture formats come as plugins, which need the application to be found.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto pngs = IconPngs(bytes)) {
        for (size_t i = 0; i < pngs->size(); ++i) {
            const QImage image = QImage::fromData((*pngs)[i], "PNG");
            check(!image.isNull());
            check(image.width() == kIconSizes[i] && image.height() == kIconSizes[i]);
        }
    }
    const QUrl page(QStringLiteral("http://site.example/dir/page.html"));
    if (const std::optional<QUrl> icon = IconLinkIn(bytes, page)) {
        check(icon->isValid() && !icon->host().isEmpty());
        check(icon->scheme() == u"http" || icon->scheme() == u"https");
    }
    return 0;
}
