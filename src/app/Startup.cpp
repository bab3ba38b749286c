#include "app/Startup.h"

#include "app/TForm1.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace servo::app {

int runProgram(int& argc, char** argv, const std::function<HidController&()>& makeHid, Clock& clock,
               const std::function<void()>& afterStart) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Program Software"));
    QApplication::setApplicationDisplayName(QStringLiteral("Program Software"));
    try {
        Settings settings = Settings::loadFor(QCoreApplication::applicationDirPath().toStdString());
        TForm1 form(Form1Ports{makeHid(), clock, nullptr, settings, {}});
        form.show();
        QTimer::singleShot(0, [&] { afterStart(); });
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Program Software"),
                              QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Program Software"), QString());
    }
    return 1;
}

} // namespace servo::app
