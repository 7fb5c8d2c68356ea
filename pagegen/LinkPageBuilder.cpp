#include "pagegen/LinkPageBuilder.h"

#include <algorithm>

namespace zelm {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

std::optional<QString> FixedPageSource::entryAt(int i) const
{
    if (i < 0 || i >= Entries.size())
        return std::nullopt;
    return Entries.at(i);
}

QString EscapeHtml(const QString& value)
{
    const auto special = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    };
    if (std::none_of(value.begin(), value.end(), special))
        return value;
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString BuildLinkPage(LinkPageSource& source, const ColorSet& colors, FavouriteEntry& entry,
                      const std::function<void()>& handlePendingEvents)
{
    source.setHeadPart(ReplaceColorTags(source.headPart(), colors));
    source.setEntryPattern(ReplaceColorTags(source.entryPattern(), colors));

    QString page = QStringLiteral("<Html>") + kCrLf + QStringLiteral("<Title>") + source.title() +
                   QStringLiteral("</Title>") + kCrLf + source.headPart() + kCrLf;

    const int count = source.entryCount();
    for (int i = 0; i < count; ++i) {
        const std::optional<QString> entryPath = source.entryAt(i);
        if (!entryPath)
            continue;
        SplitEntryPath(*entryPath, entry);
        if (ReadEntryUrl(source.favouritesFolder(), *entryPath, entry) != UrlOutcome::Found)
            continue;
        page += ReplaceEntryTags(source.entryPattern(), EscapeHtml(entry.EntryUrl),
                                 EscapeHtml(entry.EntryTitle), EscapeHtml(entry.EntryKind));
        page += QLatin1String("<BR>");
        page += kCrLf;
        if (handlePendingEvents)
            handlePendingEvents();
    }
    page += QLatin1String("</Body></Html>");
    return page;
}

} // namespace zelm
