#pragma once

#include <QString>

namespace zelm {

/** The system's own words for an errno value, for messages that name the reason. */
QString ErrnoText(int error);

} // namespace zelm
