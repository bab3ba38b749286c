// The object names of the windows and their controls: the names scenario scripts, the fault
// matrix, the end-to-end scripts and the state log use to reach a control. They keep the form's
// original names; the C++ side uses plain names. Each constant is set on the member (or local
// widget) named beside it. The parameter panel's controls (sliders, check boxes, their labels)
// are named by the panel model's tables (params/PanelModel.h) and set by PanelView.
#pragma once

namespace servo::app::objname {

// MainWindow
inline constexpr const char* MainWindow = "TForm1";         // the window itself
inline constexpr const char* FrameStack = "cxpgcntrl2";     // frameStack_
inline constexpr const char* FramePage = "cxtbsht5";        // the frame's one page
inline constexpr const char* Banner = "img1";               // banner_
inline constexpr const char* BannerScene = "vgscn1";        // bannerScene_
inline constexpr const char* PanelArea = "rzpnl1";          // the area under the banner
inline constexpr const char* Pane = "vghdmHudMemo1";        // pane_ (the message pane)
inline constexpr const char* HiddenPane = "cxm1";           // hiddenPane_
inline constexpr const char* ProgressStep = "progressStep"; // progressStep_
inline constexpr const char* ProgressBar = "progressBar";   // progressBar_
inline constexpr const char* PageStack = "cxpgcntrl1";      // pageStack_
inline constexpr const char* PageAas = "cxtbsht1";          // pageStack_ page 0
inline constexpr const char* PageAns = "cxtbsht2";          // pageStack_ page 1
inline constexpr const char* Page9806 = "cxtbsht3";         // pageStack_ page 2
inline constexpr const char* PageUpl = "cxtbsht4";          // pageStack_ page 3
// The identity cards of pages "AAS" and "UPL" (PanelView::showIdentity).
inline constexpr const char* AasServoName = "cxlblServoName";
inline constexpr const char* AasManufacture = "cxlblManuf";
inline constexpr const char* AasFirmware = "cxlblFirm";
inline constexpr const char* UplServoName = "cxlbl5";
inline constexpr const char* UplManufacture = "cxlbl6";
inline constexpr const char* UplFirmware = "cxlbl7";
inline constexpr const char* PanelSource = "lblPanelSource"; // panelSource_
inline constexpr const char* FollowUsLink = "img8";          // followUsLink_ (openFollowUs)
inline constexpr const char* WebSiteLink = "img7";           // openWebSite
inline constexpr const char* SupportLink = "Image1";         // openSupport
inline constexpr const char* BottomBar = "img2";             // bottomBar_
inline constexpr const char* ConnectedIcon = "imgConn";      // connectedIcon_
inline constexpr const char* NotConnectedIcon = "imgNoConn"; // notConnectedIcon_
// The corner buttons (corner_[key]) and the hidden pictures that carry the same handler.
inline constexpr const char* ReadButton = "vgcrnrbtnCornerButton1";  // "read": read()
inline constexpr const char* WriteButton = "vgcrnrbtnCornerButton2"; // "write": write()
inline constexpr const char* OpenButton = "vgcrnrbtnCornerButton3";  // "open": open()
inline constexpr const char* SaveButton = "vgcrnrbtnCornerButton4";  // "save": save()
inline constexpr const char* UpfButton = "vgcrnrbtnCornerButton5";   // "upf": updateFirmware()
inline constexpr const char* ExitButton = "vgcrnrbtnCornerButton6";  // "exit": exit()
inline constexpr const char* DefaultButton =
    "vgcrnrbtnCornerButton9"; // "default": restoreDefaults()
inline constexpr const char* ReadPicture = "imgRead";
inline constexpr const char* WritePicture = "img5";
inline constexpr const char* OpenPicture = "imgOpen";
inline constexpr const char* SavePicture = "imgSave";
inline constexpr const char* UpfPicture = "imgUPF";
inline constexpr const char* ExitPicture = "imgEXIT";
// The pane's context menu (makePaneMenu) and the recent files (makeRecentMenu).
inline constexpr const char* PaneMenu = "paneMenu";
inline constexpr const char* SaveReportTraceItem = "saveReportTrace"; // saveReportTrace()
inline constexpr const char* AboutItem = "about";                     // showAboutBox()
inline constexpr const char* RestoreBackupItem = "restoreBackup";     // restoreBackup()
inline constexpr const char* SaveLogItem = "saveLog";                 // saveLog()
inline constexpr const char* RecentMenu = "recentMenu";

// FirmwareWarningDialog
inline constexpr const char* FirmwareWarning = "TForm2"; // the window itself
inline constexpr const char* WarningBackground = "img1"; // background_ (dragWindow)
inline constexpr const char* WarningText = "ilbl1";      // text_
inline constexpr const char* WarningYes = "btn1";        // yes_ (answerYes)
inline constexpr const char* WarningNo = "btn2";         // no_ (answerNo)

// AdvancedPowerDialog
inline constexpr const char* AdvancedPower = "TForm3";           // the window itself
inline constexpr const char* MinPowerLabel = "vglblLabel1";      // minPowerLabel_
inline constexpr const char* MinPowerSlider = "tb_min";          // minPowerSlider_
inline constexpr const char* SysAmpLabel = "vglblLabel2";        // sysAmpLabel_
inline constexpr const char* SysAmpSlider = "tb_samp";           // sysAmpSlider_
inline constexpr const char* PowerOk = "vgcrnrbtnCornerButton1"; // okButton_ (ok)

} // namespace servo::app::objname
