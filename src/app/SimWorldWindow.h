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

    // Stands at the right of `main`, inside the screen.
    void placeBeside(const QWidget& main);

    // What the buttons do.
    void plugAdapter();
    void unplugAdapter();
    // Plugs a servo of the family chosen in the list; with "firmware missing" ticked it
    // answers queries with zeros (only its bootloader works) until a firmware update.
    void plugServo();
    void pullServo();
    // The next `count` reports written meet the fault.
    void injectFault(sim::SimWorld::Fault fault, int count);
    // Asks for a file name and writes the sample firmware there.
    void makeSampleFirmwareAsked();
    // Writes a sample firmware for the bootloader and servo as they are set now. False when
    // it cannot be written; the status line says why.
    bool makeSampleFirmware(const QString& path);

    // The model name a sample firmware is made for: the servo's stored name, blanks removed.
    QString sampleModel() const;
    QString status() const;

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
    QComboBox* bootVersion_ = nullptr;
    QLineEdit* bootIdentity_ = nullptr;
    QLabel* servoInfo_ = nullptr;
    QPlainTextEdit* memory_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace servo::app
