// The real main window, offscreen, driven by real mouse and key events.
#include "AppFixture.h"

#include "app/QtPorts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace servo;

namespace {

TEST_F(Window, LinkPicturesOpenTheirAddressesAndAnEmptyOneDoesNothing) {
    make("[links]\nsite = https://one.example/\nsite2 = https://two.example/\nsocial =\n");
    QTest::mouseClick(child("img7"), Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mouseClick(child("Image1"), Qt::LeftButton, {}, QPoint(70, 60));
    QTest::mouseClick(child("img8"), Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_EQ(opened, (std::vector<QString>{"https://one.example/", "https://two.example/"}));
}

TEST_F(Window, CornerButtonsPassTheShiftStateOfTheClick) {
    make("");
    std::vector<std::pair<QString, bool>> clicks;
    form->onHandlerClick = [&](const QString& b, bool shift) { clicks.emplace_back(b, shift); };
    QTest::mouseClick(child("vgcrnrbtnCornerButton1"), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    QTest::mouseClick(child("vgcrnrbtnCornerButton4"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(clicks, (std::vector<std::pair<QString, bool>>{
                          {"read", true}, {"write", false}, {"save", true}}));
    // A disabled button ignores the hand.
    child("vgcrnrbtnCornerButton9")->setEnabled(false);
    QTest::mouseClick(child("vgcrnrbtnCornerButton9"), Qt::LeftButton);
    EXPECT_TRUE(form->click("default", false));
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(Window, TypedTextStaysAndLogLinesFollowOnNewLines) {
    make("");
    auto* memo = qobject_cast<QPlainTextEdit*>(child("vghdmHudMemo1"));
    ASSERT_TRUE(memo);
    EXPECT_FALSE(memo->isReadOnly());
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "abc");
    world.plugAdapter({.product = "Adapter X"});
    world.unplugAdapter();
    EXPECT_EQ(memo->toPlainText(), "Info:Adapter X\nAdapter plug-in!\nAdapter remove!");
    QTest::keyClicks(memo, "typed");
    form->programmer().AppendLog("next");
    EXPECT_EQ(memo->toPlainText().toStdString(),
              "Info:Adapter X\nAdapter plug-in!\nAdapter remove!typed\nnext");
    // The hidden mirror gets the log lines only.
    auto* mirror = qobject_cast<QPlainTextEdit*>(child("cxm1"));
    EXPECT_EQ(mirror->toPlainText().toStdString(),
              "Info:Adapter X\nAdapter plug-in!\nAdapter remove!\nnext");
}

TEST_F(Window, ExitClosesTheWindowAndReleasesTheAdapter) {
    make("");
    world.plugAdapter();
    ASSERT_TRUE(form->programmer().link().Adapter);
    QTest::mouseClick(child("vgcrnrbtnCornerButton6"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->programmer().link().Adapter);
    // The adapter can be checked out again: it was released, not leaked.
    EXPECT_TRUE(world.checkOut(sim::kVendor, sim::kProduct));
}

TEST_F(Window, ProgressFigureReplacesThePaneAndIsPaintedOnlyWhenItChanges) {
    make("");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* memo = child<QPlainTextEdit>("vghdmHudMemo1");
    auto* mirror = child<QPlainTextEdit>("cxm1");
    form->typeIntoPane("typed");
    app::QtMessagePane& pane = form->pane();
    PaintCount count(memo->viewport());

    pane.clearVisibleThenAppend("5%");
    pane.repaintNow();
    EXPECT_EQ(memo->toPlainText(), "5%");
    const int afterFirst = count.paints;
    EXPECT_GT(afterFirst, 0);
    // The same figure again: the pane shows it already and is not painted again.
    pane.clearVisibleThenAppend("5%");
    pane.repaintNow();
    EXPECT_EQ(memo->toPlainText(), "5%");
    EXPECT_EQ(count.paints, afterFirst);
    // A new figure, and a pane emptied, are painted at once.
    pane.clearVisibleThenAppend("6%");
    pane.repaintNow();
    EXPECT_EQ(memo->toPlainText(), "6%");
    EXPECT_GT(count.paints, afterFirst);
    const int afterSecond = count.paints;
    pane.clearVisible();
    pane.repaintNow();
    EXPECT_GT(count.paints, afterSecond);
    // The mirror keeps every step, in order with the log lines: before the next log line, or
    // at the event loop's next turn.
    form->programmer().AppendLog("logged");
    pane.clearVisibleThenAppend("7%");
    QCoreApplication::processEvents();
    EXPECT_EQ(mirror->toPlainText().toStdString(),
              std::string(kVersionLine) + "\n5%\n5%\n6%\nlogged\n7%");
}

} // namespace
