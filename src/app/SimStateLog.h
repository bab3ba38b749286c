// The demo program's read-out for the end-to-end test. With SERVOPROG_SIM_STATE naming a
// file, servoprog-sim appends to it, one line each, what a test needs to see without
// reading pixels:
//
//   pane LINE            every line added to the message pane, as it is added
//   world TEXT           every action of the "Simulated world" window
//   control NAME X Y     the centre of a button or box of that window, in its coordinates
//                        (written again when it moves)
//   modal TITLE | modal none   the modal dialog open now
//   popup NAME | popup none    the menu open now
//   slider NAME V X Y    a visible slider of the main window: value, handle centre
//   page NAME            the parameter page shown
//   link Family=F Name="N" Ready=0|1
//   servo none | servo block HEX...
//   flash ADDR:HEX... (runs of written bytes)   erased HEXHEX...
//   idle                 the program's own event loop runs again after pane lines, world
//                        actions or a dialog: the handler under way then has returned
//   exit                 the event loop ended; everything above is final
//
// A changed item is written again; the state lines go out before the pane line or world
// action that follows them, so a pane line comes after the writes that led to it. The flash
// and erased lines are the exception: a firmware update writes a pane line per record, so
// they are looked at only when the event loop runs (every 50 ms and at world actions).
#pragma once

#include "sim/SimWorld.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <map>

namespace servo::app {

class SimWorldWindow;
class MainWindow;

class SimStateLog : public QObject {
    Q_OBJECT
public:
    // Starts writing to `path` (created afresh). isOpen() tells whether it could.
    SimStateLog(const QString& path, MainWindow& form, sim::SimWorld& world,
                SimWorldWindow& window);
    bool isOpen() const { return file_.isOpen(); }

    // Writes whatever changed since the last look; the bootloader's flash too when `flash`.
    void look(bool flash = true);

private:
    void write(const QString& line);
    void put(const QString& key, const QString& line);

    QFile file_;
    MainWindow& form_;
    sim::SimWorld& world_;
    SimWorldWindow& window_;
    std::map<QString, QString> last_; // item -> its last line
    bool settling_ = false;           // pane lines, world actions or dialogs since the last "idle"
};

} // namespace servo::app
