#pragma once

#include <QString>

namespace zelm {

/**
 * Entry paths and the paths built from them use "\" between folders, as the lists and the
 * pages show them. This turns such a path into one the operating system opens; on Linux both
 * "\" and "/" separate folders.
 */
QString NativePath(const QString& path);

/** The folder that holds the program, without a final separator. */
QString ApplicationFolder();

} // namespace zelm
