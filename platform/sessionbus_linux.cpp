#include "platform/sessionbus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace sessionbus {

bool mayExist()
{
    // Where libdbus looks, in its order: the address in the environment, the socket "bus" in
    // the user's runtime folder, then a bus it starts for the X display.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
            QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/bus")) ||
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace sessionbus
