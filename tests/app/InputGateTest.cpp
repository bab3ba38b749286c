// The input gate against the order in which presses are made and delivered.
#include "AppFixture.h"

#include <QCloseEvent>
#include <QTest>

#include "app/EventPump.h"
#include "sim/SimWorld.h"

namespace {

TEST_F(Window, APressMadeBeforeAHandlerStartedPassesThoughDeliveredAfterIt) {
    make("");
    std::vector<QString> clicks;
    form->onHandlerClick = [&](const QString& b, bool) {
        clicks.push_back(b);
        if (b == "read") nowMs += 50; // Read holds the window thread for 50 ms
    };
    // A first click ties the event clock to the program's.
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    // Two seconds on, a handler runs (the poll's tick does the same); the press that follows
    // was made well before it started and waited in the queue behind it.
    nowMs += 2000;
    form->click("read", false);
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    EXPECT_EQ(clicks, (std::vector<QString>{"write", "read", "write"}));
}

TEST_F(Window, APressMadeWhileAHandlerRanIsDroppedExceptOnExitWhichCloses) {
    make("");
    std::vector<QString> clicks;
    form->onHandlerClick = [&](const QString& b, bool) {
        clicks.push_back(b);
        if (b == "read") nowMs += 3000; // Read waits out a silent adapter's time-out
    };
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    QTest::mouseClick(child("vgcrnrbtnCornerButton1"), Qt::LeftButton);
    // Both presses were made while Read waited and are delivered after it: Write is dropped,
    // Exit is not.
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    ASSERT_TRUE(form->isVisible());
    QTest::mouseClick(child("vgcrnrbtnCornerButton6"), Qt::LeftButton);
    EXPECT_EQ(clicks, (std::vector<QString>{"write", "read", "exit"}));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Window, AWindowClosedWhileAWaitPassesClosesOnceTheHandlerHasReturned) {
    make("");
    // A close that reaches the window in a pass of a wait (the handler is still talking to
    // the adapter, which closing releases) is held back until the event loop proper runs.
    QCoreApplication::postEvent(form.get(), new QCloseEvent);
    servo::app::EventPump::pass();
    EXPECT_TRUE(form->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST(PumpingHidController, TheDeviceItHandsOutTellsTheAdaptersPathAndProduct) {
    // The report trace names the adapter by what the outermost wrapper tells.
    servo::sim::SimWorld world;
    const std::string path = world.plugAdapter().path;
    servo::app::PumpingHidController pump(world);
    const auto device = pump.checkOut(0x0471, 0x13AA);
    ASSERT_TRUE(device);
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(device->path(), path);
    EXPECT_EQ(device->productString(), "Servo Adapter");
}

} // namespace
