// The dock's width: read from "assistant-dock.txt", dragged within its
// bounds, saved as a whole number.

#include "AssistantTestSupport.h"

#include "Desktop/Assistant/ViewModels/AssistantDockViewModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vantrel::Desktop::Tests {
namespace {

using Dock = ViewModels::AssistantDockViewModel;

struct WidthCase {
    const char* name;
    QByteArray bytes;  // what the file holds
    double width;
};

class DockWidthFile : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DockWidthFile, GivesTheWidthOr400) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(Q("assistant-dock.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();
    EXPECT_EQ(Dock::LoadWidth(path), GetParam().width);
    EXPECT_EQ(Dock(path, nullptr).Width(), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Cases, DockWidthFile,
                         ::testing::Values(WidthCase{"Whole", "512", 512}, WidthCase{"Fraction", "512.4", 512.4},
                                           WidthCase{"Blanks", " \t600\n", 600}, WidthCase{"Sign", "+450", 450},
                                           WidthCase{"Exponent", "1.2e3", 1200}, WidthCase{"AtTheLeast", "300", 300},
                                           WidthCase{"ByteOrderMark",
                                                     "\xEF\xBB\xBF"
                                                     "480",
                                                     480},
                                           WidthCase{"TooNarrow", "250", 400}, WidthCase{"JustBelow", "299.99", 400},
                                           WidthCase{"Negative", "-500", 400}, WidthCase{"NotANumber", "wide", 400},
                                           WidthCase{"Empty", "", 400}, WidthCase{"Grouped", "1,000", 400},
                                           WidthCase{"DecimalComma", "512,5", 400}, WidthCase{"Infinite", "inf", 400},
                                           WidthCase{"NaN", "nan", 400}, WidthCase{"Overflow", "1e999", 400},
                                           WidthCase{"TwoNumbers", "500 600", 400},
                                           WidthCase{"TooLong", QByteArray(100, '5'), 400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DockWidth, AMissingOrUnreadableFileGives400) {
    QTemporaryDir folder;
    EXPECT_EQ(Dock::LoadWidth(QDir(folder.path()).filePath(Q("missing.txt"))), 400);
    EXPECT_EQ(Dock::LoadWidth(folder.path()), 400);  // a folder
}

TEST(DockWidth, ADragStaysBetween300AndTheWindowLess360) {
    struct Case {
        double width, dx, window, expected;
    };
    for (const Case& c :
         {Case{400, -50, 1280, 450}, Case{400, 50, 1280, 350}, Case{400, 200, 1280, 300}, Case{400, -1000, 1280, 920},
          Case{400, -10, 600, 300}, Case{400, 10, 600, 300}, Case{400, -5000, 0, 5400}, Case{1000, 1, 1000, 640}}) {
        EXPECT_EQ(Dock::Dragged(c.width, c.dx, c.window), c.expected) << c.width << " " << c.dx << " " << c.window;
    }
}

TEST(DockWidth, ASavedWidthIsRoundedHalfToEven) {
    struct Case {
        double width;
        const char* saved;
    };
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(Q("sub/assistant-dock.txt"));
    for (const Case& c :
         {Case{600.5, "600"}, Case{601.5, "602"}, Case{512.4, "512"}, Case{512.6, "513"}, Case{400, "400"}}) {
        Dock::SaveWidth(path, c.width);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(c.saved)) << c.width;
    }
}

TEST(DockWidth, ASaveThatFailsIsIgnored) {
    QTemporaryDir folder;
    QFile blocker(QDir(folder.path()).filePath(Q("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Dock::SaveWidth(QDir(folder.path()).filePath(Q("file/assistant-dock.txt")), 500);  // no throw
}

TEST(DockWidth, DraggingChangesTheWidthAndTheEndOfTheDragSavesIt) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(Q("assistant-dock.txt"));
    Dock dock(path, nullptr);
    EXPECT_EQ(dock.Width(), 400);
    QSignalSpy changed(&dock, &Dock::WidthChanged);
    dock.drag(-100.5, 1280);
    dock.drag(std::numeric_limits<double>::quiet_NaN(), 1280);
    EXPECT_EQ(dock.Width(), 500.5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(path));
    dock.endDrag();
    EXPECT_EQ(Dock(path, nullptr).Width(), 500);
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
