// The parameter files' world for the file fuzz targets: the models, quiet ports, a scripted
// open/save dialog and ParamFiles over one parameter image.
#pragma once

#include "FuzzSupport.h"

#include "files/ParamFiles.h"
#include "params/ParamImage.h"

namespace fuzz {

struct FilesWorld {
    servo::LinkState link;
    servo::PanelModel panel{link};
    servo::ShellModel shell;
    QuietPane pane;
    ScriptedFiles dialogs;
    QuietNotice notice;
    CountingClock clock;
    servo::ParamImage image{};
    servo::ParamFiles files{
        servo::ParamFilesPorts{link, panel, shell, pane, dialogs, notice, clock, settings()},
        image};
};

} // namespace fuzz
