/*
 * Turns judged links into report text and closing counts. Each result given to a report is first
 * tallied, then written to the device at once, as a tab-separated line or a compact JSON object.
 * The summary reads only that tally and the caller's figures, so it is complete only after the
 * last add. Groups of duplicates take the same path with counters of their own. Both reports
 * borrow their device, which must outlive them.
 */
#include "linkcheck/CheckReport.h"

#include "platform/Counted.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace zelm {
namespace {

// The reason a JSON object gives: ok, moved, or why the link is broken or unverified.
QString jsonReason(const CheckResult& result)
{
    switch (result.kind) {
    case CheckResult::Kind::Works:
        return QStringLiteral("ok");
    case CheckResult::Kind::Moved:
        return QStringLiteral("moved");
    default:
        return result.reason;
    }
}

// Every link gets an object here, whatever the form says of moved and unverified ones. Fields go
// in without ReportField, since JSON escapes control characters itself, and the compact form keeps
// each object on one line.
QByteArray jsonLine(const CheckedShortcut& shortcut, const CheckResult& result)
{
    QJsonObject object{
        {QStringLiteral("entry"), ReportedEntryPath(shortcut.listed)},
        {QStringLiteral("url"), shortcut.url},
        {QStringLiteral("final_url"), FinalAddress(result)},
        {QStringLiteral("status"), result.status},
        {QStringLiteral("verdict"), KindName(result.kind)},
        {QStringLiteral("reason"), jsonReason(result)},
        {QStringLiteral("ms"), result.ms},
    };
    // These two keys appear only when they have something to say, so a reader must take a missing
    // one as no copy or not fixed.
    if (!shortcut.archived.isEmpty())
        object.insert(QStringLiteral("archived"), shortcut.archived);
    if (shortcut.fixed)
        object.insert(QStringLiteral("fixed"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The entry and address that begin every line of a shortcut.
QString lineHead(const CheckedShortcut& shortcut)
{
    // Each field is escaped before the joining, so the only raw tab left is the separator.
    return ReportField(ReportedEntryPath(shortcut.listed)) + u'\t' + ReportField(shortcut.url);
}

} // namespace

QString FinalAddress(const CheckResult& result)
{
    return result.finalUrl.toString(QUrl::FullyEncoded);
}

QString ReportField(const QString& text)
{
    // The usual text holds no control character and is returned as it is, without building a new
    // string.
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return c.category() == QChar::Other_Control; }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // This category covers only U+0000 to U+001F and U+007F to U+009F, so two hex digits are
        // enough: an escape character becomes \x1b.
        if (c.category() != QChar::Other_Control)
            out += c;
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out;
}

void Tally::add(const CheckResult& result)
{
    ++kinds[result.kind];
    if (result.kind == CheckResult::Kind::Broken)
        ++brokenWhy[result.reason];
    else if (result.kind == CheckResult::Kind::Unverified)
        ++unverifiedWhy[result.reason];
}

// The map is sorted by its string keys, so equal counts give equal text whatever order the results
// came in. The leading space belongs to the text, so that callers put none before it and an empty
// map leaves no gap.
QString ReasonCounts(const QMap<QString, int>& why)
{
    QStringList parts;
    for (auto it = why.constBegin(); it != why.constEnd(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(u", ") + u')';
}

// A plain broken link has its reason as third field, as in entry, address, 404; the other kinds
// put a word there first.
QByteArray CheckReport::line(const CheckedShortcut& shortcut, const CheckResult& result,
                             ReportForm form)
{
    const QString head = lineHead(shortcut) + u'\t';
    const QString reason = ReportField(result.reason);
    const QString moved = ReportField(FinalAddress(result));
    switch (result.kind) {
    case CheckResult::Kind::Broken:
        if (!shortcut.archived.isEmpty())
            return (head + reason +
                    (shortcut.fixed ? QStringLiteral("\tfixed\t")
                                    : QStringLiteral("\tarchived\t")) +
                    ReportField(shortcut.archived) + u'\n')
                .toUtf8();
        return (head + reason + u'\n').toUtf8();
    case CheckResult::Kind::Unverified:
        if (!form.listUnverified)
            return {};
        return (head + QStringLiteral("unverified\t") + reason + u'\n').toUtf8();
    case CheckResult::Kind::Moved:
        // Asked before listMoved, so that a changed shortcut is shown even when moved links are
        // not listed.
        if (shortcut.fixed)
            return (head + QStringLiteral("fixed\t") + moved + u'\n').toUtf8();
        if (!form.listMoved)
            return {};
        return (head + QStringLiteral("moved\t") + moved + u'\n').toUtf8();
    case CheckResult::Kind::Works:
        return {};
    }
    return {};
}

void CheckReport::add(const CheckedShortcut& shortcut, const CheckResult& result)
{
    m_tally.add(result);
    // A link the form leaves out yields empty bytes here, yet it was counted above.
    m_out->write(m_form.json ? jsonLine(shortcut, result) : line(shortcut, result, m_form));
}

QString CheckReport::summary(const RunFigures& figures) const
{
    // Each arg fills the lowest marker left, so the calls must keep the order of the numbers. An
    // unset figure drops its clause, while a set zero still shows.
    return QStringLiteral("%1 checked (%2, %3 from the cache, %4 excluded): %5 "
                          "work, %6 moved, %7 broken%8%9, %10 unverified%11%12")
        .arg(Counted(figures.links, "link", "links"))
        .arg(Counted(figures.addresses, "address", "addresses"))
        .arg(figures.fromCache)
        .arg(figures.excluded)
        .arg(m_tally.count(CheckResult::Kind::Works))
        .arg(m_tally.count(CheckResult::Kind::Moved))
        .arg(m_tally.count(CheckResult::Kind::Broken))
        .arg(ReasonCounts(m_tally.brokenWhy))
        .arg(figures.withCopy ? QStringLiteral(", %1 with an archived copy").arg(*figures.withCopy)
                              : QString())
        .arg(m_tally.count(CheckResult::Kind::Unverified))
        .arg(ReasonCounts(m_tally.unverifiedWhy))
        .arg(figures.fixed ? QStringLiteral(", %1 fixed").arg(*figures.fixed) : QString());
}

QString NetworkDownMessage(qsizetype addresses, const Tally& tally)
{
    return QStringLiteral("not one of %1 got an answer%2: the network seems down, so "
                          "nothing was moved, fixed or kept as broken")
        .arg(Counted(addresses, "address", "addresses"))
        .arg(ReasonCounts(tally.brokenWhy));
}

void DuplicateReport::add(const QString& address, const std::vector<const CheckedShortcut*>& group)
{
    QByteArray out;
    if (m_json) {
        QJsonArray entries;
        for (const CheckedShortcut* shortcut : group)
            entries.append(
                QJsonObject{{QStringLiteral("entry"), ReportedEntryPath(shortcut->listed)},
                            {QStringLiteral("url"), shortcut->url}});
        out = QJsonDocument(QJsonObject{{QStringLiteral("address"), address},
                                        {QStringLiteral("entries"), entries}})
                  .toJson(QJsonDocument::Compact) +
              '\n';
    } else {
        // Written before each group but the first, so the output never ends in an empty line.
        if (m_groups > 0)
            out += '\n';
        for (const CheckedShortcut* shortcut : group)
            out += (lineHead(*shortcut) + u'\n').toUtf8();
    }
    m_out->write(out);
    ++m_groups;
    // Groups of 2 and 3 shortcuts leave m_groups at 2 and m_shortcuts at 5.
    m_shortcuts += int(group.size());
}

QString DuplicateReport::summary(qsizetype links) const
{
    return QStringLiteral("%1: %2 held by more than one shortcut (%3)")
        .arg(Counted(links, "link", "links"), Counted(m_groups, "address", "addresses"),
             Counted(m_shortcuts, "shortcut", "shortcuts"));
}

} // namespace zelm
