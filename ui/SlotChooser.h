#pragma once

#include <QDialog>
#include <array>

class QRadioButton;
class QPushButton;

namespace hdv {
class Vistrel;
}

namespace hdv::ui {

/// "Select Logo Storage Bin": four logo options; choosing one makes it the current slot exactly as the
/// logo strip's option button does. Slots above the model's limit are offered disabled.
class SlotChooser : public QDialog {
    Q_OBJECT
public:
    explicit SlotChooser(Vistrel& vistrel, QWidget* parent = nullptr);

    /// Shows the chooser modally; the current slot is what it was left at.
    static void choose(Vistrel& vistrel, QWidget* parent);

    /// Options 1..4; 0 is never shown.
    std::array<QRadioButton*, 5> optLOGO{};
    QPushButton* cmdOK = nullptr;

    static constexpr int kSlots = 4;

private:
    void render();

    Vistrel& m_vistrel;
};

} // namespace hdv::ui
