#pragma once

#include <cstdint>

// The kinds of toolbar items, as stored in "Toolbars.Mdb".
enum tControlsTypes : std::int32_t {
    ControlButton = 1,
    ControlComboBox = 2,
    ControlComboBoxSorted = 3,
    ControlCheckBox = 4,
};
