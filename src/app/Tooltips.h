// What each parameter control does, in its tooltip and its accessible name: the meaning, the
// unit and the range it has now (ranges change with the servo's family, so the tooltip is
// written afresh each time it is about to show).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace servo::app {

// Gives every known control under `root` its accessible name and tooltip, and keeps the
// tooltip's range current.
void applyControlHelp(QWidget* root);

// The tooltip text for `control` as it stands now; empty for a control without help.
QString controlHelp(const QWidget* control);

// The object names of every parameter control that carries help.
QStringList parameterControlNames();

} // namespace servo::app
