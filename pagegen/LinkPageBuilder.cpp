#include "pagegen/LinkPageBuilder.h"

#include <algorithm>

namespace zelm {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

std::optional<ListedEntry> FixedPageSource::entryAt(int i) const
{
    if (i < 0 || i >= Entries.size())
        return std::nullopt;
    return ListedEntry{Entries.at(i), i < NativePaths.size() ? NativePaths.at(i) : QByteArray()};
}

namespace {
// The entity that stands for a character in HTML text and attribute values, or nullptr.
const char* entityFor(QChar c)
{
    switch (c.unicode()) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    case u'\'':
        return "&#39;";
    default:
        return nullptr;
    }
}
} // namespace

QString EscapeHtml(const QString& value)
{
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return entityFor(c); }))
        return value;
    QString out;
    out.reserve(value.size() + value.size() / 4);
    for (QChar c : value) {
        if (const char* entity = entityFor(c))
            out += QLatin1String(entity);
        else
            out += c;
    }
    return out;
}

QString BuildLinkPage(LinkPageSource& source, const ColorSet& colors, FavouriteEntry& entry,
                      const std::function<void()>& handlePendingEvents,
                      const EntryFailed& entryFailed)
{
    source.setHeadPart(ReplaceColorTags(source.headPart(), colors));
    source.setEntryPattern(ReplaceColorTags(source.entryPattern(), colors));

    QString page = QStringLiteral("<Html>") + kCrLf + QStringLiteral("<Title>") + source.title() +
                   QStringLiteral("</Title>") + kCrLf + source.headPart() + kCrLf;

    const int count = source.entryCount();
    for (int i = 0; i < count; ++i) {
        const std::optional<ListedEntry> listed = source.entryAt(i);
        if (!listed)
            continue;
        SplitEntryPath(listed->path, entry);
        int failure = 0;
        const UrlOutcome outcome = ReadEntryUrl(source.favouritesFolder(), listed->path, entry,
                                                listed->nativePath, &failure);
        if (outcome == UrlOutcome::Failed && entryFailed)
            entryFailed(listed->path, failure);
        if (outcome != UrlOutcome::Found)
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
