// The parameter panel on screen: one widget per visible control of the panel model, named
// by the form's own names. Every widget mirrors the model (value, range, enabled, visible,
// label text, list items) and hands the user's changes to the model's user operations, so
// that a mouse drag and a scripted change run the same rules.
#pragma once

#include "base/ShellModel.h"
#include "params/PanelModel.h"

#include <QPalette>
#include <QRect>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QSlider;
class QWidget;

namespace servo::app {

// Ties widgets to the model entries of their object names.
class PanelBinding {
public:
    explicit PanelBinding(PanelModel& model) : model_(model) {}
    PanelBinding(const PanelBinding&) = delete;
    PanelBinding& operator=(const PanelBinding&) = delete;

    void slider(QSlider* w, PanelModel::Slider role);
    // `user` is the model's operation for a user's click on this box.
    void check(QCheckBox* w, void (PanelModel::*user)(bool));
    void edit(QDoubleSpinBox* w, PanelModel::Edit role);
    void list(QComboBox* w);
    void label(QLabel* w);

    // Redraws every bound widget from the model, with the widgets' signals blocked.
    void refresh();
    // Marks the controls named (sorted) as changed and not yet written, and unmarks the
    // others. A marked widget carries the property "changed" = true.
    void markChanged(const std::vector<std::string>& names);

private:
    enum class Kind { Slider, Check, Edit, List, Label };
    struct Bound {
        QWidget* widget;
        Kind kind;
        std::string name;
    };
    void add(QWidget* w, Kind kind);
    void refreshOne(const Bound& b);

    PanelModel& model_;
    std::vector<Bound> bound_;
    std::map<QWidget*, QPalette> unmarked_; // the palettes of marked widgets before marking
};

// The pages "AAS" and "UPL" of the panel, built on the pages given.
class PanelView {
public:
    PanelView(PanelModel& model, QWidget* aasPage, QWidget* uplPage);

    void refresh() { binding_.refresh(); }
    void markChanged(const std::vector<std::string>& names) { binding_.markChanged(names); }
    // Shows the servo's identity in the card of page "AAS" or "UPL": each label its prefix
    // and the field ("Servo Name: " alone for an empty name).
    void showIdentity(PanelPage page, const IdentityText& identity);

private:
    struct IdentityCard {
        QLabel* name = nullptr;
        QLabel* manufactured = nullptr;
        QLabel* firmware = nullptr;
    };
    void buildAas(QWidget* page);
    void buildUpl(QWidget* page);
    QFrame* card(QWidget* page, const QString& title, const QRect& geometry);
    IdentityCard identityCard(QWidget* page, const char* name, const char* manuf, const char* firm);
    QSlider* sliderRow(QWidget* card, int y, const char* sliderName, const char* labelName,
                       PanelModel::Slider role);
    QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text,
                        void (PanelModel::*user)(bool));
    QDoubleSpinBox* spinEdit(QWidget* parent, const char* name, PanelModel::Edit role, bool time);

    PanelBinding binding_;
    IdentityCard aasIdentity_;
    IdentityCard uplIdentity_;
};

} // namespace servo::app
