// The input gate against the order in which presses are made and delivered.
#include "AppFixture.h"

#include <QTest>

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

} // namespace
