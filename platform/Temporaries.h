#pragma once

#include <QByteArray>

namespace zelm {

/**
 * The names of the files a safe write makes beside its target, and their end. A name says
 * which run made it, ".zelm-BOOT-PID-RANDOM.tmp", so that what a run left when it was killed
 * is known for debris, and a live run's file never is.
 */

/** A new temporary's name for this run. */
QByteArray TemporaryName();

/**
 * Removes from the open folder the temporaries of runs that no longer exist: of an earlier
 * boot, or of a process that is gone. Only regular files of this user count.
 */
void RemoveStaleTemporaries(int folderFd);

/**
 * A temporary this run is writing: removed by the program's exit, by a fatal signal, or by
 * release(), whichever comes first. Holds the folder's descriptor, which must stay open.
 */
class PendingTemporary
{
public:
    PendingTemporary() = default;
    PendingTemporary(int folderFd, const QByteArray& name);
    ~PendingTemporary() { release(); }
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
    /** The file is no temporary any more: renamed into place, or removed by its writer. */
    void release();

private:
    int m_slot = -1;
};

/** Makes SIGTERM, SIGINT and SIGHUP, and the program's exit, remove the pending temporaries. */
void DiscardTemporariesAtExit();

} // namespace zelm
