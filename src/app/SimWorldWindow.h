// The "Simulated world" window of the demo program: the hands that plug and pull the
// simulated adapter and servo, spoil the next reports, choose what the servo's bootloader
// answers, and make a sample firmware file that the bootloader accepts.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"
#include "sim/SimWorld.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace servo::app {

class SimWorldWindow : public QWidget {
    Q_OBJECT
public:
    // `files` answers the sample firmware's save dialog; empty: the toolkit's dialog.
    SimWorldWindow(sim::SimWorld& world, Settings settings, FileDialogPort* files = nullptr,
                   QWidget* parent = nullptr);
    ~SimWorldWindow() override;

    // Stands beside `main` where the screen has room; otherwise where it covers the least of
    // `main` and none of its corner buttons, after moving `main` sideways on the screen when
    // that lets it cover less.
    void placeBeside(QWidget& main);

    // What the buttons do.
    void plugAdapter();
    void unplugAdapter();
    // Plugs a servo of the family chosen in the list; with "firmware missing" ticked it
    // answers queries with zeros (only its bootloader works) until a firmware update.
    void plugServo();
    void pullServo();
    // Which reports a fault meets: the next ones written, whatever they are, or those of the
    // program's next operation (a Read, a Write, an update...): the reports of the poll, which
    // queries the servo every 300 ms, pass unharmed (see pollRunning).
    enum class Aim { NextReports, NextOperation };
    // The next `count` reports aimed at meet the fault.
    void injectFault(sim::SimWorld::Fault fault, int count, Aim aim = Aim::NextReports);
    // Asks for a file name and writes the sample firmware there.
    void makeSampleFirmwareAsked();
    // Writes a sample firmware for the bootloader and servo as they are set now. False when
    // it cannot be written; the status line says why.
    bool makeSampleFirmware(const QString& path);

    // The model name a sample firmware is made for: the servo's stored name, blanks removed.
    QString sampleModel() const;
    QString status() const;

    // Whether the program's servo poll is sending its reports right now; the faults aimed at
    // the next operation let those pass. Empty: no report is taken for the poll's.
    std::function<bool()> pollRunning;

    // Told of every action in a few words (the demo program's test read-out).
    std::function<void(const QString&)> onAction;

private:
    void build();
    void applyBootloader();
    void refresh();
    void tell(const QString& what);
    void reportSeen(const std::string& direction, const ReportBytes& report);

    sim::SimWorld& world_;
    Settings settings_;
    std::unique_ptr<FileDialogPort> ownFiles_;
    FileDialogPort* files_ = nullptr;
    // The query answer a servo without firmware keeps back until it is updated.
    std::optional<std::array<std::uint8_t, 4>> heldBackQuery_;

    QLineEdit* product_ = nullptr;
    QCheckBox* denied_ = nullptr;
    QComboBox* family_ = nullptr;
    QCheckBox* noFirmware_ = nullptr;
    QSpinBox* faultCount_ = nullptr;
    QComboBox* faultAim_ = nullptr;
    QComboBox* bootVersion_ = nullptr;
    QLineEdit* bootIdentity_ = nullptr;
    QLabel* servoInfo_ = nullptr;
    QPlainTextEdit* memory_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace servo::app
