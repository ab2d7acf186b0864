#pragma once
// The main window's place from the values stored in "QVORA.ini": any integer may stand there
// (edited by hand, written on another machine), so each is brought within the screens before
// any arithmetic is done with it.
#include "app/settings.h"

#include <QRect>
#include <QSize>

// The normal (not maximized) place: width and height between the designed size and the
// screens' size, the defaults of missing values as at the first start (centred on the
// primary screen), and the whole window on the screens. desktop: the screens' united
// area; primary: the primary screen's (both panels included).
QRect FitMainWindowPlace(const TGameSettings::TWindowPlace &place, const QRect &desktop,
                         const QRect &primary, QSize designed);
