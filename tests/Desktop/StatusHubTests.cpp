// The per-window status hub on its own: the busy list, the message slot
// and the busy count behind the cursor.

#include "Desktop/Views/StatusControls.h"
#include "Desktop/Views/StatusHub.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using Views::BusyNoteBase;
using Views::StatusHub;
using Views::StatusNoteBase;

class StatusHubTest : public ::testing::Test {
protected:
    BusyNoteBase* Note(const QString& text) {
        auto* note = new BusyNoteBase();
        note->SetText(text);
        notes_.emplace_back(note);
        return note;
    }

    QQuickWindow window_;
    StatusHub* hub_ = StatusHub::Of(&window_);
    std::vector<std::unique_ptr<BusyNoteBase>> notes_;
};

TEST_F(StatusHubTest, OneHubPerWindowThatGoesWithIt) {
    EXPECT_EQ(StatusHub::Of(&window_), hub_);
    EXPECT_EQ(StatusHub::Of(nullptr), nullptr);
    QPointer<StatusHub> other;
    {
        QQuickWindow window;
        other = StatusHub::Of(&window);
        EXPECT_NE(other, hub_);
    }
    EXPECT_TRUE(other.isNull());
}

TEST_F(StatusHubTest, DoingIsTheNewestBusyNoteWithText) {
    BusyNoteBase* reading = Note(QStringLiteral("Reading"));
    BusyNoteBase* blank = Note(QStringLiteral("  "));
    EXPECT_TRUE(hub_->Doing().isNull());
    EXPECT_FALSE(hub_->IsBusy());
    QSignalSpy changed(hub_, &StatusHub::Changed);

    hub_->Start(reading);
    hub_->Start(blank);
    EXPECT_TRUE(hub_->IsBusy());
    EXPECT_EQ(hub_->Doing(), QStringLiteral("Reading"));  // the newest has no text
    blank->SetText(QStringLiteral("Previewing"));
    EXPECT_EQ(hub_->Doing(), QStringLiteral("Previewing"));
    hub_->Start(reading);  // started again: the newest once more
    EXPECT_EQ(hub_->Doing(), QStringLiteral("Reading"));
    EXPECT_EQ(changed.count(), 3);

    EXPECT_TRUE(hub_->Stop(reading));
    EXPECT_FALSE(hub_->Stop(reading));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(hub_->Doing(), QStringLiteral("Previewing"));
    hub_->Stop(blank);
    EXPECT_FALSE(hub_->IsBusy());
    EXPECT_TRUE(hub_->Doing().isNull());
}

TEST_F(StatusHubTest, OnlyTheLastSpeakerClearsTheMessage) {
    StatusNoteBase a;
    StatusNoteBase b;
    QSignalSpy changed(hub_, &StatusHub::Changed);
    hub_->Say(&a, QStringLiteral("one"));
    hub_->Say(&b, QStringLiteral("two"));
    EXPECT_EQ(hub_->Message(), QStringLiteral("two"));
    hub_->Say(&a, QStringLiteral(" "));
    EXPECT_EQ(hub_->Message(), QStringLiteral("two"));
    hub_->Say(&b, QString());
    EXPECT_TRUE(hub_->Message().isNull());  // "one" does not come back
    EXPECT_EQ(changed.count(), 4);          // raised in every case
}

TEST_F(StatusHubTest, TheBusyCountNeverGoesBelowZeroAndDrivesTheCursor) {
    hub_->ChangeShowing(+1);
    hub_->ChangeShowing(+1);
    EXPECT_EQ(hub_->Showing(), 2);
    EXPECT_EQ(window_.cursor().shape(), Qt::BusyCursor);
    hub_->ChangeShowing(-1);
    EXPECT_EQ(window_.cursor().shape(), Qt::BusyCursor);
    hub_->ChangeShowing(-3);
    EXPECT_EQ(hub_->Showing(), 0);
    EXPECT_EQ(window_.cursor().shape(), Qt::ArrowCursor);
    hub_->ChangeShowing(+1);
    EXPECT_EQ(hub_->Showing(), 1);
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
