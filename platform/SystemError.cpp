#include "platform/SystemError.h"

#include <cstring>

namespace zelm {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace zelm
