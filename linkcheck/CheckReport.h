#pragma once

#include "linkcheck/CheckJudge.h"
#include "listing/FileLister.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;

namespace zelm {

/** A shortcut as a check reports it. */
struct CheckedShortcut
{
    ListedEntry listed;
    QString url;      // as the shortcut holds it
    QString archived; // the archived copy of a broken link, when one was found
    bool fixed = false;
    SharedFolder folder; // where it lies, held open to fix or move it by: no second lookup
    QByteArray name;     // its name there
};

/** What a report shows: lines or JSON, and the links it lists beyond the broken ones. */
struct ReportForm
{
    bool json = false;           // one JSON object per checked link
    bool listMoved = false;      // moved links too
    bool listUnverified = false; // unverified links too
};

/** Where a result's redirects ended, fully encoded. */
QString FinalAddress(const CheckResult& result);

/**
 * A field of a report line with its control characters written out (\t, \n, \r, \xHH), so that
 * a name or an address that holds one cannot split its line or forge another.
 */
QString ReportField(const QString& text);

/** Counts by verdict and reason, for a summary. */
struct Tally
{
    QMap<CheckResult::Kind, int> kinds;
    QMap<QString, int> brokenWhy;
    QMap<QString, int> unverifiedWhy;

    void add(const CheckResult& result);
    int count(CheckResult::Kind kind) const { return kinds.value(kind); }
};

/** " (404: 2, dns: 1)", or nothing for no reasons. */
QString ReasonCounts(const QMap<QString, int>& why);

/** What a check's summary tells beside the tally. */
struct RunFigures
{
    qsizetype links = 0;
    qsizetype addresses = 0;
    int fromCache = 0;
    int excluded = 0;
    std::optional<int> withCopy; // when archived copies were looked up
    std::optional<int> fixed;    // when shortcuts were to be fixed
};

/**
 * The report of a check on its device: the line of each link it shows (entry, address and
 * reason, tab-separated: "broken" links always, "moved" and "unverified" ones when asked,
 * "fixed" ones always; a broken link's archived copy behind "archived" or "fixed"), or one JSON
 * object per link; and the tally for the summary.
 */
class CheckReport
{
public:
    CheckReport(QIODevice* out, ReportForm form) : m_out(out), m_form(form) {}

    /** Writes the link's line, if the form shows it, and counts its verdict. */
    void add(const CheckedShortcut& shortcut, const CheckResult& result);
    const Tally& tally() const { return m_tally; }
    /** The summary line of the check. */
    QString summary(const RunFigures& figures) const;

    /** The line of a link, or nothing for one the form leaves out. */
    static QByteArray line(const CheckedShortcut& shortcut, const CheckResult& result,
                           ReportForm form);

private:
    QIODevice* m_out;
    ReportForm m_form;
    Tally m_tally;
};

/** Why a check ends when not one address got an answer. */
QString NetworkDownMessage(qsizetype addresses, const Tally& tally);

/**
 * The report of --duplicates on its device: per group of shortcuts that hold one address its
 * entries, a line "entry<TAB>address" each, groups apart by an empty line; or one JSON object per
 * group.
 */
class DuplicateReport
{
public:
    DuplicateReport(QIODevice* out, bool json) : m_out(out), m_json(json) {}

    void add(const QString& address, const std::vector<const CheckedShortcut*>& group);
    /** The summary line: how many groups, of how many of the links. */
    QString summary(qsizetype links) const;

private:
    QIODevice* m_out;
    bool m_json;
    int m_groups = 0;
    int m_shortcuts = 0;
};

} // namespace zelm
