#pragma once
// Whether the user's D-Bus session bus could be reached, answered without connecting: Qt
// connects on a thread of its own, which costs a command line a few milliseconds even when
// there is no bus at all.
namespace sessionbus {

// False only where the D-Bus library would certainly find no session bus; true where it may.
bool mayExist();

} // namespace sessionbus
