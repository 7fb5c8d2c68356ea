#pragma once

#include "platform/Result.h"

#include <QString>

namespace zelm {

/**
 * Why a file operation failed: an errno value, or one of the reasons below that the system has
 * no number for. 0 means no failure.
 */
enum FileReason : int
{
    kNotRegularFile = -1, // a FIFO, device or socket where a file was wanted
    kLinkRefused = -2,    // a symbolic link where the program makes its own folder or file
    kForeignOwner = -3,   // the folder belongs to another user
    kNoSecondLine = -4,   // a shortcut that ends before its second line
    kNoCodePage = -5,     // the Shift_JIS converter is missing
    kNotOwnFile = -6,     // a file the program would replace does not carry its header
};

/** The reason in English, for the command-line tools. */
QString ReasonText(int reason);
/** A failure's reason in English: its words, else the text of its number. */
QString ReasonText(const Failure& failure);

/**
 * The reason in the window's language (WindowText): the design's Japanese, or its translation;
 * the system's own words only for the rare rest.
 */
QString WindowReasonText(int reason);
/** A failure's reason for the window: its own words where it has them, else its number's. */
QString WindowReasonText(const Failure& failure);

} // namespace zelm
