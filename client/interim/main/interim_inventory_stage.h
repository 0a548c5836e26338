// Interim: what the inventory tab and the vanity camera show when the QA
// tools stage them (the relic turntable, staged spoils, a staged drag), until
// the inventory tab itself exists; the tab will read these members.
#pragma once

#include "shared/protocol/records.h"

#include <array>
#include <cstdint>

namespace tw {

struct InventoryTabStage {
    uint8_t view_mode = 0;
    // The relic turntable.
    bool turntable_has_item = false;
    InventoryItem turntable_item{};
    uint16_t turntable_def_id = 0;
    float turntable_yaw = 0.0f;
    float turntable_pitch = 0.0f;
    float turntable_zoom = 1.0f;
    float paperdoll_yaw = 0.0f;
    // Spoils shown as not yet banked.
    bool staged_spoils = false;
    std::array<InventoryItem, 2> spoils{};
    // A drag-and-drop shown in progress.
    bool drag_active = false;
    uint8_t drag_source_store = 0;
    uint8_t drag_source_slot = 0;
    InventoryItem drag_item{};
    uint8_t drag_target = 0;
};

struct VanityCamera {
    float distance = 0.0f;  // metres; 0 = the tab's own framing
    float yaw = 0.0f;
    float height = 0.0f;
};

}  // namespace tw
