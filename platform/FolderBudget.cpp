#include "platform/FolderBudget.h"

#include "platform/Workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zelm {
namespace {

long folderBound()
{
    const long soft = OpenFileLimits().soft;
    return soft - std::clamp(soft / 2, 32L, 256L);
}

Allowance& budget()
{
    // The bound is asked again when reached, as a tool may raise it (AllowManyOpenFiles) after
    // it started: not a system call for every folder.
    static Allowance* const folders =
        new Allowance(folderBound, std::chrono::seconds(1)); // outlives every handle
    return *folders;
}

} // namespace

std::shared_ptr<FolderHandle> TakeFolderRoom(bool keeping)
{
    if (!budget().take(!keeping))
        return nullptr;
    return std::shared_ptr<FolderHandle>(new FolderHandle, [](FolderHandle* handle) {
        delete handle;
        budget().giveBack();
    });
}

long FolderRoom()
{
    return folderBound();
}

Failure TooManyFolders(const QString& path)
{
    Failure failure = FailAt(EMFILE, path);
    failure.reason = QStringLiteral("more folders than this system lets one program open (%1)")
                         .arg(OpenFileLimits().hard);
    return failure;
}

Failure FolderOpenFailure(int error, const QString& path)
{
    return error == EMFILE ? TooManyFolders(path) : FailAt(error, path);
}

} // namespace zelm
