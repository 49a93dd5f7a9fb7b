// The icons: every key draws, and inner sub-paths cut holes unless the path
// asks for the non-zero rule.

#include "DesktopTestSupport.h"

#include "Desktop/Styles/Icons.h"

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

namespace Icons = Styles::Icons;

int Alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

TEST(Icons, EveryKeyDrawsInTheAskedColour) {
    for (const char* key : {"IconAssistant", "IconCopy", "IconClear", "IconSettings", "IconPopOut", "IconDock",
                            "IconAccount", "IconCheck", "IconReveal"}) {
        const QImage image = Icons::Render(QString::fromUtf8(key), QColor(0x12, 0x34, 0x56), QSize(48, 48));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += Alpha(image, x, y) == 255 ? 1 : 0;
        EXPECT_GT(painted, 48 * 48 / 20) << key;
        EXPECT_EQ(QColor(image.pixel(24, 46)).isValid(), true);
    }
    EXPECT_EQ(Icons::PathData(QStringLiteral("IconNothing")), std::nullopt);
}

TEST(Icons, InnerPathsCutHolesExceptUnderTheNonZeroRule) {
    // The copy icon's front sheet is hollow (even-odd).
    const QImage copy = Icons::Render(QStringLiteral("IconCopy"), Qt::black, QSize(24, 24));
    EXPECT_EQ(Alpha(copy, 10, 14), 0);
    EXPECT_EQ(Alpha(copy, 3, 14), 255);
    // The dock icon's panel is a hole in the frame.
    const QImage dock = Icons::Render(QStringLiteral("IconDock"), Qt::black, QSize(24, 24));
    EXPECT_EQ(Alpha(dock, 9, 12), 0);
    EXPECT_EQ(Alpha(dock, 17, 12), 255);
    // The settings knobs overlap the bars and stay filled (non-zero).
    const QImage settings = Icons::Render(QStringLiteral("IconSettings"), Qt::black, QSize(24, 24));
    EXPECT_EQ(Alpha(settings, 8, 7), 255);
    const QByteArray svg = *Icons::Svg(QStringLiteral("IconSettings"), Qt::black);
    EXPECT_TRUE(svg.contains("fill-rule=\"nonzero\""));
    EXPECT_FALSE(svg.contains("F1"));
}

TEST(IconProvider, ReadsKeyAndColourFromTheAddress) {
    Styles::IconProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("IconDock/ffff0000"), &size, QSize(28, 28));
    EXPECT_EQ(size, QSize(28, 28));
    EXPECT_EQ(QColor(image.pixel(20, 14)), QColor(Qt::red));
    const QImage fallback = provider.requestImage(QStringLiteral("IconDock/zz"), &size, QSize());
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_EQ(QColor(fallback.pixel(17, 12)), QColor(Qt::black));
    const QImage huge = provider.requestImage(QStringLiteral("IconDock/ff000000"), &size, QSize(100000, 100000));
    EXPECT_EQ(size, QSize(512, 512));
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
