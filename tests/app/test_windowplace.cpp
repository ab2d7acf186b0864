// The main window's stored place brought within the screens.
#include "app/windowplace.h"

#include <QTest>

#include <climits>
#include <optional>

using TPlace = TGameSettings::TWindowPlace;
// Registering the type lets a stored place travel in a QTest data column.
Q_DECLARE_METATYPE(TPlace)

namespace {

TPlace Place(std::optional<int> left, std::optional<int> top, std::optional<int> width,
             std::optional<int> height)
{
    TPlace place;
    place.Left = left;
    place.Top = top;
    place.Width = width;
    place.Height = height;
    return place;
}

// In the fit rows the whole desktop and the primary screen are this same area, so centring and
// clamping both use 1920x1080.
const QRect Desktop(0, 0, 1920, 1080);
const QSize Designed(660, 490);

} // namespace

class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<TPlace>("place");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("as stored") << Place(10, 20, 700, 600) << QRect(10, 20, 700, 600);
        // Centring traced: left is (1920 - 660) / 2 = 630 and top is (1080 - 490) / 2 = 295, at
        // the designed size.
        QTest::newRow("nothing stored: centred") << Place({}, {}, {}, {}) << QRect(630, 295, 660, 490);
        // A stored height alone is kept and centred: top becomes (1080 - 600) / 2 = 240.
        QTest::newRow("centred on the stored height") << Place({}, {}, {}, 600) << QRect(630, 240, 660, 600);
        QTest::newRow("below the designed size") << Place(0, 0, 10, -5) << QRect(0, 0, 660, 490);
        QTest::newRow("larger than the screens") << Place(0, 0, 5000, 4000) << QRect(0, 0, 1920, 1080);
        // The place is pulled back just far enough to fit: left 1920 - 700 = 1220, top 1080 - 600
        // = 480.
        QTest::newRow("off to the right and below") << Place(3000, 2000, 700, 600) << QRect(1220, 480, 700, 600);
        QTest::newRow("off to the left and above") << Place(-800, -50, 700, 600) << QRect(0, 0, 700, 600);
        QTest::newRow("integer limits") << Place(INT_MAX, INT_MIN, INT_MAX, INT_MAX) << QRect(0, 0, 1920, 1080);
        // Negative sizes fall back to the designed 660x490. The left at INT_MIN clamps to 0, and
        // the top at INT_MAX clamps to 1080 - 490 = 590.
        QTest::newRow("negative limits") << Place(INT_MIN, INT_MAX, INT_MIN, INT_MIN) << QRect(0, 590, 660, 490);
    }
    void fit()
    {
        QFETCH(TPlace, place);
        QFETCH(QRect, placed);
        QCOMPARE(FitMainWindowPlace(place, Desktop, Desktop, Designed), placed);
    }

    // Two screens side by side: a place on the second one is kept.
    void secondScreen()
    {
        const QRect desktop(0, 0, 3840, 1080);
        const QRect primary(0, 0, 1920, 1080);
        QCOMPARE(FitMainWindowPlace(Place(2500, 100, 700, 600), desktop, primary, Designed),
                 QRect(2500, 100, 700, 600));
        // With nothing stored, the window centres on the primary screen (630, 295), not on the
        // 3840-wide desktop.
        QCOMPARE(FitMainWindowPlace(Place({}, {}, {}, {}), desktop, primary, Designed), QRect(630, 295, 660, 490));
    }

    // Screens smaller than the designed size: the designed size all the same, at the corner.
    void smallScreen()
    {
        const QRect small(0, 0, 640, 480);
        // The 640x480 screen is smaller than 660x490, so the size is not shrunk and the stored
        // left and top are dropped for 0, 0.
        QCOMPARE(FitMainWindowPlace(Place(100, 100, 700, 600), small, small, Designed), QRect(0, 0, 660, 490));
    }
};

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
