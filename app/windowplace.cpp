/*
 * Clamps a stored window place to the screens. It fixes the size first, then the position, so the
 * position's bound can use the final size.
 */
#include "app/windowplace.h"

#include <algorithm>

namespace {

// value within [low, high]; a range narrower than nothing holds low.
int Within(qint64 value, qint64 low, qint64 high)
{
    // std::clamp needs low <= high, so high is raised to low. With low 800 and high 600 the result
    // is 800.
    return int(std::clamp(value, low, std::max(low, high)));
}

} // namespace

QRect FitMainWindowPlace(const TGameSettings::TWindowPlace &place, const QRect &desktop,
                         const QRect &primary, QSize designed)
{
    const int width = Within(place.Width.value_or(designed.width()), designed.width(), desktop.width());
    const int height = Within(place.Height.value_or(designed.height()), designed.height(), desktop.height());
    const qint64 left = place.Left ? qint64(*place.Left)
                                   : primary.x() + primary.width() / 2 - designed.width() / 2;
    const qint64 top = place.Top ? qint64(*place.Top) : primary.y() + primary.height() / 2 - height / 2;
    // With desktop left 0, desktop width 1920 and window width 1000, left must lie in [0, 920], so
    // a stored 1500 becomes 920.
    return QRect(Within(left, desktop.left(), qint64(desktop.left()) + desktop.width() - width),
                 Within(top, desktop.top(), qint64(desktop.top()) + desktop.height() - height), width, height);
}
