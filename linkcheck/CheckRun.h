#pragma once

#include "linkcheck/ArchiveLookup.h"
#include "linkcheck/LinkChecker.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace zelm {

/** What a run of zelm-check is asked to do. */
struct CheckRunOptions
{
    QString folder;
    CheckOptions check;
    bool json = false;                  // one JSON object per checked link
    bool listMoved = false;             // moved links on standard output too
    bool listUnverified = false;        // unverified links on standard output too
    bool fixMoved = false;              // rewrite permanently moved shortcuts to their new address
    QString moveTo;                     // move broken shortcuts there; empty for none
    QString cachePath;                  // empty for no cache
    int maxAgeHours = 0;                // take cached results younger than this
    QList<QRegularExpression> excludes; // addresses left unchecked
    QString iconFolder;                 // fetch the working sites' icons into it; empty: none
    bool archived = false;              // look up each broken link's archived copy
    bool fixArchived = false;           // point each broken shortcut at its archived copy
    QUrl archiveService;                // empty: kDefaultArchiveService
    bool duplicates = false;            // check nothing: list the shortcuts of one address
};

/**
 * Whether options that each parse go together: fails, in words, for --max-age without a cache
 * or icons to age, --archive-url without --archived, --duplicates with anything that checks.
 */
Result<> CheckOptionsFit(const CheckRunOptions& options);

/** Where a run's words go: the report, one-line messages, and its progress. */
struct CheckRunOutput
{
    QIODevice* report = nullptr;
    std::function<void(const QString&)> warn;    // what went wrong
    std::function<void(const QString&)> summary; // the tally at the end; nothing when empty
    std::function<void(int done, int total, int broken)> progress;
};

/** Exit statuses: every link works (moved and unverified ones included), some are broken or a
 * file could not be changed, the input cannot be used or the network is down. */
enum CheckExit : int
{
    kCheckAllWork = 0,
    kCheckSomeBroken = 1,
    kCheckUnusable = 2,
};

/**
 * Where DIR will lie once its missing folders are made: its deepest existing folder with every
 * link resolved, then the rest. Fails, in words, when a link on the way leads nowhere, since
 * where it leads may change.
 */
struct ResolvedTarget
{
    QString existing; // the deepest folder that exists, canonical
    QString full;     // the whole path below it
};
Result<ResolvedTarget> ResolveTarget(const QString& path);

/**
 * Whether DIR, resolved to target, can take the broken shortcuts of FOLDER: fails, in words,
 * when it lies in FOLDER or is FOLDER (the moved shortcuts would still be listed), when it lies
 * on another file system (they could not be moved, only copied).
 */
Result<> CheckMoveTarget(const QString& moveTo, const ResolvedTarget& target,
                         const QString& folder);

/**
 * Lists the shortcuts under the folder as zelm-check does and reports each group of two or more
 * that hold the same address (SameAddressKey), asking no network: per group its entries, a line
 * "entry<TAB>address" each, groups apart by an empty line, in list order; or with json one
 * object per group. The summary counts them. Returns kCheckAllWork, or kCheckUnusable when the
 * folder cannot be listed.
 */
int ListDuplicates(const CheckRunOptions& options, const CheckRunOutput& output);

/**
 * Lists the shortcuts under the folder as 「検索」 does, reads each address as 「作成」 does,
 * checks every http and https address once, looks up the archived copies of the broken ones
 * when asked (an archive out of reach is told of once and fails nothing), then reports, fixes
 * and moves as the options say: a broken shortcut pointed at its copy is not moved. Runs the
 * event loop of the calling thread while it checks. Returns a CheckExit.
 */
int RunCheck(const CheckRunOptions& options, const CheckRunOutput& output);

/** ListDuplicates or RunCheck, as options.duplicates says. */
int RunCheckCommand(const CheckRunOptions& options, const CheckRunOutput& output);

} // namespace zelm
