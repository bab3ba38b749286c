// The window in the user's locale. QApplication hands the environment's locale to the C
// library, and the toolkit takes its default locale from the environment too; the test sets
// both. The window must still show numbers with "." and compare servo names by ASCII letter
// case, as the command line does.
#include "AppFixture.h"

#include "firmware/FirmwareFile.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>

#include <clocale>
#include <cstdio>

namespace {

using servo::PanelModel;

struct UserLocale : Window, ::testing::WithParamInterface<const char*> {
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        savedQt_ = QLocale();
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()).section('.', 0, 0)));
    }
    void TearDown() override {
        form.reset();
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(savedQt_);
    }

    std::string saved_;
    QLocale savedQt_;
};

TEST_P(UserLocale, TheWindowShowsDecimalPointsAndComparesNamesByAsciiCase) {
    // The locale is in force: the C library and the toolkit would both write a comma.
    char c[16];
    std::snprintf(c, sizeof c, "%.1f", 39.2);
    ASSERT_STREQ(c, "39,2");
    ASSERT_EQ(QLocale().toString(39.2, 'f', 1), "39,2");

    make();
    panel().setPosition(PanelModel::Slider::PWM, 100);
    EXPECT_EQ(child<QLabel>("lbl3")->text().toStdString(), "PWM Power: 39.2 %");
    panel().setPosition(PanelModel::Slider::UplProPTL, 25);
    EXPECT_EQ(child<QLabel>("lbl12")->text().toStdString(), "ProPTL: 2.5 s");
    panel().setEditValue(PanelModel::Edit::L1PWM, 60.5);
    EXPECT_EQ(child<QDoubleSpinBox>("edtL1PWM")->text().toStdString(), "60.5 %");

    // Under tr_TR the C library lowers "I" to "I", not to "i".
    testfiles::ScriptedWarnings dialogs{false}; // every warning is answered No
    const std::vector<std::string> header = {"#1234MINI850 @"};
    EXPECT_EQ(
        servo::CheckFirmwareHeader(header, {0x12, 0x34}, servo::family::F850, "mini850", dialogs),
        servo::HeaderVerdict::GoOn);
    EXPECT_EQ(
        servo::CheckFirmwareHeader(header, {0x12, 0x34}, servo::family::F850, "MINI851", dialogs),
        servo::HeaderVerdict::WrongModel);
    EXPECT_TRUE(dialogs.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, UserLocale, ::testing::Values("de_DE.UTF-8", "tr_TR.UTF-8"),
                         [](const auto& locale) { return std::string(locale.param).substr(0, 5); });

} // namespace
